// Arranger tracks: track presets with change detection, re-sending what is held, and a
// chord change while the chord track sounds, re-pitched by the track's glue notes.
#include <gtest/gtest.h>

#include <vector>

#include "Varix/Libs/ArrLib/ArrTestOwner.h"
#include "Varix/Kernel/RTEvents/EventPool.h"
#include "Varix/Libs/ArrLib/ArrgmAccompTrk.h"
#include "Varix/Libs/ArrLib/ArrTrackBase.h"
#include "support/TrackTestKit.h"

using arrtest::Chord;
using tracktest::Msgs;
using Preset = CArrTrackBase::STrackPreset;

namespace {

constexpr BYTE kTrack = 3;
constexpr BYTE CC = EVSC_CTRL_CHANGE;
constexpr BYTE PC = EVSC_PRG_CHANGE;

class ArrTrack : public tracktest::PoolBalancedTest {
 protected:
  void ReleaseAll() override { tracktest::ReadAndFree(m_oTrack.TakePending()); }
  // Takes the pending messages off the track and frees them, so each call shows only what was sent
  // since the last one. Tests also call it just to drop messages they don't care about.
  Msgs Sent() { return tracktest::ReadAndFree(m_oTrack.TakePending()); }
  // Traced bank 0/0, program 5, expression 90, nothing pending.
  void TraceBank00Program5() {
    // The preset's order is expression, bank MSB, bank LSB, program.
    m_oTrack.PutPreset({90, 0, 0, 5});
    Sent();
  }

