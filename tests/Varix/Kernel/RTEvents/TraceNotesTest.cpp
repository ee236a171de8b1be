/*
 * Checks how held notes are stored, transposed and released. Each held key has one packed entry
 * with its first velocity, the offset it sounded with and the number of additional strikes; an
 * index finds the entry by key. A note-off is answered from that stored offset, so changing the
 * transposition does not strand a sounding note, and striking a held key under another
 * transposition first releases the old instances through a listener. Plain tracers, buffers and
 * the shared extractor use the same entries without that conflict handling.
 */
#include "Varix/Kernel/RTEvents/TraceNotes.h"

#include <gtest/gtest.h>

#include "Varix/Kernel/RTEvents/ChnMsgList.h"
#include "Varix/Kernel/RTEvents/NoteTracerExtractor.h"
#include "support/TrackTestKit.h"

using namespace tracktest;
using CNote = CNoteTracer::CBufferedNote;

namespace {

constexpr BYTE kTrack = 5;

class RejectRecorder : public INoteTransposerListener {
 public:
  void OnRejectNotesForTransposeConflict(CNoteTracerTransposer&, CLinkedEvent* poFirst, CLinkedEvent* poLast,
                                         BYTE byKey) override {
    m_uCalls++;
    m_byKey = byKey;
    // The chain must end at poLast, since a receiver may link further events behind it.
    EXPECT_EQ(poLast->Next(), nullptr);
    // The listener takes over the note-offs, so it has to return them to the pool itself.
    m_oMsgs = ReadAndFree(poFirst);
  }
  unsigned m_uCalls = 0;
  BYTE m_byKey = 0;
  Msgs m_oMsgs;
};

// Builds one message per held instance and returns the events to the pool. The tracer is const
// here: appending releases nothing.
Msgs AppendAll(const CNoteTracerTransposer& roTracer, bool bOns) {
  CChnMsgList oList;
  const unsigned uCount = bOns ? roTracer.AppendNoteOns(oList.Tail()) : roTracer.AppendNoteOffs(oList.Tail());
  Msgs oMsgs = ReadAndFree(oList.Take());
  EXPECT_EQ(uCount, oMsgs.size());
  return oMsgs;
}

BYTE NoteOn(CNoteTracerTransposer& roTracer, BYTE byKey, BYTE byVelocity = 100) {
  CLinkedEvent* poEvent = NewMsg({EVSC_NOTEON, kTrack, byKey, byVelocity});
  const BYTE bySounding = roTracer.TraceNoteOn(*poEvent);
  // The tracer copies what it needs into its entry, so the event can go back at once.
  CLinkedEvent::FreeListChMsg(poEvent);
  return bySounding;
}

class TraceNotesTest : public PoolBalancedTest {};

}  // namespace

TEST_F(TraceNotesTest, NotePacksCountOffsetKeyVelocityFromTheLowByte) {
  const CNote oNote(60, 100, -5, 2);
  // From the high byte down: velocity 100 = 0x64, key 60 = 0x3C, offset -5 = 0xFB, redundancy 2.
  EXPECT_EQ(oNote.GetPacked(), 0x643CFB02u);
  EXPECT_EQ(oNote.GetTransposedKey(), 55);
}

TEST_F(TraceNotesTest, FoldsIntoTheKeyRangeByOctaves) {
  struct SCase { BYTE byKey; int8_t chT; BYTE bySounding; };
  // Whole octaves are added or taken until the key lies in 0 to 127. 127 + 127 = 254 loses eleven
  // octaves (132) and gives 122; 0 - 128 gains eleven and gives 4; 115 + 12 = 127 still fits.
  const SCase kaoCases[] = {{60, 0, 60},   {60, 7, 67},    {60, -7, 53},  {120, 12, 120}, {127, 1, 116},
                            {3, -5, 10},   {0, -1, 11},    {127, 127, 122}, {0, -128, 4}, {115, 12, 127}};
  for (const SCase& c : kaoCases) {
    EXPECT_EQ(CNoteTracerTransposer::FoldKey(c.byKey, c.chT), c.bySounding) << int{c.byKey} << " " << int{c.chT};
  }
}

TEST_F(TraceNotesTest, RedundantStrikesReleaseOneAtATime) {
  CNoteTracerTransposer oTracer(kTrack);
  for (int i = 0; i < 3; ++i) NoteOn(oTracer, 60);
  EXPECT_EQ(AppendAll(oTracer, false), Msgs(3, SMsg{EVSC_NOTEOFF, kTrack, 60, 64}));
  // Three strikes are one entry with redundancy 2, which yields three note-offs.
  EXPECT_EQ(oTracer.GetCount(), 1u);
  oTracer.TraceNoteOff(60);
  oTracer.TraceNoteOff(60);
  EXPECT_TRUE(oTracer.IsHeld(60));
  EXPECT_EQ(oTracer.FindNote(60)->GetRedundancy(), 0);
  oTracer.TraceNoteOff(60);
  EXPECT_FALSE(oTracer.IsHeld(60));
  EXPECT_EQ(oTracer.GetCount(), 0u);
}

