#include <gtest/gtest.h>

#include "app/EngineCallbacks.h"
#include "support/RecordingEngineCalls.h"

TEST(EngineCallbacksTest, TimeSignatureReachesMetronomeAndBeatsPerMeasureWithinTheirLimits) {
  test::RecordingEngineCalls oCalls;
  notifyTimeSignature(3, 3);
  EXPECT_EQ(3, app::engineCallState().metronomeNumerator);
  EXPECT_EQ(8, app::engineCallState().metronomeDenominator);
  EXPECT_EQ(3, app::engineCallState().beatsPerMeasure);
  notifyTimeSignature(12, 3);  // beats per measure keeps 1-9 only
  EXPECT_EQ(3, app::engineCallState().beatsPerMeasure);
  notifyTimeSignature(4, 40);  // no shift by 40: denominator 0
  EXPECT_EQ(0, app::engineCallState().metronomeDenominator);
  const std::vector<std::string> vExpected = {"notifyTimeSignature(3,3)",  "setBeatsPerMeasure(3,0)",
                                              "notifyTimeSignature(12,3)", "setBeatsPerMeasure(12,0)",
                                              "notifyTimeSignature(4,40)", "setBeatsPerMeasure(4,0)"};
  EXPECT_EQ(vExpected, test::RecordingEngineCalls::Calls());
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