  CArrTrackBase m_oTrack{kTrack};
};

// One preset put on a track in a known state, with the exact messages expected in order.
struct SPresetCase {
  const char* m_pszName;
  bool m_bTraced;  // bank 0/0, program 5, expression 90 traced before
  Preset m_tPreset;
  Msgs m_oSent;
};

// Expected order is expression (controller 11), bank (0, then 32), program. A new bank sends the
// program again even when its number is unchanged, as with 5 in the third case. Any byte from 0x80
// up counts as none, not only 0xFF. A fresh track already holds expression 127, so putting 127
// sends nothing.
const SPresetCase kaPresetCases[] = {
    {"same sound, new expression", true, {100, 0, 0, 5}, {{CC, kTrack, 11, 100}}},
    {"same bank, new program", true, {90, 0, 0, 6}, {{PC, kTrack, 6, 0}}},
    {"new bank: bank and program", true, {100, 1, 0, 5},
     {{CC, kTrack, 11, 100}, {CC, kTrack, 0, 1}, {CC, kTrack, 32, 0}, {PC, kTrack, 5, 0}}},
    {"new bank without LSB", true, {90, 2, 0xFF, 7}, {{CC, kTrack, 0, 2}, {PC, kTrack, 7, 0}}},
    {"same bank, program none: the traced program stays", true, {90, 0, 0, 0xFF}, {}},
    {"nothing traced, expression 127, rest none: nothing", false, {127, 0xFF, 0xFF, 0xFF}, {}},
    {"nothing traced, bank none: program only", false, {127, 0xFF, 0xFF, 9}, {{PC, kTrack, 9, 0}}},
    {"nothing traced, bank given", false, {127, 3, 4, 9},
     {{CC, kTrack, 0, 3}, {CC, kTrack, 32, 4}, {PC, kTrack, 9, 0}}},
    {"bytes out of range count as none", true, {0x90, 0x80, 0xC0, 0xFE}, {}},
    {"out-of-range program with a new bank", true, {90, 1, 0, 0x85}, {{CC, kTrack, 0, 1}, {CC, kTrack, 32, 0}}},
};

class PresetIfChanged : public ArrTrack, public ::testing::WithParamInterface<SPresetCase> {};

TEST_P(PresetIfChanged, SendsOnlyWhatDiffers) {
  if (GetParam().m_bTraced) TraceBank00Program5();
  m_oTrack.PutPresetIfChanged(GetParam().m_tPreset);
  EXPECT_EQ(Sent(), GetParam().m_oSent);
}

INSTANTIATE_TEST_SUITE_P(Cases, PresetIfChanged, ::testing::ValuesIn(kaPresetCases));

// Bank and program go out again although they are the same as before; the unchanged expression 90
// doesn't.
TEST_F(ArrTrack, PutPresetSendsWithoutComparing) {
  TraceBank00Program5();
  m_oTrack.PutPreset({90, 0, 0, 5});
  EXPECT_EQ(Sent(), (Msgs{{CC, kTrack, 0, 0}, {CC, kTrack, 32, 0}, {PC, kTrack, 5, 0}}));
  Preset tPreset{};
  m_oTrack.GetPreset(tPreset);
  EXPECT_EQ(tPreset, (Preset{90, 0, 0, 5}));
}

TEST_F(ArrTrack, GetPresetOfAFreshTrack) {
  Preset tPreset{};
  m_oTrack.GetPreset(tPreset);
  EXPECT_EQ(tPreset, (Preset{127, 0xFF, 0xFF, 0xFF}));
}

// A fresh track has only its expression to send, because bank and program are still none. Here the
// expression comes last, after the program, unlike in PutPresetIfChanged.
TEST_F(ArrTrack, ResendTracedPreset) {
  m_oTrack.ResendTracedPreset();
  EXPECT_EQ(Sent(), (Msgs{{CC, kTrack, 11, 127}}));
  TraceBank00Program5();
  m_oTrack.ResendTracedPreset();
  EXPECT_EQ(Sent(), (Msgs{{CC, kTrack, 0, 0}, {CC, kTrack, 32, 0}, {PC, kTrack, 5, 0}, {CC, kTrack, 11, 90}}));
}

// The values are remembered while the track is silent, so they can be read back although no
// message went out.
TEST_F(ArrTrack, PresetOnAFullyMutedTrackIsTracedNotSent) {
  m_oTrack.SetGlobalMuteFlag(TRUE);
  m_oTrack.PutPreset({100, 1, 2, 3});
  EXPECT_EQ(Sent(), Msgs{});
  Preset tPreset{};
  m_oTrack.GetPreset(tPreset);
  EXPECT_EQ(tPreset, (Preset{100, 1, 2, 3}));
}

TEST_F(ArrTrack, ResendHeldNotesAndSoundsOnlyWithGlue) {
  m_oTrack.PutAndSend(tracktest::NewMsg({EVSC_NOTEON, kTrack, 60, 100}));
  m_oTrack.PutAndSend(tracktest::NewMsg({EVSC_SOUNDON, kTrack, 40, 90}));
  // Drops the first sending, so that what follows can only come from the two resend calls.
  Sent();
  m_oTrack.ResendNotesOn();
  m_oTrack.ResendSoundsOn();
  EXPECT_EQ(Sent(), (Msgs{{EVSC_NOTEON, kTrack, 60, 100}, {EVSC_SOUNDON, kTrack, 40, 90}}));
  // The note and the sound are still held; glue mode 0 alone stops the resending.
  m_oTrack.SetGlueMode(0);
  m_oTrack.ResendNotesOn();
  m_oTrack.ResendSoundsOn();
  EXPECT_EQ(Sent(), Msgs{});
}

// The chord track sounds the pattern C-E-G over C major; the chord changes. What a pattern
// player does is spelled out: notes through the arrangement onto the track, and on the
// change the held pattern notes traced silently under the new chord.
class ChordChange : public ArrTrack {
 protected:
  void SetUp() override {
    ArrTrack::SetUp();
    m_oOwner.m_tArrange.m_oChord = Chord(0, 0);
    m_oArrangement.SetOwner(&m_oOwner);
  }
  // Sends one pattern event through the arrangement, which may turn it into a chain of several.
  // Each link is cut off before it goes to the track, and its successor is read first, since the
  // track owns the event from then on. Note-offs take the same way, so they reach the keys the
  // arrangement chose.
  void Play(BYTE byCode, BYTE byKey) {
    CLinkedEvent* poEvent = tracktest::NewMsg({byCode, kTrack, byKey, 100});
    ASSERT_TRUE(m_oArrangement.ProcessNoteOn(*poEvent));
    while (poEvent) {
      CLinkedEvent* poNext = poEvent->Next();
      poEvent->SetNext(nullptr);
      m_oTrack.PutAndSend(poEvent);
      poEvent = poNext;
    }
  }
  // The order matters: PrepareGlue comes while the old notes are still the held ones, then the
  // chord changes and the pattern is traced under it, and ApplyGlueNotes sends the difference
  // between the two.
  void Rechord(CChord oChord) {
    m_oTrack.PrepareGlue();
    m_oArrangement.SetChord(oChord, 64, 0);
    for (BYTE byKey : m_abyPattern) {
      CLinkedEvent* poEvent = tracktest::NewMsg({EVSC_NOTEON, kTrack, byKey, 100});
      m_oArrangement.ProcessNoteOn(*poEvent);
      // Traced only, not sent: the track learns which keys the new chord wants without sounding
      // them.
      for (CLinkedEvent* po = poEvent; po; po = po->Next()) m_oTrack.GetNoteTransposer().TraceNoteOn(*po);
      // Unlike in Play, the events never pass to the track, so they must be freed here.
      CLinkedEvent::FreeListChMsg(poEvent);
    }
    m_oTrack.ApplyGlueNotes();
  }
  // Builds the two entries SentWithRepitch gives for one repitch; the 0xFF entry carries the old
  // key.
  Msgs Repitch(BYTE byOld, BYTE byNew, BYTE byVelocity) {
    return {{EVSC_NOTE_REPITCH, kTrack, byNew, byVelocity}, {0xFF, byOld, 0, 0}};
  }
  // Code, track, new key, velocity; a repitch adds its old key as a second entry.
  Msgs SentWithRepitch() {
    Msgs oMsgs;
    CLinkedEvent* poList = m_oTrack.TakePending();
    for (CLinkedEvent* po = poList; po; po = po->Next()) {
      oMsgs.push_back({po->GetRawCode(), po->GetTrack(), po->GetData1(), po->GetData2()});
      if (po->GetRawCode() == EVSC_NOTE_REPITCH) oMsgs.push_back({0xFF, po->GetKeyToRepitch(), 0, 0});
    }
    if (poList) CLinkedEvent::FreeListChMsg(poList);
    return oMsgs;
  }

