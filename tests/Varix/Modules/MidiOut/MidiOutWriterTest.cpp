/*
 * Drives a MIDI output writer against an in-memory transmit ring and compares the exact bytes that
 * come out. Events enter through the fixture's helpers, the writer encodes them into the driver,
 * and Drain empties the ring for comparison. Duplicate routes, the open SysEx stream and the
 * ring's fill level persist between calls within a case, so the order of the writes matters.
 * Several cases prefill the 4096-byte ring to control how much room is left.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Varix/Kernel/Drivers/MIDIBufferTXDriver.h"
#include "Varix/Modules/MidiOut/MidiOutWriter.h"
#include "support/DiagnosticCapture.h"

namespace {

struct CWriterFixture : testing::Test {
  CWriterFixture() { oWriter.SetDriver(&oDriver); }
  // Reading consumes the bytes, so a second Drain shows only what was written after the first.
  std::vector<int> Drain() {
    std::vector<int> v;
    while (oDriver.GetCount() > 0) v.push_back(oDriver.Get());
    return v;
  }
  bool WriteOne(const CLinkedEvent& ro) { return oWriter.WriteChannelEvents(&ro, oFilter); }
  // The bytes decide the kind of part: a leading 0xF0 marks a first part, a trailing 0xF7 a last
  // one, both a full message and neither a continuation.
  void WriteSysEx(std::vector<BYTE> vData, int nSender, bool bAccepted) {
    CEvent oEvent;
    BYTE* pby = oEvent.SysExOpenCreate(int(vData.size()));
    std::copy(vData.begin(), vData.end(), pby);
    oEvent.SysExClose(int(vData.size()));
    EXPECT_EQ(bAccepted, oWriter.WriteSysEx(oEvent, nSender));
  }

  CMIDIBufferTXDriver oDriver;
  CMidiOutWriter oWriter;
  CMidiEventFilter oFilter;
};

// Hands out eight static slots in rotation, so a returned reference is overwritten by the eighth
// call after it. MakeEmpty clears the slot's earlier use first.
CLinkedEvent& Ev(BYTE byCode, BYTE byTrack, BYTE by1, BYTE by2) {
  static CLinkedEvent s_aEvents[8];
  static int s_i = 0;
  CLinkedEvent& ro = s_aEvents[s_i++ & 7];
  ro.MakeEmpty();
  ro.SetChnMsg(byCode, byTrack, by1, by2);
  return ro;
}

}  // namespace

struct SEncodeCase {
  BYTE m_byCode, m_byTrack, m_by1, m_by2;
  std::vector<int> m_vBytes;
};

TEST_F(CWriterFixture, EachCodeIsWrittenWithItsOwnStatusByte) {
  // The track number becomes the low nibble of the status byte: note-on for track 9 gives 0x90 | 9
  // = 0x99. Program change and channel pressure carry one data byte, so their second value is not
  // sent. Mode messages and control changes share status 0xB0.
  const SEncodeCase aCases[] = {
      {EVSC_NOTEON, 9, 36, 100, {0x99, 36, 100}},  {EVSC_NOTEOFF, 0, 60, 64, {0x80, 60, 64}},
      {EVSC_PRG_CHANGE, 5, 12, 0, {0xC5, 12}},     {EVSC_CHN_PRESSURE, 2, 90, 0, {0xD2, 90}},
      {EVSC_PITCH_B_CHANGE, 1, 0, 64, {0xE1, 0, 64}}, {EVSC_MODE_MSG, 3, 123, 0, {0xB3, 123, 0}},
      {EVSC_CTRL_CHANGE, 15, 7, 100, {0xBF, 7, 100}},
  };
  for (const SEncodeCase& ro : aCases) {
    EXPECT_TRUE(WriteOne(Ev(ro.m_byCode, ro.m_byTrack, ro.m_by1, ro.m_by2)));
    EXPECT_EQ(ro.m_vBytes, Drain()) << int(ro.m_byCode);
  }
}

TEST_F(CWriterFixture, DuplicatesGoFirstAndRepitchCarriesTheChannelInAllFourStatusBytes) {
  EXPECT_EQ(1, oWriter.DuplicateEvents(9, 3, 1));
  WriteOne(Ev(EVSC_NOTEON, 9, 36, 100));
  EXPECT_EQ((std::vector<int>{0x93, 36, 100, 0x99, 36, 100}), Drain());
  CLinkedEvent oRepitch;
  // The packed word holds, from the top byte down, velocity 100, new note 62, channel 9 and old
  // note 60. It goes out as controller 85 set to 1, note-off 60, note-on 62 and controller 85 set
  // to 0, first on duplicate channel 3 and then on channel 9.
  oRepitch.SetNoteRepitch(DWORD(100) << 24 | DWORD(62) << 16 | DWORD(9) << 8 | 60);
  WriteOne(oRepitch);
  const std::vector<int> vExpected = {0xB3, 85, 1, 0x83, 60, 64, 0x93, 62, 100, 0xB3, 85, 0,
                                      0xB9, 85, 1, 0x89, 60, 64, 0x99, 62, 100, 0xB9, 85, 0};
  EXPECT_EQ(vExpected, Drain());
  // Moving changes the source, not the target: the route 9 to 3 becomes 4 to 3.
  EXPECT_EQ(1, oWriter.MoveDuplicate(9, 4));
  EXPECT_EQ(0, oWriter.GetDuplicate(9, 3));
  EXPECT_EQ(1, oWriter.GetDuplicate(4, 3));
}

TEST_F(CWriterFixture, OutOfRangeDuplicateIndexesAreRefusedWithoutChange) {
  EXPECT_EQ(0, oWriter.DuplicateEvents(16, 3, 1));
  EXPECT_EQ(0, oWriter.DuplicateEvents(3, 200, 1));
  EXPECT_EQ(0, oWriter.MoveDuplicate(0, 16));
  // A first index of 255 is accepted here, whereas 16 is refused.
  EXPECT_EQ(1, oWriter.DuplicateEvents(255, 0, 0));
  EXPECT_EQ(-1, oWriter.GetDuplicate(5, 5));
  // Duplicating a channel onto itself is an assertion failure rather than a refusal; the death
  // check runs it in a child process, so this one goes on.
  EXPECT_DEATH(oWriter.DuplicateEvents(4, 4, 1), "i != j");
}

TEST_F(CWriterFixture, SoundEventsWaitForTheirFilterBitsAndThenGoOutAsNotes) {
  oFilter.SetCodeBit(EVSC_SOUNDOFF);
  oFilter.SetCodeBit(EVSC_SOUNDON);
  EXPECT_FALSE(WriteOne(Ev(EVSC_SOUNDON, 2, 40, 90)));
  EXPECT_TRUE(Drain().empty());
  // With the filter bit set the event was refused and wrote nothing; after this call the same
  // event passes and leaves as an ordinary note-on, 0x90 | 2.
  oFilter.ApplyFilter(EVSC_SOUNDON, 0, 0);
  WriteOne(Ev(EVSC_SOUNDON, 2, 40, 90));
  EXPECT_EQ((std::vector<int>{0x92, 40, 90}), Drain());
}

// A message that does not fit is left out whole; the ring never holds a cut message.
TEST_F(CWriterFixture, AMessageThatDoesNotFitIsLeftOutWhole) {
  oWriter.DuplicateEvents(9, 3, 1);
  // Leaves 4 bytes free: the 3-byte duplicate brings the ring to 4095, and the one byte left
  // cannot take the original.
  std::vector<BYTE> vFill(4096 - 4, 0x40);
  oDriver.Write(vFill.data(), int(vFill.size()));
  WriteOne(Ev(EVSC_NOTEON, 9, 36, 100));  // the duplicate fits, the original does not
  const std::vector<int> vAll = Drain();
  ASSERT_EQ(4095u, vAll.size());
  EXPECT_EQ((std::vector<int>{0x93, 36, 100}), std::vector<int>(vAll.end() - 3, vAll.end()));
}

// A list of many events, several writes long, gives the driver what writing each event as a
// list of its own would, as room runs out part-way: each message whole or left out.
TEST_F(CWriterFixture, AListWritesWhatItsEventsOneByOneWould) {
  oWriter.DuplicateEvents(2, 7, 1);
  static CLinkedEvent s_aoList[600];
  for (int i = 0; i < 600; ++i) {
    CLinkedEvent& ro = s_aoList[i];
    ro.MakeEmpty();
    // Mixes 2-byte, 3-byte and 12-byte output so that room runs out at different points. The first
    // test wins: i = 38 meets both conditions and becomes a program change.
    if (i % 7 == 3)
      ro.SetChnMsg(EVSC_PRG_CHANGE, BYTE(i % 16), BYTE(i & 0x7F));
    else if (i % 11 == 5)
      ro.SetNoteRepitch(DWORD(0x40 | (i % 16) << 8 | (i & 0x7F) << 16 | 0x50u << 24));
    else
      ro.SetChnMsg(EVSC_NOTEON, BYTE(i % 16), BYTE(i & 0x7F), 100);
    ro.SetNext(i + 1 < 600 ? &s_aoList[i + 1] : nullptr);
  }
  for (int nRoom : {4096, 2000, 777, 30, 0}) {
    CMIDIBufferTXDriver oOneByOne;
    CMidiOutWriter oSingle;
    oSingle.SetDriver(&oOneByOne);
    // The second writer needs the same route as the fixture's, or the two outputs would differ.
    oSingle.DuplicateEvents(2, 7, 1);
    std::vector<BYTE> vFill(size_t(4096 - nRoom), 0x40);
    oDriver.ResetSync();
    oDriver.Write(vFill.data(), int(vFill.size()));
    oOneByOne.Write(vFill.data(), int(vFill.size()));
    // Holds even with no room at all, so the result does not tell whether messages were left out.
    EXPECT_TRUE(oWriter.WriteChannelEvents(&s_aoList[0], oFilter));
    for (int i = 0; i < 600; ++i) {
      CLinkedEvent* poNext = s_aoList[i].Next();
      // Cutting the link makes the event a list of its own; it is restored afterwards because the
      // next round writes the whole list again.
      s_aoList[i].SetNext(nullptr);
      oSingle.WriteChannelEvents(&s_aoList[i], oFilter);
      s_aoList[i].SetNext(poNext);
    }
    std::vector<int> vExpected;
    while (oOneByOne.GetCount() > 0) vExpected.push_back(oOneByOne.Get());
    EXPECT_EQ(vExpected, Drain()) << nRoom;
  }
}

TEST_F(CWriterFixture, SysExStreamsBelongToTheirOwnerUntilTheLastPart) {
  test::CaptureDiagnostics();
  WriteSysEx({0xF0, 0x41, 0x10}, 1, true);
  WriteSysEx({0xF0, 0x7E, 0xF7}, 2, false);
  EXPECT_FALSE(WriteOne(Ev(EVSC_NOTEON, 0, 60, 100)));
  WriteSysEx({0x11}, 2, false);
  WriteSysEx({0xF0, 0x01}, 2, false);
  WriteSysEx({0x12}, 1, true);
  WriteSysEx({0x13, 0xF7}, 2, false);
  WriteSysEx({0x13, 0xF7}, 1, true);
  WriteSysEx({0xF0, 0x7E, 0xF7}, 2, true);
  const std::string sOut = test::CapturedDiagnostics();
  // One line for each refused call, in call order: the full message from sender 2, the note-on,
  // then sender 2's continuation, first part and last part.
  EXPECT_EQ(
      "CMidiOutRouter: full SysEx message interleaved in running stream not allowed!\n"
      "CMidiOutRouter: Channel messages interleaved in sysex transmission are not allowed!\n"
      "CMidiOutRouter: mismatched continuation of SysEx running stream!\n"
      "CMidiOutRouter: begin of SysEx stream while another stream is running!\n"
      "CMidiOutRouter: mismatched end of SysEx running stream!\n",
      sOut);
  EXPECT_EQ((std::vector<int>{0xF0, 0x41, 0x10, 0x12, 0x13, 0xF7, 0xF0, 0x7E, 0xF7}), Drain());
}

// An owner that never sent its last part ends its own stale stream with its next first part.
TEST_F(CWriterFixture, AStaleStreamIsEndedByItsOwnersNextFirstPart) {
  WriteSysEx({0xF0, 0x41}, 1, true);
  WriteSysEx({0xF0, 0x42}, 1, true);
  WriteSysEx({0x43, 0xF7}, 1, true);
  EXPECT_EQ(CMidiOutWriter::kiNoOwner, oWriter.GetSysExOwner());
}

// A first part that does not fit opens no stream, so its later parts are not sent without
// their start; a part without a sender is refused.
TEST_F(CWriterFixture, AFirstPartThatDoesNotFitOpensNoStream) {
  std::vector<BYTE> vFill(4094, 0x40);
  ASSERT_EQ(4094, oDriver.Write(vFill.data(), int(vFill.size())));
  test::CaptureDiagnostics();
  // Two bytes are free and the part needs three. After the drain there is room, yet the last part
  // is still refused because no stream was opened.
  WriteSysEx({0xF0, 0x41, 0x10}, 1, false);
  EXPECT_EQ(CMidiOutWriter::kiNoOwner, oWriter.GetSysExOwner());
  Drain();
  WriteSysEx({0x11, 0xF7}, 1, false);
  WriteSysEx({0xF0, 0x41, 0xF7}, CMidiOutWriter::kiNoOwner, false);
  EXPECT_EQ(
      "CMidiOutRouter: mismatched end of SysEx running stream!\n"
      "CMidiOutRouter: SysEx without a sender not allowed!\n",
      test::CapturedDiagnostics());
  EXPECT_TRUE(Drain().empty());
}

TEST_F(CWriterFixture, PanicResetWritesWhatFitsInWholeRuns) {
  EXPECT_EQ(1, oWriter.PanicReset());
  const std::vector<int> v = Drain();
  // 12 channels of 257 + 75 bytes fit in 4096 (3984), then the note-offs of channel 12 do not
  // (257 > 112) but its 75 controller bytes do.
  ASSERT_EQ(3984u + 75u, v.size());
  // Note-offs use running status: one status byte and 128 pairs of note and velocity 64 make 257
  // bytes. The controller run starts right after them, at offset 257.
  EXPECT_EQ((std::vector<int>{0x80, 0, 64, 1, 64}), std::vector<int>(v.begin(), v.begin() + 5));
  EXPECT_EQ((std::vector<int>{0xB0, 123, 0, 120, 0}), std::vector<int>(v.begin() + 257, v.begin() + 262));
  // Offset 3984 is 12 × 332, where channel 12's controller run starts with 0xB0 | 12, its
  // note-offs having been left out.
  EXPECT_EQ(0xBC, v[3984]);
  CMidiOutWriter oNoDriver;
  EXPECT_EQ(0, oNoDriver.PanicReset());
}