TEST_F(TraceNotesTest, RedundancySaturatesWithoutTouchingTheSoundingKey) {
  CNoteTracerTransposer oTracer(kTrack);
  oTracer.SetTransposition(3);
  for (int i = 0; i < 300; ++i) EXPECT_EQ(NoteOn(oTracer, 60), 63);
  const CNote* pkoHeld = oTracer.FindNote(60);
  ASSERT_NE(pkoHeld, nullptr);
  // The count shares a word with the offset, so one step beyond 255 would carry into the sounding
  // key. It stops there instead, and the last 44 of the 300 strikes are not counted.
  EXPECT_EQ(pkoHeld->GetRedundancy(), 255);
  EXPECT_EQ(pkoHeld->GetOffset(), 3);
  EXPECT_EQ(AppendAll(oTracer, false).size(), 256u);
  oTracer.SetTransposition(0);
  // Redundancy 255 means 256 instances. Each answers 63, the key it sounded with, although the
  // transposition is 0 by now.
  for (int i = 0; i < 256; ++i) ASSERT_EQ(oTracer.TraceNoteOff(60), 63) << i;
  EXPECT_FALSE(oTracer.IsHeld(60));
  EXPECT_EQ(oTracer.TraceNoteOff(60), 60);
}

TEST_F(TraceNotesTest, BufferDoublesAndKeepsEveryKeyIndexed) {
  CNoteTracerTransposer oTracer(kTrack);
  EXPECT_EQ(oTracer.GetCapacity(), 32u);
  // The 33rd note exceeds the first 32 places. Velocities differ per key, so an index pointing at
  // a wrong entry is noticed.
  for (BYTE k = 0; k < 33; ++k) NoteOn(oTracer, k, static_cast<BYTE>(k + 1));
  EXPECT_EQ(oTracer.GetCapacity(), 64u);
  for (BYTE k = 0; k < 33; ++k) {
    ASSERT_NE(oTracer.FindNote(k), nullptr);
    EXPECT_EQ(oTracer.FindNote(k)->GetVelocity(), k + 1);
  }
}

TEST_F(TraceNotesTest, RemovalMovesTheLastEntryIntoTheGap) {
  CNoteTracerTransposer oTracer(kTrack);
  NoteOn(oTracer, 60, 10);
  NoteOn(oTracer, 62, 20);
  NoteOn(oTracer, 64, 30);
  oTracer.TraceNoteOff(60);
  EXPECT_EQ(AppendAll(oTracer, true), (Msgs{{EVSC_NOTEON, kTrack, 64, 30}, {EVSC_NOTEON, kTrack, 62, 20}}));
  // Key 64 was moved to the front by the first removal. Finding it now proves that its index entry
  // moved along.
  oTracer.TraceNoteOff(64);
  EXPECT_EQ(AppendAll(oTracer, true), (Msgs{{EVSC_NOTEON, kTrack, 62, 20}}));
}

TEST_F(TraceNotesTest, NoteOffOfAnUnheldKeyFoldsWithTheCurrentTranspositionOnly) {
  CNoteTracerTransposer oTracer(kTrack);
  NoteOn(oTracer, 50);
  oTracer.SetTransposition(-5);
  // 3 - 5 = -2 folds up an octave to 10, which makes the effective offset 7 and not -5. Key 50 is
  // held with offset 0 and keeps that.
  EXPECT_EQ(oTracer.TraceNoteOff(3), 10);
  EXPECT_EQ(oTracer.GetNoteOffTranspose(3), 7);
  EXPECT_EQ(oTracer.GetNoteOffTranspose(50), 0);
  EXPECT_EQ(oTracer.GetCount(), 1u);
}

TEST_F(TraceNotesTest, ConflictReleasesEveryOldInstanceAndRecordsTheNewTransposition) {
  CNoteTracerTransposer oTracer(kTrack);
  RejectRecorder oListener;
  oTracer.SetListener(&oListener);
  for (int i = 0; i < 3; ++i) NoteOn(oTracer, 60, 90);
  oTracer.SetTransposition(5);
  EXPECT_EQ(NoteOn(oTracer, 60, 70), 65);
  EXPECT_EQ(oListener.m_uCalls, 1u);
  EXPECT_EQ(oListener.m_byKey, 60);
  EXPECT_EQ(oListener.m_oMsgs, Msgs(3, SMsg{EVSC_NOTEOFF, kTrack, 60, 64}));
  // The new entry starts afresh with velocity 70, offset 5 and redundancy 0, so a single note-off
  // ends it.
  EXPECT_EQ(oTracer.FindNote(60)->GetPacked(), CNote(60, 70, 5, 0).GetPacked());
  EXPECT_EQ(oTracer.TraceNoteOff(60), 65);
  EXPECT_FALSE(oTracer.IsHeld(60));
}

