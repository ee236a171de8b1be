/*
 * Checks the key bookkeeping under the chord recogniser by feeding event lists to a bare CKeysMap
 * and reading its state back. TakeEvents updates the set of held keys together with a sorted note
 * list of at most 128 entries, and its return value names a kind of key event met in the list. The
 * anchor is set from outside and decides which releases mark the zone as released.
 */
#include "Varix/Modules/ChordRec/KeysMap.h"

#include <gtest/gtest.h>

#include "ChordRecTestKit.h"

using namespace chordrec_test;

TEST(KeysMapTest, NoteListStaysSortedAndKeepsRepeatedKeys) {
  CKeysMap oMap;
  CEventList oList;
  oList.On({60, 48, 55, 48}).Off({60});
  EXPECT_EQ(oMap.TakeEvents(oList.Head(), oList.Tail(), 5), CKeysMap::keyNoteOff);
  const GPoolNoteList& rkoNotes = oMap.GetNotes();
  ASSERT_EQ(rkoNotes.GetCount(), 3);
  EXPECT_EQ(rkoNotes.At(0).m_byKey, 48);
  EXPECT_EQ(rkoNotes.At(1).m_byKey, 48);
  EXPECT_EQ(rkoNotes.At(2).m_byKey, 55);
  EXPECT_EQ(rkoNotes.At(2).m_dwTime, 5u);
  EXPECT_FALSE(oMap.GetHeld().Test(60));
}

TEST(KeysMapTest, The129thKeyIsHeldButNotListed) {
  CKeysMap oMap;
  CEventList oList;
  for (int iKey = 0; iKey < 128; ++iKey) oList.On({iKey});
  // The second press of 64 finds the list full. One release takes it to 127, which makes room for
  // the press that follows.
  oList.On({64});
  oMap.TakeEvents(oList.Head(), oList.Tail(), 0);
  EXPECT_EQ(oMap.GetNotes().GetCount(), 128);
  CEventList oOff;
  oOff.Off({64});
  oMap.TakeEvents(oOff.Head(), oOff.Tail(), 0);
  EXPECT_EQ(oMap.GetNotes().GetCount(), 127);
  CEventList oOn;
  oOn.On({64});
  oMap.TakeEvents(oOn.Head(), oOn.Tail(), 0);
  EXPECT_EQ(oMap.GetNotes().GetCount(), 128);
}

TEST(KeysMapTest, AllNotesOffClearsKeysAndZoneMemory) {
  CKeysMap oMap;
  oMap.SetAnchor(40);
  CEventList oList;
  // Controller 123 is MIDI All Notes Off. The volume change after it must not replace the answer.
  oList.On({48, 52}).Add(EVSC_MODE_MSG, 123, 0).Add(EVSC_CTRL_CHANGE, 7, 1);
  EXPECT_EQ(oMap.TakeEvents(oList.Head(), oList.Tail(), 0), CKeysMap::keyAllNotesOff);
  EXPECT_EQ(oMap.GetNotes().GetCount(), 0);
  EXPECT_TRUE(oMap.GetHeld().IsEmpty());
  EXPECT_EQ(oMap.GetAnchor(), CKeysMap::kiNoAnchor);
}

TEST(KeysMapTest, ReleaseNearAnchorMarksZoneReleased) {
  CKeysMap oMap;
  CEventList oOn;
  oOn.On({40, 56, 70});
  oMap.TakeEvents(oOn.Head(), oOn.Tail(), 0);
  oMap.SetAnchor(40);
  struct {
    int iKey;
    bool bReleased;
  } const akCases[] = {{70, false}, {56, false}, {40, true}};
  // The rows share one map, so the release that marks the zone comes last.
  for (const auto& rk : akCases) {
    CEventList oOff;
    oOff.Off({rk.iKey});
    oMap.TakeEvents(oOff.Head(), oOff.Tail(), 0);
    EXPECT_EQ(oMap.IsZoneReleased(), rk.bReleased) << rk.iKey;
  }
}

TEST(KeysMapTest, WalkStopsAtTail) {
  CKeysMap oMap;
  CEventList oList;
  oList.On({48, 52});
  CLinkedEvent* poHead = oList.Head();
  // The tail is inclusive: 48 is taken, while 52 is linked behind it but left out.
  oMap.TakeEvents(poHead, poHead, 0);
  EXPECT_EQ(oMap.GetNotes().GetCount(), 1);
}
