// Glue notes: what sounded before a chord change against what the tracer holds after it,
// as offs, ons and repitches by glue mode and repitch switch.
#include <gtest/gtest.h>

#include <vector>

#include "Varix/Kernel/RTEvents/EventPool.h"
#include "Varix/Kernel/RTEvents/TraceNotes.h"
#include "Varix/Libs/ArrLib/GlueNotes.h"
#include "support/TrackTestKit.h"

namespace {

constexpr BYTE kTrack = 4;

// A held note as the tracer stores it. The key that sounds is m_byKey plus m_chOffset: key 60 with
// offset 2 sounds as 62.
struct SHeld {
  BYTE m_byKey;
  int8_t m_chOffset;
  BYTE m_byCount;  // further strikes beyond the first
  BYTE m_byVelocity;
};

// One output event: code, key, velocity, and for a repitch the old key.
struct SOut {
  // m_byOldKey is 0 for everything but a repitch, both in the expected values and in what ReadOut
  // collects, so the comparison can cover all four fields.
  BYTE m_byCode, m_byKey, m_byVelocity, m_byOldKey;
  bool operator==(const SOut& o) const {
    return m_byCode == o.m_byCode && m_byKey == o.m_byKey && m_byVelocity == o.m_byVelocity &&
           m_byOldKey == o.m_byOldKey;
  }
};
// The test framework prints failed comparisons with this. The bytes are widened to int because a
// stream would write them as characters.
std::ostream& operator<<(std::ostream& os, const SOut& o) {
  return os << "{" << int{o.m_byCode} << "," << int{o.m_byKey} << "," << int{o.m_byVelocity} << ","
            << int{o.m_byOldKey} << "}";
}

// The note-offs that glue creates are expected with velocity 64, whatever velocity the note was
// struck with.
SOut Off(BYTE byKey) { return {EVSC_NOTEOFF, byKey, 64, 0}; }
SOut On(BYTE byKey, BYTE byVelocity) { return {EVSC_NOTEON, byKey, byVelocity, 0}; }
// Takes the old key first, so that cases read as from and to, although the struct stores it last.
SOut Repitch(BYTE byOld, BYTE byKey, BYTE byVelocity) { return {EVSC_NOTE_REPITCH, byKey, byVelocity, byOld}; }

struct SCase {
  const char* m_pszName;
  // Mode 0 sends offs only. Mode 1 strikes new notes 10 softer but not below 1, so 100 becomes 90
  // and 5 becomes 1, and does not repitch even when the switch is on. Mode 2 keeps the velocity
  // and repitches if the switch allows it.
  DWORD m_dwMode;
  bool m_bRepitch;
  std::vector<SHeld> m_atBefore, m_atAfter;
  std::vector<SOut> m_atOut;
};

const std::vector<SHeld> kC4{{60, 0, 0, 100}};
const std::vector<SHeld> kD4New{{60, 2, 0, 100}};

// A note sustains only if key and offset both match. Before 64 with offset 0 and after 62 with
// offset 2 both sound as 64, yet the old note gets an off and the new one no attack. Strikes count
// too: one fewer gives an off, one more an on. Ended notes are paired with new ones as repitches,
// and those left over become plain offs or ons.
const SCase kaCases[] = {
    {"repitch C4 to D4", 2, true, kC4, kD4New, {Repitch(60, 62, 100)}},
    {"repitch off: off then on", 2, false, kC4, kD4New, {Off(60), On(62, 100)}},
    {"mode 1: new velocity 10 softer", 1, true, kC4, {{60, 2, 0, 100}}, {Off(60), On(62, 90)}},
    {"mode 1: softer, but at least 1", 1, true, kC4, {{60, 2, 0, 5}}, {Off(60), On(62, 1)}},
    {"mode 0: only the off", 0, true, kC4, kD4New, {Off(60)}},
    {"common tone sounds on", 2, true, kC4, {{60, 0, 0, 90}}, {}},
    {"one strike fewer: one off", 2, true, {{60, 0, 1, 100}}, {{60, 0, 0, 100}}, {Off(60)}},
    {"one strike more: one on", 2, true, {{60, 0, 0, 100}}, {{60, 0, 1, 80}}, {On(60, 80)}},
    {"held twice, gone: two offs", 2, true, {{60, 0, 1, 100}}, {}, {Off(60), Off(60)}},
    {"two end, one starts: repitch then off", 2, true, {{60, 0, 0, 100}, {64, 0, 0, 100}}, {{62, 0, 0, 70}},
     {Repitch(60, 62, 70), Off(64)}},
    {"one ends, two start: repitch then on", 2, true, {{60, 0, 0, 100}}, {{62, 0, 0, 70}, {65, 0, 0, 71}},
     {Repitch(60, 62, 70), On(65, 71)}},
    {"a new note on a key that sounded gets no attack", 2, false, {{64, 0, 0, 100}}, {{62, 2, 0, 90}}, {Off(64)}},
    {"C major to A minor: C and E sustain, G moves to A", 2, true,
     {{60, 0, 0, 100}, {64, 0, 0, 100}, {67, 0, 0, 100}}, {{57, 0, 0, 100}, {60, 0, 0, 100}, {64, 0, 0, 100}},
     {Repitch(67, 57, 100)}},
    {"track transposition kept: same key and offset sustain", 2, true, {{60, 3, 0, 100}}, {{60, 3, 0, 100}}, {}},
};

class GlueNotesCases : public tracktest::PoolBalancedTest, public ::testing::WithParamInterface<SCase> {};

// Only reads the list; the caller still has to free it. The track check is non-fatal because a
// fatal one cannot be used in a function that returns a value.
std::vector<SOut> ReadOut(const CLinkedEvent* poEvent) {
  std::vector<SOut> atOut;
  for (; poEvent; poEvent = poEvent->Next()) {
    const bool bRepitch = poEvent->GetRawCode() == EVSC_NOTE_REPITCH;
    EXPECT_EQ(poEvent->GetTrack(), kTrack);
    atOut.push_back({poEvent->GetRawCode(), poEvent->GetData1(), poEvent->GetData2(),
                     static_cast<BYTE>(bRepitch ? poEvent->GetKeyToRepitch() : 0)});
  }
  return atOut;
}

void Hold(CNoteTracer& roTracer, const std::vector<SHeld>& ratHeld) {
  for (const SHeld& rk : ratHeld) {
    // The constructor takes velocity before offset and count, unlike the field order of SHeld.
    roTracer.InsertNote(CNoteTracer::CBufferedNote(rk.m_byKey, rk.m_byVelocity, rk.m_chOffset, rk.m_byCount));
  }
}

// Prepare takes the old notes out of the tracer, the new chord is then entered, and Execute
// compares the two sets. Execute also ends the prepared state, so each chord change needs its own
// Prepare.
TEST_P(GlueNotesCases, Execute) {
  const SCase& rkCase = GetParam();
  CNoteTracerTransposer oTracer(kTrack);
  CGlueNotes oGlue;
  oGlue.SetGlueMode(rkCase.m_dwMode);
  oGlue.SetRepitch(rkCase.m_bRepitch);
  Hold(oTracer, rkCase.m_atBefore);
  oGlue.Prepare(oTracer);
  EXPECT_EQ(oTracer.GetCount(), 0u);
  Hold(oTracer, rkCase.m_atAfter);
  CGlueNotes::SListHeadAndTail tOut;
  oGlue.Execute(oTracer, 0, tOut);
  EXPECT_FALSE(oGlue.IsPrepared());
  EXPECT_EQ(ReadOut(tOut.m_poHead), rkCase.m_atOut);
  if (tOut.m_poHead) {
    // The tail must be the true end of the list, or events appended there later would cut off or
    // lose others.
    EXPECT_EQ(tOut.m_poTail->Next(), nullptr);
    CLinkedEvent::FreeListChMsg(tOut.m_poHead);
  }
  EXPECT_EQ(oTracer.GetCount(), rkCase.m_atAfter.size());  // the tracer keeps the new notes
}

INSTANTIATE_TEST_SUITE_P(Cases, GlueNotesCases, ::testing::ValuesIn(kaCases));

TEST(GlueNotes, UnpreparedExecuteLeavesTheRecord) {
  CNoteTracerTransposer oTracer(kTrack);
  CGlueNotes oGlue;
  oTracer.InsertNote(60, 100);
  CLinkedEvent oMarker;
  // A marker as both head and tail reveals any write to the record. It lives on the stack, so it
  // must not be freed as a list.
  CGlueNotes::SListHeadAndTail tOut{&oMarker, &oMarker};
  oGlue.Execute(oTracer, 0, tOut);
  EXPECT_EQ(tOut.m_poHead, &oMarker);
  EXPECT_EQ(tOut.m_poTail, &oMarker);
}

TEST(GlueNotes, DiscardGivesTheTracerItsNotesBack) {
  CNoteTracerTransposer oTracer(kTrack);
  CGlueNotes oGlue;
  oTracer.InsertNote(60, 100);
  oTracer.InsertNote(64, 100);
  oGlue.Prepare(oTracer);
  // This note arrives after Prepare, so Discard must drop it when it puts 60 and 64 back.
  oTracer.InsertNote(50, 100);
  oGlue.Discard(oTracer);
  EXPECT_FALSE(oGlue.IsPrepared());
  EXPECT_EQ(oTracer.GetCount(), 2u);
  EXPECT_TRUE(oTracer.IsHeld(60));
  EXPECT_FALSE(oTracer.IsHeld(50));
  oGlue.Discard(oTracer);  // not prepared: nothing happens
  EXPECT_EQ(oTracer.GetCount(), 2u);
}

TEST(GlueNotes, ModesOutOfRangeTurnGlueOff) {
  CGlueNotes oGlue;
  EXPECT_EQ(oGlue.GetGlueMode(), 2u);
  // Values out of range give 0 and are not clamped to 2. The low byte of 0x80000002 is a valid
  // mode, so this value shows that the whole number is tested.
  for (DWORD dwMode : {3u, 0xFFu, 0x80000002u}) {
    oGlue.SetGlueMode(dwMode);
    EXPECT_EQ(oGlue.GetGlueMode(), 0u);
  }
}

TEST(GlueNotesDeath, PrepareTwice) {
  CNoteTracerTransposer oTracer(kTrack);
  CGlueNotes oGlue;
  // Even an empty tracer counts as prepared, so a second call without Execute or Discard in
  // between must fail the assertion.
  oGlue.Prepare(oTracer);
  EXPECT_DEATH(oGlue.Prepare(oTracer), "!m_bPrepared");
}

}  // namespace
