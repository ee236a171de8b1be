#include <gtest/gtest.h>

#include "Varix/Interfaces/TMI/EngineHooks.h"
#include "app/EngineCallbacks.h"
#include "app/tempo/GlobalTempo.h"
#include "audio/MetronomeApi.h"
#include "ui/PostMessage.h"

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

TEST(EngineCallbacksTest, SequencerTimeSignatureRefusesWhatTheSongSequencerCannotHold) {
  api::sequencer::setSeqTimeSignature(6, 3);
  EXPECT_EQ(6, app::engineCallState().seqNumerator);
  EXPECT_EQ(8, app::engineCallState().seqDenominator);
  for (auto [num, exp] : {std::pair{17, 2}, std::pair{0, 2}, std::pair{4, 5}, std::pair{4, -1}}) {
    api::sequencer::setSeqTimeSignature(num, exp);
    EXPECT_EQ(6, app::engineCallState().seqNumerator);
    EXPECT_EQ(8, app::engineCallState().seqDenominator);
  }
}

// 480 ticks per quarter in 16.16 ticks per millisecond, from the limited tempo.
TEST(EngineCallbacksTest, SongSequencerTempoIsLimitedAndAnswersItsTickIncrement) {
  struct {
    int nBpm, nKept, nIncrement;
  } const atCases[] = {{120, 120, 62914}, {10, 30, 15728}, {300, 240, 125829}};
  for (const auto& rt : atCases) {
    EXPECT_EQ(rt.nIncrement, songSequencerSetTempo(rt.nBpm)) << rt.nBpm;
    EXPECT_EQ(rt.nKept, app::engineCallState().songTempo) << rt.nBpm;
  }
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
  EXPECT_EQ(8, audio::beatClockState().denominator);
  rkHooks.markStyleChanging();
  EXPECT_TRUE(m52600::ui::isStyleChanging());
  m52600::ui::clearStyleChanging();
  EXPECT_EQ(0, rkHooks.beatClockSyncToArrangerBeat());
}
