// The program's hub peers that act on their own.
#include <gtest/gtest.h>

#include "app/hub/HubPeers.h"
#include "app/state/AppState.h"
#include "ui/core/PageId.h"
#include "ui/PageManager.h"
#include "app/ProgramSeams.h"
#include "support/app/SeamStandIns.h"

namespace {

TEST(HubHostPeers, ResettingAllControllersStoresTheDefaultEffectVariations) {
  resetAppState();
  storeEffect1Variation(5);
  storeEffect2Variation(-1);
  test::replaceCorePeers(&app::CorePeers::hub, &app::programHubPeers());
  app::hub::hubPeers().refreshEffectVariationDisplay();
  EXPECT_EQ(getEffect1Variation(), 0);
  EXPECT_EQ(getEffect2Variation(), 0);
}

// MIDI in is routed on the three performance pages only, as the page manager has them.
TEST(HubHostPeers, ThePerformancePagesAreThePageManagers) {
  namespace ui = m52600::ui;
  test::replaceCorePeers(&app::CorePeers::hub, &app::programHubPeers());
  EXPECT_FALSE(app::hub::hubPeers().isPerformancePage());  // no page built yet
  const struct {
    int page;
    bool performance;
  } kCases[] = {{ui::PageId_Style, true},   {ui::PageId_Song, true},           {ui::PageId_MusicStyle, true},
                {ui::PageId_Setting, false}, {ui::PageId_Media, false},         {ui::PageId_FunctionEffect1, false},
                {ui::PageId_DemoSong, false}};
  for (const auto& rk : kCases) {
    delete ui::changePage(rk.page, nullptr);
    EXPECT_EQ(rk.performance, app::hub::hubPeers().isPerformancePage()) << rk.page;
  }
  ui::resetPageManager();
}

}  // namespace
