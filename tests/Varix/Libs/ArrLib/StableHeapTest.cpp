/*
 * Drives a heap that hands out its smallest node first, using nodes that pair a key with an
 * insertion number. The tests number the nodes themselves, and that number decides between equal
 * keys. Capacity is read after pushes and pops to pin down how the storage grows.
 */
#include "Varix/Libs/ArrLib/StableHeap.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct SKey {
  int m_nKey;
  bool operator<(const SKey& o) const { return m_nKey < o.m_nKey; }
};
typedef TStableHeapNode<SKey> TNode;

TEST(StableHeapTest, SmallestFirstAndEqualKeysInInsertionOrder) {
  THeap<TNode> oHeap;
  const int anKeys[] = {5, 1, 5, 3, 1, 5, 0, 3, 1, 2, 5};
  unsigned uCount = 0;
  for (int nKey : anKeys) oHeap.Push(TNode{uCount++, SKey{nKey}});
  std::vector<std::pair<int, unsigned>> aOut;
  while (oHeap.Size()) {
    aOut.push_back({oHeap.GetHead().m_oValue.m_nKey, oHeap.GetHead().m_uInsertion});
    oHeap.PopHead();
  }
  // Key 1 was pushed as numbers 1, 4 and 8 and must leave in that order.
  const std::vector<std::pair<int, unsigned>> aExpected = {{0, 6}, {1, 1}, {1, 4}, {1, 8}, {2, 9}, {3, 3},
                                                           {3, 7}, {5, 0}, {5, 2}, {5, 5}, {5, 10}};
  EXPECT_EQ(aOut, aExpected);
}

TEST(StableHeapTest, StorageStartsAtEightDoublesAndNeverShrinks) {
  THeap<TNode> oHeap;
  EXPECT_EQ(oHeap.GetCapacity(), 0);
  for (unsigned u = 0; u < 8; ++u) oHeap.Push(TNode{u, SKey{0}});
  EXPECT_EQ(oHeap.GetCapacity(), 8);
  // The ninth node no longer fits in eight places, so the storage doubles to 16.
  oHeap.Push(TNode{8, SKey{0}});
  EXPECT_EQ(oHeap.GetCapacity(), 16);
  while (oHeap.Size()) oHeap.PopHead();
  EXPECT_EQ(oHeap.GetCapacity(), 16);
}

}  // namespace
