// The global tempo, the external MIDI clock and tap tempo on an injected clock, seen at the
// arranger's input, the song sequencer, the synth and the display.
#include "app/tempo/GlobalTempo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "app/AppReady.h"
#include "app/state/AppState.h"
#include "tests/app/state/PerformanceRecorder.h"
#include "support/app/SeamStandIns.h"

namespace {

using Lines = std::vector<std::string>;
namespace gt = api::globalTempo;

double g_dNowMs = 100000.0;
bool g_bClockFails = false;
// The time is written even when the call fails, so with g_bClockFails set only the return value
// can tell the caller to drop the tap.
bool FakeClock(double* pdNow) {
  *pdNow = g_dNowMs;
  return !g_bClockFails;
}

class GlobalTempoTest : public testing::Test {
 protected:
  void SetUp() override {
    resetAppState();
    app::resetGlobalTempo();
    test::replaceCorePeers(&app::CorePeers::tapClock, &FakeClock);
    g_dNowMs = 100000.0;
    g_bClockFails = false;
    setApplicationReady();
  }
  void TearDown() override {
    // The replaced peer outlives the fixture, so the boot clock is put back; otherwise later tests
    // would run on the standing time of FakeClock.
    test::replaceCorePeers(&app::CorePeers::tapClock, &app::bootTimeMs);
    app::resetStartupFlags();
  }
  void External(bool bOn) { m_oRec.settings[16] = bOn ? 1 : 0; }
  // Everything the call made: the arranger's bytes first, then the other receivers.
  Lines Made() {
    Lines v = m_oRec.take();
    const std::string s = m_oRec.arranger();
    if (!s.empty()) v.insert(v.begin(), "arranger " + s);
    return v;
  }
  perfkit::Recorder m_oRec;
};

// A tempo goes to the arranger as two control changes on channel 6, because a MIDI data byte holds
// only seven bits. Controller 53 hex carries the low seven bits and controller 52 hex carries 10
// hex plus the eighth: 240 is F0 hex and gives 70 and 11, while 100 is 64 hex and gives 64 and 10.
TEST_F(GlobalTempoTest, SetLimitsStoresAndSendsToTheThreeReceivers) {
  // Text beyond 32 bits must be refused, not wrapped or limited: 4294967296 would wrap to 0 and be
  // stored as 30, and limiting it would store 240. The 120 expected tells a refusal from both.
  const struct {
    const char* name;
    std::function<void()> act;
    int stored;
    Lines made;
  } aCases[] = {
      {"20 stores 30", [] { gt::set(20); }, 30,
       {"arranger B5 53 1E B5 52 10", "seqTempo 30", "synthTempo 30", "recTempo 30", "lcdTempo 30"}},
      {"300 stores 240", [] { gt::set(300); }, 240,
       {"arranger B5 53 70 B5 52 11", "seqTempo 240", "synthTempo 240", "recTempo 240", "lcdTempo 240"}},
      {"the stored tempo again sends nothing", [] { gt::set(120); }, 120, {}},
      {"from the sequencer: no record request", [] { gt::setFromSequencer(100); }, 100,
       {"arranger B5 53 64 B5 52 10", "seqTempo 100", "synthTempo 100", "lcdTempo 100"}},
      {"advance", [] { gt::advance(-10); }, 110,
       {"arranger B5 53 6E B5 52 10", "seqTempo 110", "synthTempo 110", "recTempo 110", "lcdTempo 110"}},
      {"text with blanks and letters", [] { gt::setFromText("  96bpm"); }, 96,
       {"arranger B5 53 60 B5 52 10", "seqTempo 96", "synthTempo 96", "recTempo 96", "lcdTempo 96"}},
      {"letters only", [] { gt::setFromText("bpm"); }, 120, {}},
      {"a 20-digit number", [] { gt::setFromText("12345678901234567890"); }, 120, {}},
      {"beyond 32 bits", [] { gt::setFromText("4294967296"); }, 120, {}},
      {"no text", [] { gt::setFromText(nullptr); }, 120, {}},
      {"resend", [] { gt::resend(); }, 120,
       {"arranger B5 53 78 B5 52 10", "seqTempo 120", "synthTempo 120", "recTempo 120", "lcdTempo 120"}},
  };
  for (const auto& rk : aCases) {
    SCOPED_TRACE(rk.name);
    // Each row starts from a stored tempo of 120, which is why advance(-10) gives 110. Made()
    // follows the reset so that nothing recorded earlier counts for the row.
    resetAppState();
    Made();
    rk.act();
    EXPECT_EQ(rk.stored, gt::get());
    EXPECT_EQ(rk.made, Made());
  }
  m_oRec.demo = true;  // the demo sets the tempo without showing it
  gt::set(90);
  EXPECT_EQ((Lines{"arranger B5 53 5A B5 52 10", "seqTempo 90", "synthTempo 90", "recTempo 90"}), Made());
}

TEST_F(GlobalTempoTest, TheExternalClockRulesWhileChosen) {
  External(true);
  setExternalTempo(120);  // the start value: nothing new
  EXPECT_EQ(Lines{}, Made());
  // The 100 is neither sent nor stored while the external clock is chosen: the receivers get the
  // external 120, with no record request and no display.
  gt::set(100);
  EXPECT_EQ((Lines{"arranger B5 53 78 B5 52 10", "seqTempo 120", "synthTempo 120"}), Made());
  EXPECT_EQ(120, gt::get());
  gt::set(120);  // the external tempo already: nothing
  gt::advance(5);
  gt::resend();
  EXPECT_EQ(Lines{}, Made());
  showGlobalTempo();
  EXPECT_EQ(Lines{"lcdText EXt 1"}, Made());
  setExternalTempo(150);
  setExternalTempo(300);
  EXPECT_EQ((Lines{"arranger B5 53 16 B5 52 11 B5 53 70 B5 52 11", "seqTempo 150", "synthTempo 150", "seqTempo 240",
                   "synthTempo 240"}),
            Made());
  EXPECT_EQ(240, getExternalTempo());
  // With -1 there is no external tempo. The first call takes the receivers from 240 back to 120;
  // the second changes nothing, so it sends nothing.
  setExternalTempo(-1);
  setExternalTempo(-1);
  EXPECT_EQ((Lines{"arranger B5 53 78 B5 52 10", "seqTempo 120", "synthTempo 120"}), Made());
  gt::changeSource();
  EXPECT_EQ((Lines{"arranger B5 53 78 B5 52 10", "seqTempo 120", "synthTempo 120", "lcdText EXt 1"}), Made());
  External(false);
  gt::changeSource();
  EXPECT_EQ((Lines{"arranger B5 53 78 B5 52 10", "seqTempo 120", "synthTempo 120", "recTempo 120", "lcdTempo 120",
                   "lcdTempo 120"}),
            Made());
  // Ignored before the application is ready and in the demo.
  app::resetStartupFlags();
  setExternalTempo(90);
  setApplicationReady();
  m_oRec.demo = true;
  setExternalTempo(90);
  EXPECT_EQ(Lines{}, Made());
  // The -1 is still the one set further up, so a 90 taken by either of the two calls would show
  // here.
  EXPECT_EQ(-1, getExternalTempo());
}

TEST_F(GlobalTempoTest, TempoLockAndBeatsPerMeasure) {
  EXPECT_FALSE(isTempoLocked());
  toggleTempoLock();
  EXPECT_TRUE(isTempoLocked());
  showTempoLock();
  // Hiding puts a 0 on the display but leaves the tempo locked, so the recorded 0 appears twice:
  // here and at the unlocking toggle.
  hideTempoLock();
  EXPECT_TRUE(isTempoLocked());
  toggleTempoLock();
  EXPECT_EQ((Lines{"lcdLock 1", "lcdLock 1", "lcdLock 0", "lcdLock 0"}), Made());
  for (int n : {3, 0, 10, -1}) setBeatsPerMeasure(n);
  EXPECT_EQ(3, getBeatsPerMeasure());
  setBeatsPerMeasure(9);
  EXPECT_EQ(9, getBeatsPerMeasure());
}

// Taps at the given gaps; the tempo each gives (-1: none).
TEST_F(GlobalTempoTest, TapsBecomeATempo) {
  // The tempo is 60000 divided by the average gap: 500 and 520 average 510 and give 118, and a
  // further 480 brings the average to 500 and the tempo to 120. A gap far from the average counts
  // alone: 1000 after two of 500 gives 60, not the 90 of their mean. The limits apply too: 200 ms
  // would be 300 and gives 240, 2400 ms would be 25 and gives 30.
  const struct {
    const char* name;
    std::vector<double> gaps;
    std::vector<int> tempos;
  } aCases[] = {
      {"500 ms apart give 120 from the second tap", {5000, 500, 500, 500}, {-1, 120, 120, 120}},
      {"a tap after 3 s starts over", {5000, 500, 3000, 500}, {-1, 120, -1, 120}},
      {"a tap 200 ms after the last gives 240", {5000, 500, 500, 200}, {-1, 120, 120, 240}},
      {"slow taps give 30", {5000, 2400}, {-1, 30}},
      {"an interval near the average refines it", {5000, 500, 520, 480}, {-1, 120, 118, 120}},
      {"a much longer tap starts a new series at once", {5000, 500, 500, 1000, 1000}, {-1, 120, 120, 60, 60}},
  };
  for (const auto& rk : aCases) {
    SCOPED_TRACE(rk.name);
    app::resetGlobalTempo();
    resetAppState();
    for (size_t i = 0; i < rk.gaps.size(); ++i) {
      g_dNowMs += rk.gaps[i];
      Made();
      storeTempoSetting(30 + int(i));  // so that each tempo given is a change
      api::tapTempo::pressed();
      Lines v = Made();
      // When a tap gives a tempo, the arranger's bytes are at index 0 and "seqTempo 120" at index
      // 1, where the number follows the blank. A tap without a tempo leaves the list empty.
      const int nGiven = v.empty() ? -1 : std::stoi(v[1].substr(v[1].find(' ') + 1));
      EXPECT_EQ(rk.tempos[i], nGiven) << "tap " << i;
    }
  }
  // A clock failure changes nothing.
  g_bClockFails = true;
  g_dNowMs += 500;
  api::tapTempo::pressed();
  EXPECT_EQ(Lines{}, Made());
}

TEST_F(GlobalTempoTest, TheFifthTapStartsTheStyleWithAutoStart) {
  m_oRec.settings[14] = 1;
  for (int i = 0; i < 5; ++i) {
    g_dNowMs += 500;
    api::tapTempo::pressed();
    const Lines v = m_oRec.take();
    EXPECT_EQ(i == 4, std::find(v.begin(), v.end(), "transport 1") != v.end()) << "tap " << i;
  }
  // Not while the style runs, nor without auto-start, nor on another page.
  const struct {
    const char* name;
    int autoStart, page;
    bool running;
  } aCases[] = {{"running", 1, 0, true}, {"auto-start off", 0, 0, false}, {"song page", 1, 1, false}};
  for (const auto& rk : aCases) {
    app::resetGlobalTempo();
    m_oRec.settings[14] = rk.autoStart;
    m_oRec.page = rk.page;
    m_oRec.mode = rk.page;
    m_oRec.styleRunning = rk.running;
    // Eight taps go past the fifth, so a start that only came late would be found as well.
    for (int i = 0; i < 8; ++i) {
      g_dNowMs += 500;
      api::tapTempo::pressed();
    }
    const Lines v = m_oRec.take();
    EXPECT_EQ(v.end(), std::find(v.begin(), v.end(), "transport 1")) << rk.name;
  }
  // On the song page, a playing song takes the tapped tempo as its manual tempo.
  app::resetGlobalTempo();
  // The song page and mode, and the stopped style, are left over from the last row above, so that
  // row has to stay last. The taps 400 ms apart make a tempo of 150.
  m_oRec.seqPlaying = true;
  g_dNowMs += 5000;
  api::tapTempo::pressed();
  g_dNowMs += 400;
  api::tapTempo::pressed();
  const Lines v = m_oRec.take();
  EXPECT_NE(v.end(), std::find(v.begin(), v.end(), "manualTempo 1"));
}

}  // namespace
