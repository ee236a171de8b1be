#include <gtest/gtest.h>

#include "Varix/Interfaces/TMI/EngineHooks.h"
#include "app/EngineCallbacks.h"
#include "app/tempo/GlobalTempo.h"
#include "audio/MetronomeApi.h"
#include "ui/core/PostMessage.h"

TEST(EngineCallbacksTest, TimeSignatureReachesMetronomeAndBeatsPerMeasureWithinTheirLimits) {
  notifyTimeSignature(3, 3);
  EXPECT_EQ(3, app::engineCallState().metronomeNumerator);
  EXPECT_EQ(8, app::engineCallState().metronomeDenominator);
  EXPECT_EQ(3, getBeatsPerMeasure());
  notifyTimeSignature(12, 3);  // beats per measure keeps 1-9 only
  EXPECT_EQ(3, getBeatsPerMeasure());
  notifyTimeSignature(4, 40);  // no shift by 40: denominator 0
  EXPECT_EQ(0, app::engineCallState().metronomeDenominator);
  EXPECT_EQ(4, getBeatsPerMeasure());
}

// What the engine pump installs reaches the application's, the audio engine's and the user
// interface's own functions, and leaves no entry for Start to refuse.
TEST(EngineCallbacksTest, InstalledHooksAreCompleteAndReachTheApplication) {
  app::installEngineHooks();
  testing::internal::CaptureStdout();
  EXPECT_EQ(0, CEngineHooks::ReportMissing());
  EXPECT_EQ("", testing::internal::GetCapturedStdout());
  const SEngineHooks& rkHooks = CEngineHooks::Get();
  rkHooks.setBeatsPerMeasure(7);
  EXPECT_EQ(7, getBeatsPerMeasure());
  rkHooks.followToStyleTimeSig(6, 3);
  EXPECT_STREQ("6 / 8", reinterpret_cast<const char*>(api::metronome::getTimeSigText()));
  rkHooks.markStyleChanging();
  EXPECT_TRUE(m52600::ui::isStyleChanging());
  m52600::ui::clearStyleChanging();
  EXPECT_EQ(0, rkHooks.beatClockSyncToArrangerBeat());
}
