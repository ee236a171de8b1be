/*
 * Checks that interface ids start at 1 or above and rise by one with each call, also during static
 * initialisation.
 */
#include "Varix/Kernel/Utils/InterfaceId.h"

#include <gtest/gtest.h>

namespace {
const TInterfaceId s_tFirst = AllocInterfaceId();
const TInterfaceId s_tSecond = AllocInterfaceId();
}  // namespace

TEST(InterfaceId, HandsOutConsecutiveIdsFromOne) {
  EXPECT_GE(s_tFirst, 1u);
  EXPECT_EQ(s_tSecond, s_tFirst + 1);
  const TInterfaceId tNext = AllocInterfaceId();
  // Only "greater" is asked here, because other static initialisers may have taken ids in between.
  EXPECT_GT(tNext, s_tSecond);
  EXPECT_EQ(AllocInterfaceId(), tNext + 1);
}
