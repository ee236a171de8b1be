#include <gtest/gtest.h>

#include <vector>

#include "Varix/Kernel/Utils/CircBufFixed.h"
#include "Varix/Kernel/Utils/KernelTraceStore.h"

TEST(CircBufFixedTest, CountsRunFreeAcrossTheWrapOfThe32BitCounters) {
  TCircBufFixed<BYTE, 2> oRing;
  for (DWORD i = 0; i < 10; ++i) {
    oRing.Put(BYTE(i));
    EXPECT_EQ(BYTE(i), oRing.Get());
  }
  oRing.Put(1);
  oRing.Put(2);
  EXPECT_EQ(2u, oRing.GetCount());
  EXPECT_EQ(2u, oRing.GetAvailableSpace());
}

// From every start position of the array, any count up to a full ring: a block put and a
// block get move the same elements as one at a time, across the end of the array.
TEST(CircBufFixedTest, BlockPutAndGetMatchOneAtATimeFromEveryPosition) {
  for (DWORD dwStart = 0; dwStart < 8; ++dwStart) {
    for (DWORD dwCount = 0; dwCount <= 8; ++dwCount) {
      TCircBufFixed<BYTE, 3> oBlock, oSingle;
      for (DWORD i = 0; i < dwStart; ++i) {
        oBlock.Put(0);
        oBlock.Get();
        oSingle.Put(0);
        oSingle.Get();
      }
      std::vector<BYTE> vIn(dwCount);
      for (DWORD i = 0; i < dwCount; ++i) vIn[i] = BYTE(0x10 + i);
      oBlock.PutAll(vIn.data(), dwCount);
      for (BYTE by : vIn) oSingle.Put(by);
      ASSERT_EQ(oSingle.GetCount(), oBlock.GetCount());
      BYTE aby[9] = {};
      ASSERT_EQ(dwCount, oBlock.GetSome(aby, 9)) << dwStart << " " << dwCount;
      for (DWORD i = 0; i < dwCount; ++i) EXPECT_EQ(oSingle.Get(), aby[i]) << dwStart << " " << dwCount << " " << i;
      EXPECT_EQ(0u, oBlock.GetCount());
      EXPECT_EQ(0u, oBlock.GetSome(aby, 9));
    }
  }
  // A get of fewer than wait leaves the rest in order.
  TCircBufFixed<BYTE, 2> oRing;
  const BYTE abyIn[4] = {1, 2, 3, 4};
  oRing.PutAll(abyIn, 4);
  BYTE aby[4] = {};
  EXPECT_EQ(1u, oRing.GetSome(aby, 1));
  EXPECT_EQ(1, aby[0]);
  EXPECT_EQ(3u, oRing.GetSome(aby, 4));
  EXPECT_EQ(4, aby[2]);
}

TEST(CircBufFixedDeathTest, PutOnFullAndGetOnEmptyAreAssertions) {
  TCircBufFixed<BYTE, 1> oRing;
  EXPECT_DEATH(oRing.Get(), "GetCount\\(\\) > 0");
  oRing.Put(1);
  oRing.Put(2);
  EXPECT_DEATH(oRing.Put(3), "GetAvailableSpace\\(\\) > 0");
}

TEST(KernelTraceStoreTest, EmptyTextTakesOnePlaceAndCountsOneText) {
  CKernelTraceStore oStore;
  EXPECT_TRUE(oStore.Put(""));
  EXPECT_EQ(1u, oStore.GetRing().GetCount());
  EXPECT_EQ(1u, oStore.GetTextCount());
}
