#include <gtest/gtest.h>

#include <vector>

#include "Varix/Kernel/Utils/CircBufAtomic.h"

// From every start position of the array and every fill: a block put stores what one-at-a-time
// puts would (the first elements, up to a full ring) and a block get takes what they left, in
// order, across the end of the array.
TEST(CircBufAtomicTest, BlockPutAndGetMatchOneAtATimeFromEveryPositionAndFill) {
  for (DWORD dwStart = 0; dwStart < 8; ++dwStart) {
    for (DWORD dwFill = 0; dwFill <= 8; ++dwFill) {
      for (DWORD dwCount = 0; dwCount <= 10; ++dwCount) {
        TCircBufAtomic<BYTE, 3> oBlock, oSingle;
        for (DWORD i = 0; i < dwStart; ++i) {
          oBlock.TryPut(0);
          oBlock.Get();
          oSingle.TryPut(0);
          oSingle.Get();
        }
        for (DWORD i = 0; i < dwFill; ++i) {
          oBlock.TryPut(BYTE(0x60 + i));
          oSingle.TryPut(BYTE(0x60 + i));
        }
        std::vector<BYTE> vIn(dwCount);
        for (DWORD i = 0; i < dwCount; ++i) vIn[i] = BYTE(0x10 + i);
        DWORD dwStored = 0;
        for (BYTE by : vIn) dwStored += oSingle.TryPut(by) ? 1 : 0;
        ASSERT_EQ(dwStored, oBlock.TryPutSome(vIn.data(), dwCount)) << dwStart << " " << dwFill << " " << dwCount;
        ASSERT_EQ(oSingle.GetCount(), oBlock.GetCount());
        BYTE aby[8] = {};
        const DWORD dwTaken = oBlock.GetSome(aby, 8);
        ASSERT_EQ(oSingle.GetCount(), dwTaken);
        for (DWORD i = 0; i < dwTaken; ++i) EXPECT_EQ(oSingle.Get(), aby[i]) << dwStart << " " << dwFill << " " << i;
        EXPECT_EQ(0u, oBlock.GetCount());
      }
    }
  }
}

TEST(CircBufAtomicTest, BlockGetTakesAtMostWhatIsAskedAndLeavesTheRest) {
  TCircBufAtomic<BYTE, 2> oRing;
  const BYTE abyIn[4] = {1, 2, 3, 4};
  EXPECT_EQ(4u, oRing.TryPutSome(abyIn, 4));
  EXPECT_EQ(0u, oRing.TryPutSome(abyIn, 4));
  BYTE aby[4] = {};
  EXPECT_EQ(0u, oRing.GetSome(aby, 0));
  EXPECT_EQ(3u, oRing.GetSome(aby, 3));
  EXPECT_EQ(3, aby[2]);
  EXPECT_EQ(4, oRing.Get());
}
