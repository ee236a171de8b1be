// The arranger end to end, through the host port only: bytes in on channels 1 and 6, bytes
// out as the engine pump reads them, every 2 ms. The style is Fixture Pop with glue notes on
// its chord-following tracks and a drum program of its own, in row 0 column 0 of the table.
//
// Expected times come from the timer's fixed-point clock: at 120 BPM it adds a 16.16 rate of
// (0xBB800000 / 500000) << 3 per millisecond, and the pump step whose clock has passed tick n
// is the one that handles it.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <ostream>
#include <set>
#include <vector>

#include "OS/Cfg/Adapters/ResManAdapter.h"
#include "Varix/Interfaces/TMI/KernelHostPort.h"
#include "stylefix/DemoStyles.h"

namespace {

constexpr DWORD kdwRate = (0xBB800000u / 500000u) << 3;
constexpr DWORD kdwStepMs = 2;
constexpr DWORD kdwBar = 1536;
constexpr DWORD kdwBeat = 384;
constexpr BYTE kbyDrumProgram = 25;

DWORD ClockAt(DWORD dwMs) { return (kdwRate * dwMs) >> 16; }
// The pump step that handles wheel tick n.
DWORD MsOfTick(DWORD dwTick) {
  DWORD dwMs = 0;
  while (ClockAt(dwMs) <= dwTick) dwMs += kdwStepMs;
  return dwMs;
}

struct SMsg {
  DWORD m_dwMs;
  BYTE m_byStatus, m_by1, m_by2;
  bool operator==(const SMsg& o) const {
    return m_dwMs == o.m_dwMs && m_byStatus == o.m_byStatus && m_by1 == o.m_by1 && m_by2 == o.m_by2;
  }
};
void PrintTo(const SMsg& ro, std::ostream* po) {
  *po << ro.m_dwMs << "ms " << std::hex << int(ro.m_byStatus) << ' ' << int(ro.m_by1) << ' ' << int(ro.m_by2)
      << std::dec;
}

class CHostRig {
 public:
  CHostRig() {
    stylefix::CStyleBuilder oPop = stylefix::MakePopStyle();
    oPop.Header().adwGlueNotesMode = {0, 0, 2, 2, 2, 2, 2, 2};
    for (stylefix::EStyElem e : {stylefix::elemVariation1, stylefix::elemIntro1, stylefix::elemFill1, stylefix::elemEnding1})
      oPop.Element(e).atTrackPreset[stylefix::trkDrum].byProgram = kbyDrumProgram;
    m_abyPop = oPop.Build();
    m_atEntries[0] = {m_abyPop.data(), DWORD(m_abyPop.size()), nullptr};
    CKernelHostPort::Instance().Start(SEngineStartParams{m_atEntries, 1, 16});
  }
  ~CHostRig() { CKernelHostPort::Instance().Stop(); }

  // Bytes read by the next pump step.
  void Put(std::initializer_list<BYTE> ilBytes) {
    for (BYTE by : ilBytes) CKernelHostPort::Instance().PutMidiInByte(by);
  }
  // Pump steps up to and with dwMs; whole messages only, as the application reads them.
  void RunTo(DWORD dwMs) {
    CKernelHostPort& roPort = CKernelHostPort::Instance();
    while (m_dwNow < dwMs) {
      m_dwNow += kdwStepMs;
      roPort.Tick(m_dwNow);
      while (roPort.GetMidiOutCount() > 0) {
        const BYTE byStatus = BYTE(roPort.GetMidiOutByte());
        const int nData = byStatus >= 0xC0 && byStatus <= 0xDF ? 1 : (byStatus >= 0x80 && byStatus < 0xF0 ? 2 : 0);
        if (byStatus < 0x80 || roPort.GetMidiOutCount() < nData) continue;
        BYTE aby[2] = {0, 0};
        for (int i = 0; i < nData; ++i) aby[i] = BYTE(roPort.GetMidiOutByte());
        m_vOut.push_back({m_dwNow, byStatus, aby[0], aby[1]});
      }
    }
  }
  // Runs to the step before dwMs, then puts the bytes for the step at dwMs and runs it.
  void PutAt(DWORD dwMs, std::initializer_list<BYTE> ilBytes) {
    RunTo(dwMs - kdwStepMs);
    Put(ilBytes);
    RunTo(dwMs);
  }
  // A start read in the step at dwMs waits for the next MIDI-clock boundary (16 ticks); the
  // step is chosen off a boundary, so it does not matter whether the command comes before or
  // after the timer in that step.
  DWORD StartAt(DWORD dwMs) {
    EXPECT_EQ(ClockAt(dwMs - kdwStepMs) / 16, ClockAt(dwMs) / 16);
    EXPECT_NE(0u, ClockAt(dwMs) % 16);
    PutAt(dwMs, {0xB5, 0x52, 0x7F});
    return (ClockAt(dwMs) / 16 + 1) * 16;
  }
  void Press(DWORD dwMs, BYTE byElem) { PutAt(dwMs, {0xB5, 0x52, BYTE(64 + byElem), 0xB5, 0x52, byElem}); }