  arrtest::CTestArrOwner m_oOwner;
  CAccompTrackArrangement m_oArrangement;
  std::vector<BYTE> m_abyPattern{60, 64, 67};
};

TEST_F(ChordChange, CommonTonesSustainTheRestIsRepitched) {
  for (BYTE byKey : m_abyPattern) Play(EVSC_NOTEON, byKey);
  EXPECT_EQ(Sent(), (Msgs{{EVSC_NOTEON, kTrack, 60, 100}, {EVSC_NOTEON, kTrack, 64, 100}, {EVSC_NOTEON, kTrack, 67, 100}}));
  // The new keys are 57, 60 and 64. Of the held 60, 64 and 67, the first two are wanted again and
  // keep sounding, so the one left over, 67, is turned into the one missing, 57.
  Rechord(Chord(7, 9));  // A minor: the pattern moves down 3, C-E-G become A-C-E
  EXPECT_EQ(SentWithRepitch(), Repitch(67, 57, 100));
  // The pattern's note-offs release exactly what sounds now.
  for (BYTE byKey : m_abyPattern) Play(EVSC_NOTEOFF, byKey);
  EXPECT_EQ(Sent(), (Msgs{{EVSC_NOTEOFF, kTrack, 57, 100}, {EVSC_NOTEOFF, kTrack, 60, 100}, {EVSC_NOTEOFF, kTrack, 64, 100}}));
  EXPECT_EQ(m_oTrack.GetNoteTransposer().GetCount(), 0u);
}

TEST_F(ChordChange, ATensionAddsANoteAndMovesTheRoot) {
  for (BYTE byKey : m_abyPattern) Play(EVSC_NOTEON, byKey);
  Sent();
  // Keys 64 and 67 stay. The held 60 becomes 65, and with no old note left to turn into 62, that
  // one starts with a note-on of its own.
  Rechord(Chord(0, 0, 0, 10));  // C with ninth and eleventh: the root to F, the ninth D added
  EXPECT_EQ(SentWithRepitch(), (Msgs{{EVSC_NOTE_REPITCH, kTrack, 65, 100}, {0xFF, 60, 0, 0}, {EVSC_NOTEON, kTrack, 62, 100}}));
}

// The 67 that the new chord doesn't want is released, but the missing 57 isn't started; 60 and 64
// sound on.
TEST_F(ChordChange, GlueOffReleasesAndStartsNothing) {
  m_oTrack.SetGlueMode(0);
  for (BYTE byKey : m_abyPattern) Play(EVSC_NOTEON, byKey);
  Sent();
  Rechord(Chord(7, 9));
  EXPECT_EQ(SentWithRepitch(), (Msgs{{EVSC_NOTEOFF, kTrack, 67, 64}}));
}

// Without repitching, the same change takes two messages: 67 is released first, then 57 starts.
TEST_F(ChordChange, RepitchSwitchOff) {
  m_oTrack.SetGlueRepitch(false);
  for (BYTE byKey : m_abyPattern) Play(EVSC_NOTEON, byKey);
  Sent();
  Rechord(Chord(7, 9));
  EXPECT_EQ(SentWithRepitch(), (Msgs{{EVSC_NOTEOFF, kTrack, 67, 64}, {EVSC_NOTEON, kTrack, 57, 100}}));
}

// Once cancelled, the later ApplyGlueNotes has nothing to do, and all three notes stay traced as
// held.
TEST_F(ChordChange, CancelledGlueKeepsTheOldNotes) {
  for (BYTE byKey : m_abyPattern) Play(EVSC_NOTEON, byKey);
  Sent();
  m_oTrack.PrepareGlue();
  m_oTrack.CancelGlue();
  m_oTrack.ApplyGlueNotes();
  EXPECT_EQ(Sent(), Msgs{});
  EXPECT_EQ(m_oTrack.GetNoteTransposer().GetCount(), 3u);
}

}  // namespace
