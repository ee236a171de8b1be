/*
 * Checks that the vector's first allocation is 128 bytes' worth of elements, that capacity doubles
 * from there, and that values survive the moves.
 */
#include <gtest/gtest.h>

#include "Varix/Kernel/Utils/Vector.h"

namespace {
struct STwelve {
  DWORD m_dw[3];
};
}  // namespace

TEST(VectorTest, PointerVectorGrowsBy128BytesThenDoubles) {
  TVector<DWORD*, 1> vPointers;
  EXPECT_EQ(0, vPointers.GetCapacity());
  std::vector<int32_t> vSeen;
  // With 8-byte pointers the capacities are 16, 32, 64 and 128; with 4-byte ones 32, 64 and 128,
  // so 100 elements reach the third step on both.
  for (int i = 0; i < 100; ++i) {
    vPointers.PushBack(nullptr);
    if (vSeen.empty() || vSeen.back() != vPointers.GetCapacity()) vSeen.push_back(vPointers.GetCapacity());
  }
  const int32_t nFirst = int32_t(128 / sizeof(void*));  // 32 on the board
  EXPECT_EQ((std::vector<int32_t>{nFirst, 2 * nFirst, 4 * nFirst}), std::vector<int32_t>(vSeen.begin(), vSeen.begin() + 3));
}

TEST(VectorTest, RecordVectorKeepsValuesInOrderAcrossGrowth) {
  TVector<STwelve, 1> vRecords;
  for (DWORD i = 0; i < 25; ++i) vRecords.PushBack(STwelve{{i, i + 1, i + 2}});
  EXPECT_EQ(10 * 4, vRecords.GetCapacity());  // 128 / 12 = 10, doubled twice
  for (DWORD i = 0; i < 25; ++i) EXPECT_EQ(i + 2, vRecords[int32_t(i)].m_dw[2]);
  // Clear gives the memory back too, not just the elements.
  vRecords.Clear();
  EXPECT_EQ(0, vRecords.GetSize());
  EXPECT_EQ(0, vRecords.GetCapacity());
}