  // The messages of one step with the given status (0 = every status).
  std::vector<SMsg> At(DWORD dwMs, BYTE byStatus = 0) const {
    std::vector<SMsg> v;
    for (const SMsg& ro : m_vOut)
      if (ro.m_dwMs == dwMs && (byStatus == 0 || ro.m_byStatus == byStatus)) v.push_back(ro);
    return v;
  }
  // The messages of the given status in the steps [dwFrom, dwTo].
  std::vector<SMsg> Between(DWORD dwFrom, DWORD dwTo, BYTE byStatus) const {
    std::vector<SMsg> v;
    for (const SMsg& ro : m_vOut)
      if (ro.m_dwMs >= dwFrom && ro.m_dwMs <= dwTo && ro.m_byStatus == byStatus) v.push_back(ro);
    return v;
  }
  std::set<BYTE> KeysAt(DWORD dwMs, BYTE byStatus) const {
    std::set<BYTE> o;
    for (const SMsg& ro : At(dwMs, byStatus)) o.insert(ro.m_by1);
    return o;
  }
  bool Has(DWORD dwMs, BYTE byStatus, BYTE by1, BYTE by2) const {
    const std::vector<SMsg> v = At(dwMs, byStatus);
    return std::find(v.begin(), v.end(), SMsg{dwMs, byStatus, by1, by2}) != v.end();
  }
  // Lamp feedback of one step: controller 84 values, element + 16 x state.
  std::vector<BYTE> LampsAt(DWORD dwMs) const {
    std::vector<BYTE> v;
    for (const SMsg& ro : At(dwMs, 0xB5))
      if (ro.m_by1 == 84) v.push_back(ro.m_by2);
    return v;
  }

  DWORD m_dwNow = 0;
  std::vector<SMsg> m_vOut;

