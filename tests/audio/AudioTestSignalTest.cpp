// The test signal on the outputs of the running audio thread, read back from the host board's
// sound-card files: mixed into both devices in the normal and the diagnosis path, and the
// byte-lane pattern written as it stands.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "audio/AudioSinkKit.h"
#include "audio/AudioThread.h"
#include "support/app/AudioThreadStandIns.h"
#include "ui/diag/TestSignalGenerator.h"

namespace {

using namespace audio;
using sinkkit::CRunning;
using sinkkit::CSinkBoard;
using sinkkit::Peak;
using sinkkit::Pitch;

// Runs the program's generator on a thread for about a second in one boot-mode path.
std::array<std::vector<int32_t>, 2> PlayFor(bool diagnosis, uint32_t periods = 700) {
  CSinkBoard board;
  SAudioThreadOptions options = test::audioThreadStandIns();
  options.engine.boardRoot = board.root();
  options.specialBootMode = diagnosis;
  options.testSignal = &renderTestSignal;
  options.testPatternActive = &isTestPatternActive;
  CAudioThread thread(options);
  {
    CRunning running(thread);
    EXPECT_TRUE(running.waitReady());
    running.waitPeriods(periods);
  }
  return {board.played(0), board.played(1)};
}

TEST(AudioTestSignal, TheToneReachesTheChosenChannelOfBothDevicesInBothPaths) {
  TestSignalGenerator& generator = initTestSignalGenerator();
  generator.setParam(0, 0);
  generator.setParam(7, 1000);
  generator.setParam(5, 50);
  struct Case {
    bool diagnosis;
    int channels;  // 1 left only, 2 right only
  } const cases[] = {{true, 1}, {true, 2}, {false, 1}, {false, 2}};
  for (const Case& c : cases) {
    generator.setParam(6, c.channels);
    generator.start();
    const auto played = PlayFor(c.diagnosis);
    for (int card : {0, 1}) {
      const std::vector<int32_t>& words = played[card];
      const std::string what = std::string(c.diagnosis ? "diagnosis" : "normal") + " card " +
                               std::to_string(card) + " channels " + std::to_string(c.channels);
      ASSERT_GT(words.size(), 2u * 44100) << what;
      const int sounding = c.channels == 1 ? 0 : 1;
      const size_t skip = 4410;  // start-up
      EXPECT_NEAR(1000.0, Pitch(words, skip, 22050, sounding), 2.0) << what;
      // The normal path scales by the master volume; the diagnosis path leaves the level.
      if (c.diagnosis) {
        EXPECT_NEAR(0.5 * 8388608, Peak(words, skip, sounding), 8388608 * 0.002) << what;
      } else {
        EXPECT_GT(Peak(words, skip, sounding), 1 << 16) << what;
      }
      EXPECT_LT(Peak(words, skip, 1 - sounding), 1 << 12) << what << ": the other channel";
    }
    generator.stop();
  }
  generator.setParam(6, 0);
}

TEST(AudioTestSignal, TheBytePatternLeavesBothDevicesUnchangedInEveryLane) {
  TestSignalGenerator& generator = initTestSignalGenerator();
  generator.setParam(0, 3);
  generator.start();
  // Lanes change every 5 s of frames: run well past one change to see two lanes.
  for (bool diagnosis : {true, false}) {
    const std::vector<int32_t> words = PlayFor(diagnosis, 5000)[diagnosis ? 1 : 0];
    ASSERT_GT(words.size(), 2u * 300000);
    std::vector<int32_t> lanes;
    for (size_t i = 2 * 4410; i < words.size(); ++i) {
      EXPECT_EQ(0, words[i] & ~int32_t(0x55555555)) << i;
      if (lanes.empty() || lanes.back() != words[i]) lanes.push_back(words[i]);
      if (::testing::Test::HasFailure()) break;
    }
    ASSERT_GE(lanes.size(), 2u) << (diagnosis ? "diagnosis" : "normal");
    for (size_t k = 1; k < lanes.size(); ++k) {
      const uint32_t previous = uint32_t(lanes[k - 1]);
      EXPECT_EQ(previous == 0x55000000u ? 0x55u : previous << 8, uint32_t(lanes[k]));
    }
  }
  generator.stop();
  generator.setParam(0, 0);
}

}  // namespace
