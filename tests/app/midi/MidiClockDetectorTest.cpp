// The MIDI clock detector on a clock of the test's own: no test sleeps.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app/midi/MidiClockDetector.h"
#include "tests/app/midi/MidiKit.h"

namespace {

using app::midi::MidiClockDetector;

std::atomic<int64_t> g_nNowNs{0};
int64_t Now() { return g_nNowNs.load(); }

struct Detector {
  midikit::RecordingMidiServices rec;
  MidiClockDetector detector{&Now};
  explicit Detector(int64_t nStartNs = 5000000000LL) {
    g_nNowNs = nStartNs;
    detector.setMidiClockSetting(1);
  }
  // n clock bytes, one every intervalNs.
  void clocks(int n, int64_t nIntervalNs) {
    for (int i = 0; i < n; ++i) {
      g_nNowNs += nIntervalNs;
      detector.onMidiClock();
    }
  }
};

TEST(MidiClockDetector, TempoOf32IntervalsAfterAReset) {
  struct Case {
    const char* what;
    int64_t intervalNs;
    std::vector<std::string> tempi;
  };
  const Case kCases[] = {
      {"20.833 ms", 20833000, {"tempo 120"}},
      {"25 ms", 25000000, {"tempo 100"}},
      {"12 ms (208.3 BPM)", 12000000, {"tempo 208"}},
      {"10 ms, faster than 240 BPM: the ring keeps 120", 10000000, {"tempo 120"}},
      {"84 ms, slower than 30 BPM: the ring keeps 120", 84000000, {"tempo 120"}},
      {"10.416667 ms, the window's edge (240 BPM)", 10416667, {"tempo 240"}},
  };
  for (const Case& rk : kCases) {
    Detector t;
    t.clocks(32, rk.intervalNs);  // the first byte only marks the time: 31 intervals
    EXPECT_TRUE(t.rec.take().empty()) << rk.what;
    t.clocks(1, rk.intervalNs);
    EXPECT_EQ(t.rec.take(), rk.tempi) << rk.what;
    t.clocks(32, rk.intervalNs);  // and again every 32 clocks
    EXPECT_EQ(t.rec.take(), rk.tempi) << rk.what;
  }
}

TEST(MidiClockDetector, IntervalsStayExactAfterDaysOfUptime) {
  Detector t(int64_t(40) * 24 * 3600 * 1000000000LL);
  t.clocks(33, 25000000);
  EXPECT_EQ(t.rec.take(), std::vector<std::string>{"tempo 100"});
}

TEST(MidiClockDetector, AnIntervalOutsideTheWindowRepeatsThePreviousOne) {
  Detector t;
  t.clocks(17, 25000000);
  g_nNowNs += 200000000;  // a pause of 200 ms
  t.detector.onMidiClock();
  t.clocks(15, 25000000);
  EXPECT_EQ(t.rec.take(), std::vector<std::string>{"tempo 100"});
}

TEST(MidiClockDetector, WithTheInternalClockNothingHappens) {
  Detector t;
  t.detector.setMidiClockSetting(0);
  testing::internal::CaptureStdout();
  t.clocks(100, 25000000);
  for (int i = 0; i < 4; ++i) t.detector.checkMidiClockLost();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(t.rec.take().empty());
}

TEST(MidiClockDetector, AStoppedClockIsReportedOnceASecond) {
  Detector t;
  t.clocks(40, 20833000);
  t.rec.take();
  testing::internal::CaptureStdout();
  std::vector<std::string> vSeen;
  for (int i = 0; i < 6; ++i) {  // the watchdog's calls, 500 ms apart
    t.detector.checkMidiClockLost();
    std::vector<std::string> v = t.rec.take();
    vSeen.push_back(v.empty() ? "-" : v.front());
  }
  EXPECT_EQ(vSeen, (std::vector<std::string>{"-", "tempo -1", "-", "tempo -1", "-", "tempo -1"}));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "detect no timing clock\ndetect no timing clock\ndetect no timing clock\n");
  // The clock comes back: measured afresh from 120.
  t.clocks(33, 25000000);
  EXPECT_EQ(t.rec.take(), std::vector<std::string>{"tempo 100"});
  for (int i = 0; i < 4; ++i) {  // a running clock: 24 bytes between two watchdog calls
    t.detector.checkMidiClockLost();
    t.clocks(24, 20833000);
  }
  EXPECT_EQ(t.rec.take(), (std::vector<std::string>{"tempo 120", "tempo 120", "tempo 120"}));
}

// The pump's reset, asked for on another thread, is carried out before the next clock byte.
TEST(MidiClockDetector, AResetFromAnotherThreadRestartsTheMeasure) {
  Detector t;
  t.clocks(20, 25000000);
  std::thread([&] { t.detector.resetMidiClockDetector(); }).join();
  t.clocks(33, 20833000);
  EXPECT_EQ(t.rec.take(), std::vector<std::string>{"tempo 120"});
}

// Three threads at once, as on the instrument: clocks, the watchdog and resets.
TEST(MidiClockDetector, ClockWatchdogAndResetsOnTheirOwnThreads) {
  Detector t;
  std::atomic<bool> bStop{false};
  testing::internal::CaptureStdout();
  std::thread oWatchdog([&] {
    while (!bStop) t.detector.checkMidiClockLost();
  });
  std::thread oPump([&] {
    while (!bStop) t.detector.resetMidiClockDetector();
  });
  t.clocks(5000, 20833000);
  bStop = true;
  oWatchdog.join();
  oPump.join();
  testing::internal::GetCapturedStdout();
  for (const std::string& rks : t.rec.take()) EXPECT_TRUE(rks == "tempo 120" || rks == "tempo -1") << rks;
}

}  // namespace