 private:
  std::vector<uint8_t> m_abyPop;
  ResManAdapter::SResEntry m_atEntries[1] = {};
};

constexpr BYTE kDrums = 0x99, kDrumsOff = 0x89, kBass = 0x98, kChords = 0x9B;
constexpr BYTE kKick = 36, kSnare = 38, kHat = 42, kCrash = 49;

TEST(ArrangerEndToEnd, ProgramChangeOnChannel6SelectsTheStyleAndReportsItsTempo) {
  CHostRig oRig;
  oRig.PutAt(22, {0xC5, 0x00});
  // Variation 1 lit, tempo 120 (controller 83 = 120, controller 82 = 16), activated.
  const std::vector<SMsg> vExpected{{22, 0xB5, 84, 0x40}, {22, 0xB5, 83, 120}, {22, 0xB5, 82, 16}, {22, 0xC5, 0, 0}};
  std::vector<SMsg> vChannel6;
  for (const SMsg& ro : oRig.At(22))
    if ((ro.m_byStatus & 0x0F) == 5) vChannel6.push_back(ro);
  EXPECT_EQ(vExpected, vChannel6);
  // The style's sounds go to its tracks: the drum program of the style on channel 10.
  EXPECT_TRUE(oRig.Has(22, 0xC9, kbyDrumProgram, 0));
  oRig.RunTo(500);
  EXPECT_TRUE(oRig.Between(24, 500, kDrums).empty());
}

TEST(ArrangerEndToEnd, PlaysFromTheStartCommandThroughAChordAFillAndTheEnding) {
  CHostRig oRig;
  oRig.PutAt(22, {0xC5, 0x00});
  const DWORD dwS = oRig.StartAt(50);

  // Started at the clock boundary: the start report and the first drums in the same step.
  const DWORD dwFirst = MsOfTick(dwS);
  oRig.RunTo(dwFirst);
  EXPECT_TRUE(oRig.Between(0, dwFirst - kdwStepMs, kDrums).empty());
  EXPECT_TRUE(oRig.Has(dwFirst, 0xB5, 82, 127));
  EXPECT_EQ((std::set<BYTE>{kKick, kHat}), oRig.KeysAt(dwFirst, kDrums));

  // Bass and chords are silent without a chord. C E G on channel 1 near pattern tick 880:
  // once recognition has settled (its window is a few pump steps), the bass fifth (768-1248,
  // velocity 95) and the second chord hit (768-1440) sound at once; the first bass note
  // after a root change takes the new root, C in the window.
  const DWORD dwKeys = 1200;
  oRig.PutAt(dwKeys, {0x90, 48, 100, 0x90, 52, 100, 0x90, 55, 100});
  oRig.RunTo(dwKeys + 40);
  DWORD dwChord = 0;
  for (const SMsg& ro : oRig.Between(dwKeys, dwKeys + 40, 0xB5))
    if (ro.m_by1 == 85 && dwChord == 0) dwChord = ro.m_dwMs;
  ASSERT_NE(0u, dwChord);
  EXPECT_EQ((std::vector<SMsg>{{dwChord, 0xB5, 85, 0}, {dwChord, 0xB5, 85, 32}, {dwChord, 0xB5, 85, 48},
                               {dwChord, 0xB5, 85, 64}}),
            oRig.At(dwChord, 0xB5));  // C major, root C, bass C, no tension
  ASSERT_LT(ClockAt(dwChord) - dwS, 1248u);
  EXPECT_TRUE(oRig.Has(MsOfTick(dwS + kdwBeat), kDrums, kSnare, 100));
  EXPECT_TRUE(oRig.Between(0, dwChord - kdwStepMs, kBass).empty());
  EXPECT_TRUE(oRig.Between(0, dwChord - kdwStepMs, kChords).empty());
  EXPECT_EQ((std::vector<SMsg>{{dwChord, kBass, 36, 95}}), oRig.At(dwChord, kBass));
  const std::set<BYTE> oGlued = oRig.KeysAt(dwChord, kChords);
  EXPECT_EQ(4u, oGlued.size());
  // They are the keys the pattern's next hit plays for the chord.
  const DWORD dwBar1 = MsOfTick(dwS + kdwBar);
  oRig.RunTo(dwBar1);
  EXPECT_EQ(oGlued, oRig.KeysAt(dwBar1, kChords));
  EXPECT_TRUE(oRig.Has(dwBar1, kBass, 36, 105));

  // Fill 1 pressed and released early in bar 1: it starts at once at its own position, plays
  // its snare roll on beat 4 and hands back to variation 1 at the bar line.
  const DWORD dwFill = 2100;
  oRig.Press(dwFill, stylefix::elemFill1);
  EXPECT_EQ((std::vector<BYTE>{0x30, 0x46, 0x26}), oRig.LampsAt(dwFill));
  const DWORD dwBar2 = MsOfTick(dwS + 2 * kdwBar);
  oRig.RunTo(dwBar2);
  for (DWORD dwStep = 0; dwStep < 4; ++dwStep) {
    const DWORD dwMs = MsOfTick(dwS + kdwBar + 3 * kdwBeat + 96 * dwStep);
    EXPECT_TRUE(oRig.Has(dwMs, kDrums, kSnare, BYTE(80 + 10 * dwStep))) << dwMs;
  }
  EXPECT_EQ((std::vector<BYTE>{0x40, 0x06}), oRig.LampsAt(dwBar2));
  EXPECT_TRUE(oRig.Has(dwBar2, 0xB5, 87, 0));  // variation 1 from its first bar
  EXPECT_TRUE(oRig.Has(dwBar2, kDrums, kKick, 110));
  EXPECT_TRUE(oRig.Has(dwBar2, kBass, 36, 105));

  // Ending 1 early in bar 3: two bars from its position, a crash on its last bar, then the
  // style stops with its message and variation 1 lit again.
  const DWORD dwEnding = 6100;
  oRig.Press(dwEnding, stylefix::elemEnding1);
  EXPECT_EQ((std::vector<BYTE>{0x30, 0x48, 0x28}), oRig.LampsAt(dwEnding));
  const DWORD dwEnd = MsOfTick(dwS + 5 * kdwBar);
  oRig.RunTo(dwEnd + 1000);
  EXPECT_TRUE(oRig.Has(MsOfTick(dwS + 4 * kdwBar), kDrums, kCrash, 120));
  EXPECT_TRUE(oRig.Has(dwEnd, 0xB5, 82, 63));
  EXPECT_FALSE(oRig.Has(dwEnd - kdwStepMs, 0xB5, 82, 63));
  EXPECT_EQ((std::vector<BYTE>{0x40, 0x08}), oRig.LampsAt(dwEnd));
  EXPECT_TRUE(oRig.Between(dwEnd + kdwStepMs, dwEnd + 1000, kDrums).empty());
}

TEST(ArrangerEndToEnd, AnIntroPressedWhileStoppedPlaysFirstAfterTheStart) {
  CHostRig oRig;
  oRig.PutAt(22, {0xC5, 0x00});
  oRig.Press(40, stylefix::elemIntro1);
  EXPECT_EQ((std::vector<BYTE>{0x30, 0x44, 0x24}), oRig.LampsAt(40));
  oRig.RunTo(1000);
  EXPECT_TRUE(oRig.Between(42, 1000, kDrums).empty());
  const DWORD dwS = oRig.StartAt(1010);
  const DWORD dwVariation = MsOfTick(dwS + kdwBar);
  oRig.RunTo(dwVariation);
  EXPECT_TRUE(oRig.Has(MsOfTick(dwS), 0xB5, 87, 63));  // the intro's bar counts up to 0
  EXPECT_TRUE(oRig.Has(MsOfTick(dwS), kDrums, kKick, 110));
  for (DWORD dwStep = 0; dwStep < 4; ++dwStep) {
    const DWORD dwMs = MsOfTick(dwS + 3 * kdwBeat + 96 * dwStep);
    EXPECT_TRUE(oRig.Has(dwMs, kDrums, kSnare, BYTE(80 + 10 * dwStep))) << dwMs;
  }
  EXPECT_EQ((std::vector<BYTE>{0x40, 0x04}), oRig.LampsAt(dwVariation));
  EXPECT_TRUE(oRig.Has(dwVariation, 0xB5, 87, 0));
  EXPECT_TRUE(oRig.Has(dwVariation, kDrums, kKick, 110));
}

TEST(ArrangerEndToEnd, CountInClicksEachBeatThenRestoresTheDrumPreset) {
  CHostRig oRig;
  oRig.PutAt(22, {0xC5, 0x00});
  // The built-in count-in: its sound on the drum track (bank 120, program 0; expression 100 is
  // already there).
  oRig.Press(40, 11);
  EXPECT_EQ((std::vector<BYTE>{0x30, 0x4B, 0x2B}), oRig.LampsAt(40));
  EXPECT_EQ((std::vector<SMsg>{{40, 0xB9, 0, 120}, {40, 0xB9, 32, 0}}), oRig.At(40, 0xB9));
  EXPECT_EQ((std::vector<SMsg>{{40, 0xC9, 0, 0}}), oRig.At(40, 0xC9));
  const DWORD dwS = oRig.StartAt(102);
  const DWORD dwBar = MsOfTick(dwS + kdwBar);
  oRig.RunTo(dwBar);
  // One click a beat, key 42 velocity 90 (the first beat's pair and the others' are alike in
  // the built-in record), on and off together; nothing else on the drum channel.
  std::vector<SMsg> vExpected;
  for (DWORD dwBeat = 0; dwBeat < 4; ++dwBeat) {
    vExpected.push_back({MsOfTick(dwS + kdwBeat * dwBeat), kDrums, kHat, 90});
  }
  EXPECT_EQ(vExpected, oRig.Between(42, dwBar - kdwStepMs, kDrums));
  EXPECT_EQ(4u, oRig.Between(42, dwBar - kdwStepMs, kDrumsOff).size());
  // Then variation 1 with the drum track's own preset again.
  EXPECT_EQ((std::vector<SMsg>{{dwBar, 0xB9, 0, 0}, {dwBar, 0xB9, 32, 0}, {dwBar, 0xB9, 7, 100}}),
            oRig.At(dwBar, 0xB9));
  EXPECT_EQ((std::vector<SMsg>{{dwBar, 0xC9, kbyDrumProgram, 0}}), oRig.At(dwBar, 0xC9));
  EXPECT_EQ((std::vector<BYTE>{0x40, 0x0B}), oRig.LampsAt(dwBar));
  EXPECT_TRUE(oRig.Has(dwBar, kDrums, kKick, 110));
}

// A chord held before the style is selected: the style follows it from its first bar.
TEST(ArrangerEndToEnd, AChordHeldBeforeTheSelectionIsFollowedFromTheStart) {
  CHostRig oRig;
  oRig.PutAt(10, {0x90, 48, 100, 0x90, 52, 100, 0x90, 55, 100});
  oRig.RunTo(100);
  oRig.PutAt(102, {0xC5, 0x00});
  const DWORD dwS = oRig.StartAt(150);
  const DWORD dwFirst = MsOfTick(dwS);
  oRig.RunTo(dwFirst);
  EXPECT_TRUE(oRig.Has(dwFirst, kBass, 36, 105));
  EXPECT_EQ(4u, oRig.KeysAt(dwFirst, kChords).size());
}

}  // namespace
