// The single-producer ring: order and the full and empty ends, and items filled and used in
// their slots while the other side runs (ThreadSanitizer checks the hand-over).
#include "Utility/SpscRing.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(SpscRing, RefusesWhenFullAndKeepsOrderByCopyAndInPlace) {
  TSpscRing<int, 4> oRing;
  EXPECT_EQ(nullptr, oRing.front());
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(oRing.push(i));
  EXPECT_FALSE(oRing.push(4));
  EXPECT_EQ(nullptr, oRing.claim());
  EXPECT_EQ(4u, oRing.size());

  ASSERT_NE(nullptr, oRing.front());
  EXPECT_EQ(0, *oRing.front());
  // Popping frees one slot of the four, so the claim that was refused above now succeeds.
  oRing.pop();
  int* pn = oRing.claim();
  ASSERT_NE(nullptr, pn);
  EXPECT_EQ(pn, oRing.claim());  // nothing queued until published
  *pn = 4;
  EXPECT_EQ(3u, oRing.size());
  oRing.publish();

  std::vector<int> vGot;
  // The second argument caps the drain: this call takes 1 and 2, the next takes 3 and 4.
  EXPECT_EQ(2u, oRing.drain([&](const int& n) { vGot.push_back(n); }, 2));
  EXPECT_EQ(2u, oRing.drain([&](const int& n) { vGot.push_back(n); }));
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), vGot);
  EXPECT_TRUE(oRing.empty());
}

struct SBlock {
  uint32_t uSerial;
  uint32_t auData[31];
};

TEST(SpscRing, HandsInPlaceBlocksWholeToTheOtherThread) {
  // Static storage lets the producer's lambda use the ring without capturing it.
  static TSpscRing<SBlock, 8> s_oRing;
  constexpr uint32_t kBlocks = 50000;
  std::thread oProducer([] {
    for (uint32_t u = 0; u < kBlocks;) {
      SBlock* ptBlock = s_oRing.claim();
      if (!ptBlock) {
        std::this_thread::yield();
        continue;
      }
      ptBlock->uSerial = u;
      // Each word follows from the serial, so block 2 holds 7 in all 31 words and a mix of two
      // blocks shows.
      for (uint32_t& ru : ptBlock->auData) ru = u * 3 + 1;
      s_oRing.publish();
      // Counts only after publishing, so a full ring retries the same block.
      ++u;
    }
  });
  uint32_t uNext = 0, uTorn = 0;
  while (uNext < kBlocks) {
    const SBlock* pktBlock = s_oRing.front();
    if (!pktBlock) {
      std::this_thread::yield();
      continue;
    }
    uTorn += pktBlock->uSerial != uNext;
    for (uint32_t u : pktBlock->auData) uTorn += u != uNext * 3 + 1;
    // Pop comes after the checks, because it gives the slot back to the producer, which may then
    // overwrite it.
    s_oRing.pop();
    ++uNext;
  }
  oProducer.join();
  EXPECT_EQ(kBlocks, uNext);
  EXPECT_EQ(0u, uTorn);
}

}  // namespace