TEST_F(TraceNotesTest, ConflictWithoutListenerReturnsTheNoteOffsToThePool) {
  CNoteTracerTransposer oTracer(kTrack);
  NoteOn(oTracer, 60);
  oTracer.SetTransposition(2);
  EXPECT_EQ(NoteOn(oTracer, 60), 62);
  EXPECT_EQ(Taken(), 0);
}

TEST_F(TraceNotesTest, SoundsAppendPerInstanceUntransposed) {
  CNoteTracer oSounds(kTrack);
  oSounds.InsertNote(40, 90);
  // A repeated insert raises the count and keeps the first velocity, hence two sound-ons with 90
  // and none with 50.
  oSounds.InsertNote(40, 50);
  oSounds.InsertNote(41, 80);
  CChnMsgList oList;
  EXPECT_EQ(oSounds.AppendSoundOns(oList.Tail()), 3u);
  EXPECT_EQ(oSounds.AppendSoundOffs(oList.Tail()), 3u);
  EXPECT_EQ(ReadAndFree(oList.Take()),
            (Msgs{{EVSC_SOUNDON, kTrack, 40, 90}, {EVSC_SOUNDON, kTrack, 40, 90}, {EVSC_SOUNDON, kTrack, 41, 80},
                  {EVSC_SOUNDOFF, kTrack, 40, 64}, {EVSC_SOUNDOFF, kTrack, 40, 64}, {EVSC_SOUNDOFF, kTrack, 41, 64}}));
}

TEST_F(TraceNotesTest, SwapBufferExchangesEntriesAndRebuildsTheIndex) {
  CNoteTracer oTracer(kTrack);
  oTracer.InsertNote(60, 1);
  CNoteTracer::TBuffer oOther;
  CNoteTracer::CreateBuffer(oOther, 4);
  oOther.m_poEntries[0] = CNote(70, 2);
  oOther.m_poEntries[1] = CNote(72, 3);
  oOther.m_uCount = 2;
  // The index is not part of the buffer, so it must be rebuilt for the entries that come in. The
  // old storage ends up in oOther, and the caller has to free it.
  oTracer.SwapBuffer(oOther);
  EXPECT_FALSE(oTracer.IsHeld(60));
  EXPECT_TRUE(oTracer.IsHeld(70));
  EXPECT_EQ(oTracer.FindNote(72)->GetVelocity(), 3);
  EXPECT_EQ(oOther.m_uCount, 1u);
  EXPECT_EQ(oOther.m_poEntries[0].GetKey(), 60);
  CNoteTracer::FreeBuffer(oOther);

  CNoteTracer::TBuffer oEmpty;  // no storage yet: gets room for 32
  oTracer.SwapBuffer(oEmpty);
  EXPECT_EQ(oTracer.GetCount(), 0u);
  EXPECT_EQ(oTracer.GetCapacity(), 32u);
  EXPECT_EQ(oEmpty.m_uCount, 2u);
  CNoteTracer::FreeBuffer(oEmpty);
}

TEST_F(TraceNotesTest, ExtractorWalksEveryInstanceAsNoteOns) {
  CNoteTracerExtractor& roExtractor = CNoteTracerExtractor::Shared();
  // The extractor is shared, so it is emptied before use and again at the end.
  roExtractor.Clear();
  EXPECT_EQ(roExtractor.GetFirstNoteOn(kTrack), nullptr);
  for (int i = 0; i < 3; ++i) roExtractor.InsertNote(60, 100);
  roExtractor.InsertNote(67, 80);
  Msgs oWalk;
  for (CLinkedEvent* poEvent = roExtractor.GetFirstNoteOn(9); poEvent; poEvent = roExtractor.GetNextNoteOn()) {
    EXPECT_EQ(poEvent->GetDW1() & 0xFFFFu, DWORD{EVSC_NOTEON} | (9u << 8));
    // The event is freed before the next one is asked for, so the walk must not depend on the
    // event it handed out last.
    oWalk.push_back(ReadAndFree(poEvent)[0]);
  }
  EXPECT_EQ(oWalk, (Msgs{{EVSC_NOTEON, 9, 60, 100}, {EVSC_NOTEON, 9, 60, 100}, {EVSC_NOTEON, 9, 60, 100},
                         {EVSC_NOTEON, 9, 67, 80}}));
  roExtractor.Clear();
}
