// The host's hub peers that act on their own.
#include <gtest/gtest.h>

#include "app/hub/HubPeers.h"
#include "app/state/AppState.h"

namespace {

TEST(HubHostPeers, ResettingAllControllersStoresTheDefaultEffectVariations) {
  resetAppState();
  storeEffect1Variation(5);
  storeEffect2Variation(-1);
  app::hub::installHubPeers(nullptr);
  app::hub::hubPeers().refreshEffectVariationDisplay();
  EXPECT_EQ(getEffect1Variation(), 0);
  EXPECT_EQ(getEffect2Variation(), 0);
}

}  // namespace
