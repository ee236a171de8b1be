// The beat clock driven by direct ticks: its step at the global tempo, beats and bars, the
// hold-off, time signatures and what it refuses, long gaps and snaps from other threads.
#include "app/tempo/BeatClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/state/AppState.h"
#include "tests/app/state/PerformanceRecorder.h"

namespace {

using Lines = std::vector<std::string>;
constexpr uint32_t kQuarter = 480u * 65536u;

class BeatClockTest : public testing::Test {
 protected:
  void SetUp() override {
    resetAppState();
    app::resetBeatClock();
  }
  // Ticks every 2 ms from `from` to `to`; the times (ms) of the posts, "beat 500", "bar 2000".
  Lines Run(uint32_t uFrom, uint32_t uTo) {
    Lines v;
    for (uint32_t u = uFrom; u <= uTo; u += 2) {
      beatClockTick(u);
      for (const std::string& s : m_oRec.take())
        v.push_back((s == "ui 9 2 0" ? "beat " : s == "ui 8 2 0" ? "bar " : s + " ") + std::to_string(u));
    }
    return v;
  }
  perfkit::Recorder m_oRec;
};

TEST_F(BeatClockTest, At120ABeatEvery500MsAndABarEveryFour) {
  beatClockTick(1);
  EXPECT_EQ(62912u, app::beatClockState().position);  // 3932 x 16 units per millisecond
  app::resetBeatClock();
  EXPECT_EQ((Lines{"beat 502", "beat 1002", "beat 1502", "bar 2002", "beat 2502"}), Run(2, 2600));
  EXPECT_LT(app::beatClockState().position, 4 * kQuarter);
}

TEST_F(BeatClockTest, RestartAnnouncesABarAndTheHoldOffKeepsOnlyTheFirstOfTwo) {
  Run(2, 100);
  beatClockRestart();
  EXPECT_EQ(Lines{"bar 102"}, Run(102, 102));
  beatClockRestart();  // a second boundary 10 ms later: held off
  EXPECT_EQ(Lines{}, Run(104, 112));
  beatClockRestart();  // and after 40 ms announced again
  EXPECT_EQ(Lines{"bar 142"}, Run(142, 142));
  beatClockRestart();
  EXPECT_EQ(Lines{}, Run(142, 142));  // a tick that does not move the clock announces nothing
}

TEST_F(BeatClockTest, TimeSignaturesAndWhatIsRefused) {
  const struct {
    int numerator, denominator;
    uint32_t beat, bar;
  } aCases[] = {
      {3, 4, kQuarter, 3 * kQuarter},
      {6, 8, kQuarter / 2, 3 * kQuarter},
      {0, 4, kQuarter / 2, 3 * kQuarter},   // refused: the last lengths stay
      {4, 0, kQuarter / 2, 3 * kQuarter},
      {17, 4, kQuarter / 2, 3 * kQuarter},
      {4, 3, kQuarter / 2, 3 * kQuarter},
      {16, 16, kQuarter / 4, 4 * kQuarter},
      {1, 1, 4 * kQuarter, 4 * kQuarter},
  };
  for (const auto& rk : aCases) {
    beatClockSetTimeSignature(rk.numerator, rk.denominator);
    EXPECT_EQ(rk.beat, app::beatClockState().beatLength) << rk.numerator << "/" << rk.denominator;
    EXPECT_EQ(rk.bar, app::beatClockState().barLength) << rk.numerator << "/" << rk.denominator;
  }
  beatClockSetTimeSignature(3, 4);
  EXPECT_EQ((Lines{"beat 502", "beat 1002", "bar 1502", "beat 2002"}), Run(2, 2100));
  app::resetBeatClock();  // eighths: a beat every 250 ms, a bar of six
  beatClockSetTimeSignature(6, 8);
  const Lines v = Run(2, 1510);
  EXPECT_EQ((Lines{"beat 252", "beat 502", "beat 752", "beat 1002", "beat 1252", "bar 1502"}), v);
  // The position is taken into the shorter bar.
  beatClockSetTimeSignature(2, 16);
  EXPECT_LT(app::beatClockState().position, app::beatClockState().barLength);
  for (int n : {0, 3, 32, -4}) beatClockSetBeatUnit(n);
  EXPECT_EQ(kQuarter, app::beatClockState().snapUnit);
  beatClockSetBeatUnit(8);
  EXPECT_EQ(kQuarter / 2, app::beatClockState().snapUnit);
}

TEST_F(BeatClockTest, AGapOfMinutesAndANegativeCorrectionKeepThePositionInRange) {
  beatClockTick(2);
  beatClockTick(2 + 70000);  // 70 s: elapsed x step is beyond 32 bits
  const app::BeatClockState t = app::beatClockState();
  // 70 000 ms x 62 912 units, modulo the bar.
  const uint64_t uExpected = (62912ull * 2 + 62912ull * 70000) % (4ull * kQuarter);
  EXPECT_EQ(uExpected, t.position);
  app::resetBeatClock();
  beatClockTick(2);  // a little into the first beat
  beatClockSetBeatUnit(1);  // a whole-note snap pulls back by the whole position
  beatClockSnapToBeat();
  beatClockSnapToBeat();  // twice: more than the position
  beatClockTick(2);
  EXPECT_EQ(0u, app::beatClockState().position);
  // The time wraps at 2^32 ms.
  app::resetBeatClock();
  beatClockTick(0xFFFFFFFFu);
  const uint64_t uBefore = app::beatClockState().position;
  beatClockTick(1);  // 2 ms later
  EXPECT_EQ((uBefore + 2 * 62912) % (4ull * kQuarter), app::beatClockState().position);
}

TEST_F(BeatClockTest, SnapsMoveToTheNearestUnit) {
  beatClockTick(100);  // 100 ms of a 500 ms beat: back to its start
  EXPECT_EQ(0, beatClockSyncToArrangerBeat());
  EXPECT_EQ(-int32_t(100 * 62912), app::beatClockState().correction);
  beatClockTick(100);
  EXPECT_EQ(0u, app::beatClockState().position);
  beatClockTick(400);  // 300 ms: on to the next beat
  beatClockSnapToBeat();
  EXPECT_EQ(int32_t(kQuarter - 300 * 62912), app::beatClockState().correction);
  EXPECT_EQ(Lines{"beat 400"}, Run(400, 400));
}

// Snaps from the UI thread while the pump ticks: none is lost (all under the lock).
TEST_F(BeatClockTest, SnapsFromAnotherThreadWhileThePumpTicks) {
  std::atomic<bool> bDone{false};
  std::thread oUi([&] {
    for (int i = 0; i < 5000; ++i) {
      beatClockSnapToBeat();
      if (i % 100 == 0) beatClockSetBeatUnit(i % 200 == 0 ? 4 : 8);
    }
    bDone = true;
  });
  uint32_t u = 0;
  while (!bDone) beatClockTick(u += 2);
  oUi.join();
  EXPECT_LT(app::beatClockState().position, app::beatClockState().barLength);
}

}  // namespace
