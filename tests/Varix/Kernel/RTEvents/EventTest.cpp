/*
 * Pins down the two-word layout of an event and the rules of its setters, getters and data
 * buffers. Channel events lie wholly in the two words: code, track and two data bytes from the low
 * byte up in the first, a duration or an old key in the second. SysEx and longer meta data lie in
 * a counted pool buffer, which is opened, filled and closed before it may be read or copied, and
 * goes back when the last event sharing it is emptied. The death cases at the end break such
 * preconditions one at a time.
 */
#include "Varix/Kernel/RTEvents/Event.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Varix/Kernel/RTEvents/EvBuffer.h"

namespace {

TEST(EventTest, DefaultIsEmptyWordFifteen) {
  CEvent oEvent;
  EXPECT_TRUE(oEvent.IsEmpty());
  EXPECT_EQ(oEvent.GetDW1(), 15u);
}

TEST(EventTest, CodeToClassTable) {
  // Indexed by event code: 9 is meta, 10 is SysEx, 15 has no class and the rest are channel
  // messages.
  const EEventClass kaeExpected[16] = {EC_CHMSG, EC_CHMSG, EC_CHMSG, EC_CHMSG, EC_CHMSG, EC_CHMSG,
                                       EC_CHMSG, EC_CHMSG, EC_CHMSG, EC_META,  EC_SYSEX, EC_CHMSG,
                                       EC_CHMSG, EC_CHMSG, EC_CHMSG, EC_INVALID};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(CEvent::sm_kaeCodeToClass[i], kaeExpected[i]) << i;
  EXPECT_EQ(EC_SYSEX, 2);
  EXPECT_EQ(EC_INVALID, -1);
}

struct SLayoutCase {
  const char* pszName;
  // A plain function pointer, so the lambdas in the table must not capture anything.
  void (*pfnSet)(CEvent&);
  DWORD dwExpected1;
  DWORD dwExpected2;
};

TEST(EventTest, SettersLayTheWordsOut) {
  // Reading the note dur case: 0x643C0907 is velocity 100, key 60, track 9, code 7, and 0x40FFFFFF
  // is release velocity 64 above a 24-bit duration. The repitch word arrives with the old key 0x41
  // in its low byte; the setter moves that key to the second word and puts code 0x0B in its place.
  const SLayoutCase kaoCases[] = {
      {"chn word", [](CEvent& ro) { ro.SetChnMsg(0x647F0301u); }, 0x647F0301u, 0},
      {"chn bytes", [](CEvent& ro) { ro.SetChnMsg(EVSC_CTRL_CHANGE, 5, 7, 100); }, 0x64070503u, 0},
      {"prg change", [](CEvent& ro) { ro.SetChnMsg(EVSC_PRG_CHANGE, 2, 17); }, 0x00110204u, 0},
      {"note dur", [](CEvent& ro) { ro.SetNoteDur(100, 64, 60, 9, 0xFFFFFF); }, 0x643C0907u, 0x40FFFFFFu},
      {"sound dur", [](CEvent& ro) { ro.SetSoundDur(1, 0, 0x7F, 0x7F, 384); }, 0x017F7F0Eu, 384u},
      {"repitch", [](CEvent& ro) { ro.SetNoteRepitch(0x50400341u); }, 0x5040030Bu, 0x41u},
      {"null event", [](CEvent& ro) { ro.SetNullEvent(); }, 0x00017E09u, 0},
  };
  for (const SLayoutCase& rkoCase : kaoCases) {
    // Each case needs a fresh event, since the setters assert that the event is empty.
    CEvent oEvent;
    rkoCase.pfnSet(oEvent);
    EXPECT_EQ(oEvent.GetDW1(), rkoCase.dwExpected1) << rkoCase.pszName;
    EXPECT_EQ(oEvent.GetDW2(), rkoCase.dwExpected2) << rkoCase.pszName;
  }
}

TEST(EventTest, ChannelGettersAndModifiers) {
  CEvent oEvent;
  oEvent.SetChnMsg(EVSC_NOTEON, 3, 60, 100);
  EXPECT_EQ(oEvent.GetCode(), EVSC_NOTEON);
  EXPECT_EQ(oEvent.GetTrack(), 3);
  EXPECT_EQ(oEvent.GetData1(), 60);
  EXPECT_EQ(oEvent.GetData2(), 100);
  oEvent.ModifyCode(EVSC_NOTEOFF);
  oEvent.ModifyTrack(0x7F);
  oEvent.ModifyData1(0);
  oEvent.ModifyData2(0x7F);
  // Data 2 is 0x7F, data 1 is 0, track is 0x7F and code is 0: the alternating extremes would show
  // a modifier that spills into its neighbour byte.
  EXPECT_EQ(oEvent.GetChnMsg(), 0x7F007F00u);

  CEvent oCopy;
  oCopy.CopyChnMsgFrom(oEvent);
  EXPECT_EQ(oCopy.GetDW1(), oEvent.GetDW1());
}

// A copied repitch keeps the key it moves, or the receiver would release the wrong key.
TEST(EventTest, CopyOfARepitchKeepsItsKeyToRepitch) {
  CEvent oRepitch;
  oRepitch.SetNoteRepitch(0x5A370345u);  // velocity 90, new key 55, track 3, old key 69
  CEvent oCopy;
  oCopy.CopyChnMsgFrom(oRepitch);
  // Equal first words do not prove the copy, because the key to repitch lies in the second word.
  EXPECT_EQ(oRepitch.GetDW1(), oCopy.GetDW1());
  EXPECT_EQ(69, oCopy.GetKeyToRepitch());
}

TEST(EventTest, DurationAndRepitchFields) {
  CEvent oNote;
  oNote.SetNoteDur(100, 0x40, 60, 0, 500);
  oNote.ModifyDuration(0x00ABCDEF);
  EXPECT_EQ(oNote.GetDuration(), 0x00ABCDEFu);
  EXPECT_EQ(oNote.GetVelocityOff(), 0x40);
  oNote.ModifyVelocityOff(0x41);
  EXPECT_EQ(oNote.GetDuration(), 0x00ABCDEFu);
  EXPECT_EQ(oNote.GetVelocityOff(), 0x41);

  CEvent oRepitch;
  oRepitch.SetNoteRepitch(0x01020304u);
  EXPECT_EQ(oRepitch.GetKeyToRepitch(), 4);
  oRepitch.ModifyKeyToRepitch(0x7F);
  EXPECT_EQ(oRepitch.GetKeyToRepitch(), 0x7F);
  EXPECT_EQ(oRepitch.GetTrack(), 3);
}

// A note-on rewritten as a note keeps no stale pointer bits in its 32-bit fields.
TEST(EventTest, DurationGettersMaskToThirtyTwoBits) {
  CEvent oSysEx;
  oSysEx.SysExOpenCreate(4);
  oSysEx.SysExClose(0);
  CEvent oEvent;
  // Sharing the buffer puts a pointer into oEvent's second word. The close before it is needed
  // because an event with a locked buffer cannot be copied.
  oEvent = oSysEx;
  oEvent.MakeEmpty();  // m_dw2 still holds the pointer, as in a recycled record
  oEvent.SetChnMsg(EVSC_NOTEON, 0, 60, 100);
  // The duration getter asserts a code that carries a duration, so the code changes first.
  oEvent.ModifyCode(EVSC_NOTE);
  oEvent.ModifyDuration(0x123456);
  oEvent.ModifyVelocityOff(0x41);
  EXPECT_EQ(oEvent.GetDuration(), 0x123456u);
  EXPECT_EQ(oEvent.GetVelocityOff(), 0x41);
  EXPECT_EQ(oEvent.GetDW2(), 0x41123456u);
  oSysEx.MakeEmpty();
}

TEST(EventTest, MetaOfFourBytesStaysInPlaceFiveTakesBuffer) {
  const BYTE kabyData[5] = {1, 2, 3, 4, 5};
  CEvent oFour;
  BYTE* pbyFour = oFour.MetaEvOpenCreate(META_TEMPO, 4);
  std::memcpy(pbyFour, kabyData, 4);
  oFour.MetaEvClose();
  EXPECT_FALSE(oFour.HasBuffer());
  // Length 4, type 0x51, code 9. With five bytes, further down, the top bit is set as well and
  // marks data held in a buffer.
  EXPECT_EQ(oFour.GetDW1(), 0x00045109u);
  EXPECT_EQ(oFour.GetMetaEvType(), META_TEMPO);
  EXPECT_EQ(oFour.GetMetaEvLength(), 4);
  EXPECT_EQ(0, std::memcmp(oFour.GetMetaEvData(), kabyData, 4));

  const int iSmallFree = CEvBuffersPool::GetFreeCount(CEvBuffersPool::SMALL_BLOCK_ID);
  CEvent oFive;
  BYTE* pbyFive = oFive.MetaEvOpenCreate(META_SPECIFIC, 5);
  EXPECT_TRUE(oFive.IsLocked());
  std::memcpy(pbyFive, kabyData, 5);
  oFive.MetaEvClose();
  EXPECT_EQ(oFive.GetDW1(), 0x80057F09u);
  EXPECT_FALSE(oFive.IsLocked());
  EXPECT_EQ(0, std::memcmp(oFive.GetMetaEvData(), kabyData, 5));
  EXPECT_EQ(CEvBuffersPool::GetFreeCount(CEvBuffersPool::SMALL_BLOCK_ID), iSmallFree - 1);
  oFive.MakeEmpty();
  EXPECT_EQ(CEvBuffersPool::GetFreeCount(CEvBuffersPool::SMALL_BLOCK_ID), iSmallFree);
}

// Filled in place: returning by value would copy, and a copy is one more reference.
void MakeSysEx(CEvent& roEvent, std::initializer_list<BYTE> oBytes) {
  // An empty list is valid: it yields a closed event of length 0 that still has the buffer flag.
  BYTE* pbyData = roEvent.SysExOpenCreate(static_cast<int>(oBytes.size()));
  int i = 0;
  for (BYTE by : oBytes) pbyData[i++] = by;
  roEvent.SysExClose(i);
}

TEST(EventTest, SysExLayoutAndPackInfo) {
  struct SCase {
    std::initializer_list<BYTE> oBytes;
    ESysExPackType eExpected;
  };
  // The first and last byte decide: F0 in front starts a message, F7 at the end finishes it, and a
  // packet with neither, or with no bytes, is a continuation.
  const SCase kaoCases[] = {
      {{0xF0, 0x43, 0xF7}, EP_WHOLEMSG},
      {{0xF0, 0x43}, EP_STARTMSG},
      {{0x43, 0x10}, EP_CONTMSG},
      {{0x10, 0xF7}, EP_ENDMSG},
      {{}, EP_CONTMSG},
  };
  for (const SCase& rkoCase : kaoCases) {
    CEvent oEvent;
    MakeSysEx(oEvent, rkoCase.oBytes);
    EXPECT_EQ(oEvent.GetDW1(), 0x8000000Au | static_cast<DWORD>(rkoCase.oBytes.size()) << 16);
    EXPECT_EQ(oEvent.GetSysExLength(), static_cast<int>(rkoCase.oBytes.size()));
    EXPECT_EQ(oEvent.GetSysExPackInfo(), rkoCase.eExpected);
    oEvent.MakeEmpty();
  }
}

TEST(EventTest, ReopenedSysExKeepsItsNewLengthOnly) {
  CEvent oEvent;
  MakeSysEx(oEvent, {0xF0, 1, 2, 0xF7});
  BYTE* pbyData = oEvent.SysExOpenWrite();
  // Writing F7 at index 2 and closing at 3 cuts F0 01 02 F7 down to F0 01 F7, still a whole
  // message.
  pbyData[2] = 0xF7;
  oEvent.SysExClose(3);
  EXPECT_EQ(oEvent.GetSysExLength(), 3);
  EXPECT_EQ(oEvent.GetSysExPackInfo(), EP_WHOLEMSG);
  oEvent.MakeEmpty();
}

TEST(EventTest, CopiesShareOneBufferByCount) {
  const int iSmallFree = CEvBuffersPool::GetFreeCount(CEvBuffersPool::SMALL_BLOCK_ID);
  CEvent oFirst;
  MakeSysEx(oFirst, {0xF0, 0x7E, 0xF7});
  CEvent oSecond;
  oSecond = oFirst;
  CEvent oThird;
  oThird = oSecond;
  EXPECT_EQ(oThird.GetSysExData(), oFirst.GetSysExData());
  EXPECT_EQ(CEvBuffersPool::GetRefCount(oFirst.GetBuffer()), 3);
  oFirst.MakeEmpty();
  oSecond.MakeEmpty();
  // One reference is left, so the buffer is still out; emptying oThird is what frees it.
  EXPECT_EQ(CEvBuffersPool::GetFreeCount(CEvBuffersPool::SMALL_BLOCK_ID), iSmallFree - 1);
  oThird.MakeEmpty();
  EXPECT_EQ(CEvBuffersPool::GetFreeCount(CEvBuffersPool::SMALL_BLOCK_ID), iSmallFree);
}

struct SDeathCase {
  const char* pszName;
  void (*pfnBreak)();
  // A regular expression matched against the assertion text, so literal parentheses and bars are
  // escaped.
  const char* pszExpression;
};

TEST(EventDeathTest, BrokenPreconditionsAssert) {
  // Several cases sit one step past a limit. Duration 0x01000000 is one above what 24 bits hold,
  // and SysEx length 0x8000, stored from bit 16 up, would run into the top bit, which is the
  // buffer flag. The word 0x00800001 has the top bit of data 1 set, though data bytes have seven
  // bits.
  const SDeathCase kaoCases[] = {
      {"set on non-empty", [] { CEvent o; o.SetNullEvent(); o.SetNullEvent(); }, "IsEmpty\\(\\)"},
      {"top bit in word", [] { CEvent o; o.SetChnMsg(0x00800001u); }, "0x80808080u"},
      {"meta code in chn word", [] { CEvent o; o.SetChnMsg(0x00000009u); }, "IsChnMsgCode"},
      {"data2 not 7-bit", [] { CEvent o; o.SetChnMsg(EVSC_NOTEON, 0, 1, 0x80); }, "byData2 < 0x80"},
      {"3-arg for note on", [] { CEvent o; o.SetChnMsg(EVSC_NOTEON, 0, 1); }, "EVSC_PRG_CHANGE"},
      {"velocity on 0", [] { CEvent o; o.SetNoteDur(0, 0, 60, 0, 1); }, "byVelON >= 1"},
      {"duration too long", [] { CEvent o; o.SetNoteDur(1, 0, 60, 0, 0x01000000u); }, "dwDuration < kdwMaxDuration"},
      {"repitch velocity 0", [] { CEvent o; o.SetNoteRepitch(0x00400341u); }, "0xFF000000u\\) != 0"},
      {"getter on sysex", [] { CEvent o; o.SysExOpenCreate(1); o.GetCode(); }, "flagBuffer\\) == 0"},
      {"getter on empty", [] { CEvent o; o.GetTrack(); }, "dwCode < EVSC_INVALID"},
      {"modify to sysex", [] { CEvent o; o.SetChnMsg(EVSC_NOTEON, 0, 1, 1); o.ModifyCode(EVSC_SYSEX); }, "IsChnMsgCode"},
      {"duration of note on", [] { CEvent o; o.SetChnMsg(EVSC_NOTEON, 0, 1, 1); o.GetDuration(); }, "EVSC_NOTE \\|\\| "},
      {"read locked sysex", [] { CEvent o; o.SysExOpenCreate(1); o.GetSysExData(); }, "!CEvBuffersPool::IsLocked"},
      {"copy locked", [] { CEvent o; o.SysExOpenCreate(1); CEvent oCopy; oCopy = o; }, "!CEvBuffersPool::IsLocked"},
      {"close past capacity", [] { CEvent o; o.SysExOpenCreate(16); o.SysExClose(17); }, "GetBufferSize"},
      {"sysex too long", [] { CEvent o; o.SysExOpenCreate(0x8000); }, "iBufferLength < 0x8000"},
      {"meta type too high", [] { CEvent o; o.MetaEvOpenCreate(static_cast<EMetaEventType>(0x80), 0); }, "eType <= META_SPECIFIC"},
      {"reopen locked", [] { CEvent o; o.SysExOpenCreate(1); o.SysExOpenWrite(); }, "!CEvBuffersPool::IsLocked"},
  };
  for (const SDeathCase& rkoCase : kaoCases) {
    EXPECT_DEATH(rkoCase.pfnBreak(), rkoCase.pszExpression) << rkoCase.pszName;
  }
}

}  // namespace
