#include <gtest/gtest.h>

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
