// api::midi part functions and the selection messages.
#include <cstring>

#include "app/hub/SoundNumbering.h"
#include "app/synth/SynthApi.h"
#include "tests/app/midi/HubKit.h"
#include "tonegen/SoundData.h"

namespace {

using namespace api::midi;
using Lines = std::vector<std::string>;

// Plays a key from the keyboard source. In the tests below key 48 sounds on channel 3 and key 72
// on channels 0, 1 and 2, so one call can give one note or three.
void On(hubkit::Rig& r, int key, int vel = 0x64) { r.key(0x90, uint8_t(key), uint8_t(vel)); }
void Off(hubkit::Rig& r, int key) { r.key(0x80, uint8_t(key), 0x40); }

// setTranspose answers the split point as it now applies, 60 + 3 = 63, while getSplitPoint goes on
// giving the stored 60.
TEST(PartFunctions, TransposeMovesTheEffectiveSplitPointOnly) {
  hubkit::Rig r;
  setSplitPoint(60);
  EXPECT_EQ(setTranspose(3), 63);
  EXPECT_EQ(getSplitPoint(), 60);
  EXPECT_EQ(getTranspose(), 3);
}

// Upper2 plays on channel 1, hence the status byte 81. Keys 72, 74 and 76 read 48, 4A and 4C in
// the expected hex.
TEST(PartFunctions, MutingASoundingPartSendsAllSoundOffAndItsNoteOffs) {
  hubkit::Rig r;
  On(r, 72);
  On(r, 74);
  On(r, 76);
  // The three outputs are emptied of the note-ons here, so the checks below see just what the
  // muting sends.
  r.toneGenerator();
  r.midiOut();
  r.rec.take();
  setTrackMute(Upper2, 1);
  EXPECT_EQ(r.toneGenerator(), (Lines{"allSoundOff 1", "off 1 48", "off 1 4A", "off 1 4C"}));
  // MIDI out and the recorder get no all-sound-off, just one note-off for each sounding note.
  // Without these a connected device or a recording would keep the notes hanging.
  EXPECT_EQ(r.midiOut(), "81 48 40 81 4A 40 81 4C 40");
  EXPECT_EQ(r.rec.take(), (Lines{"rec 81 48 40", "rec 81 4A 40", "rec 81 4C 40"}));
  EXPECT_EQ(getTrackMute(Upper2), 1);
  EXPECT_EQ(app::hub::hubState().rt[RtUpper2].notes.count(), 0);
  Off(r, 72);  // Upper2 has nothing left to stop
  EXPECT_EQ(r.toneGenerator(), (Lines{"off 0 48", "off 2 48"}));
}

// A sounding note is stopped at the pitch it started with, not at one worked out anew on release.
// Key 48 started as 30 hex before the octave change and stops as 30; key 50 (32 hex) starts twelve
// lower, at 26, and stops there.
TEST(PartFunctions, AnOctaveDownOnLowerMovesNewNotesAndSoundingNotesStopAtTheirPitch) {
  hubkit::Rig r;
  On(r, 48);
  setTrackOctave(Lower, -1);
  EXPECT_EQ(getTrackOctave(Lower), -1);
  On(r, 50);
  Off(r, 48);
  Off(r, 50);
  EXPECT_EQ(r.toneGenerator(), (Lines{"on 3 30 64", "on 3 26 64", "off 3 30", "off 3 26"}));
}

TEST(PartFunctions, SongModeTwiceOnAndTwiceOff) {
  hubkit::Rig r;
  On(r, 48);  // held in the lower zone: released through the keyboard routing
  r.toneGenerator();
  r.midiOut();
  r.engineInput();
  r.rec.take();
  // Both values differ from those the song mode must set, so the checks after the switch prove
  // that it wrote them.
  for (int j : {0, 15}) {  // a style's set-up: a mono override, the part off the main bus
    r.tg.tg->partPolyMode[j] = 2;
    r.tg.tg->partToMainBus[j] = 0;
  }
  setRtTrackNumToSmfMode();
  for (int j : {0, 15}) {  // the song's parts play as their programs say, on the main bus
    EXPECT_EQ(255, r.tg.tg->partPolyMode[j]);
    EXPECT_EQ(1, r.tg.tg->partToMainBus[j]);
  }
  // The engine sees an ordinary key release for the held key 48. Without it the engine would go on
  // counting the key as down after the keyboard parts have moved to other channels.
  EXPECT_EQ(r.engineInput(), "80 30 40");
  // The held note is released on its old channel 3 first, then channels 0 to 3 are silenced.
  EXPECT_EQ(r.toneGenerator(), (Lines{"off 3 30", "allSoundOff 0", "allSoundOff 1", "allSoundOff 2", "allSoundOff 3"}));
  // A second call in song mode has nothing left to do and must not silence the parts again.
  setRtTrackNumToSmfMode();
  EXPECT_EQ(r.toneGenerator(), Lines{});
  EXPECT_EQ(getTrackNumber(Upper1), 16);
  EXPECT_EQ(getTrackNumber(Lower), 19);
  // Empties the FIFO, so that the empty string expected below speaks for the two keys that follow.
  r.midiOut();
  On(r, 72);
  On(r, 48);
  // The zones are unchanged, with each channel moved up by 16: Upper1 from 0 to 16, Lower from 3
  // to 19. These channels do not fit the four channel bits of a MIDI status byte, and MIDI out
  // stays silent.
  EXPECT_EQ(r.toneGenerator(), (Lines{"on 16 48 64", "on 17 48 64", "on 18 48 64", "on 19 30 64"}));
  EXPECT_EQ(r.midiOut(), "");
  setRtTrackNumToDefault();
  setRtTrackNumToDefault();
  EXPECT_EQ(getTrackNumber(Upper1), 0);
  EXPECT_EQ(getTrackNumber(Lower), 3);
  r.toneGenerator();
  On(r, 72);
  EXPECT_EQ(r.toneGenerator(), (Lines{"on 0 48 64", "on 1 48 64", "on 2 48 64"}));
}

// Each setting gets a key of its own (30, 32 and 34 hex), so each line of the result shows which
// setting made its velocity.
TEST(PartFunctions, TouchSettingsFixTheVelocityOrSetTheKeyScannersCurve) {
  hubkit::Rig r;
  r.rec.touch = 5;
  setVelocityCurve();
  On(r, 48, 100);
  r.rec.touch = 200;  // limited to 127
  setVelocityCurve();
  On(r, 50, 100);
  r.rec.touch = 0;
  setVelocityCurve();
  On(r, 52, 100);
  EXPECT_EQ(r.toneGenerator(), (Lines{"on 3 30 03", "on 3 32 7F", "on 3 34 64"}));
  // The three settings leave one key scanner message in all. The prefix filter drops the
  // recorder's lines for the notes themselves.
  EXPECT_EQ(r.rec.takeStartingWith("key"), Lines{"keyScanner C0 06"});
}

// Values are limited to 0..127 before they are sent: 300 becomes 7F and -5 becomes 00. A part
// number past the end becomes the last part, so 99 reaches channel 15.
TEST(PartFunctions, VolumeAndSendsAreLimitedAndSongChannelsStayInTheToneGenerator) {
  hubkit::Rig r;
  setTrackVolume(Upper1, 300);
  setReverbSend(Bass, -5);
  setChorusSend(Acc5, 64);
  setTrackVolume(99, 10);  // Acc5
  EXPECT_EQ(r.toneGenerator(), (Lines{"cc 0 07 7F", "cc 8 5B 00", "cc 15 5D 40", "cc 15 07 0A"}));
  EXPECT_EQ(r.midiOut(), "B0 07 7F B8 5B 00 BF 5D 40 BF 07 0A");
  EXPECT_EQ(getReverbSend(Bass), 0);
  EXPECT_EQ(getChorusSend(Acc5), 64);
  setRtTrackNumToSmfMode();
  r.toneGenerator();
  r.rec.take();
  // Upper1 is now on channel 16, so 90 (5A) reaches the tone generator but neither MIDI out nor
  // the recorder.
  setTrackVolume(Upper1, 90);
  EXPECT_EQ(r.toneGenerator(), Lines{"cc 16 07 5A"});
  EXPECT_EQ(r.midiOut(), "");
  EXPECT_EQ(r.rec.take(), Lines{});
}

// The families cover different channels: all note off takes 0 to 19, the keyboard set 0 to 3 and
// their song mode channels 16 to 19, the style parts 8 to 15, and the expression reset 0 to 3.
// None of it goes to MIDI out.
TEST(PartFunctions, TheResetFamiliesOnTheirChannels) {
  hubkit::Rig r;
  sendAllNoteOff();
  Lines v;
  for (int c = 0; c < 20; ++c) v.push_back("allSoundOff " + std::to_string(c));
  EXPECT_EQ(r.toneGenerator(), v);
  sendResetAllControllersForKeyboardSetTrack();
  EXPECT_EQ(r.toneGenerator(), (Lines{"reset 0", "reset 1", "reset 2", "reset 3", "reset 16", "reset 17", "reset 18", "reset 19"}));
  sendResetAllControllersForStylePart();
  EXPECT_EQ(r.toneGenerator(), (Lines{"reset 8", "reset 9", "reset 10", "reset 11", "reset 12", "reset 13", "reset 14", "reset 15"}));
  rtPartExpressionReset();
  EXPECT_EQ(r.toneGenerator(), (Lines{"cc 0 0B 7F", "cc 1 0B 7F", "cc 2 0B 7F", "cc 3 0B 7F"}));
  EXPECT_EQ(r.midiOut(), "");
  EXPECT_EQ(r.rec.take(), (Lines{"refreshEffectVariationDisplay"}));
}

// Directly and as the tone generator's test command 60: the keyboard parts sound off, the
// style parts play on, and the held keys are forgotten.
TEST(PartFunctions, AllSoundOffOfTheKeyboardPartsForgetsTheHeldKeys) {
  for (const bool bTestCommand : {false, true}) {
    SCOPED_TRACE(bTestCommand ? "test command 60" : "rtPartAllSoundOff");
    hubkit::Rig r;
    On(r, 48);
    On(r, 72);
    r.toneGenerator();
    if (bTestCommand) {
      EXPECT_EQ(api::synth::procTgTest(60), 60);
    } else {
      rtPartAllSoundOff();
    }
    EXPECT_EQ(r.toneGenerator(), (Lines{"allSoundOff 0", "off 0 48", "allSoundOff 1", "off 1 48", "allSoundOff 2", "off 2 48",
                                        "allSoundOff 3", "off 3 30"}));
    Off(r, 48);
    Off(r, 72);
    // The real releases come after the notes were already stopped. A list that still held them
    // would send a second note-off here.
    EXPECT_EQ(r.toneGenerator(), Lines{});
  }
}

// The limits differ by function: the sound numbers reach up to index 19, so 25 lands on 19, while
// getTrackNumber stops at part 15.
TEST(PartFunctions, OutOfRangeArgumentsAreLimited) {
  hubkit::Rig r;
  setTrackMute(-4, 1);  // Upper1
  EXPECT_EQ(getTrackMute(Upper1), 1);
  setSmfTrackMute(40, 1);  // track 16
  EXPECT_EQ(getSmfTrackMute(15), 1);
  setTrackSoundNum(25, 7);
  EXPECT_EQ(getTrackSoundNum(19), 7);
  EXPECT_EQ(getTrackNumber(1000), 15);
}

// Copies the word in the host's byte order, and works at offsets that are not multiples of four,
// such as 113 + 37.
void PutWord(uint8_t* pby, uint32_t u) { std::memcpy(pby, &u, 4); }

TEST(PartFunctions, APxsSetsTheKeyboardPartsAndStyleTrackParamsMuteAndReleaseStyleParts) {
  hubkit::Rig r;
  // The keyboard parts' records start at byte 113 and are 37 bytes each. In a record, bit 26 of
  // the word at 0 mutes, bytes 4 and 5 are the velocity range, and the word at 32 holds the
  // controller switches.
  std::vector<uint8_t> vPxs(113 + 4 * 37, 0);
  for (int i = 0; i < 4; ++i) {
    uint8_t* pby = &vPxs[113 + size_t(i) * 37];
    pby[4] = 1, pby[5] = 127;
    PutWord(pby + 32, 1u << 24 | 1u << 25 | 1u << 22);  // bends, modulation, damper; expression on
  }
  uint8_t* pbyUpper2 = &vPxs[113 + 2 * 37];  // RtLower, RtUpper1, RtUpper2, RtUpper3
  PutWord(pbyUpper2, 1u << 26);
  pbyUpper2[4] = 10, pbyUpper2[5] = 90;
  // Bit 23 works the other way round from its neighbours: set, it turns expression off. With bits
  // 24 and 22 clear, modulation alone stays enabled, as the list 0, 1, 0, 0 below expects.
  PutWord(pbyUpper2 + 32, 1u << 25 | 1u << 23);
  vPxs[12] = 1;
  setRtTrackParam(vPxs.data());
  const app::hub::SRtPart& rk = app::hub::hubState().rt[RtUpper2];
  EXPECT_EQ((std::vector<int>{rk.mute, rk.velocityLow, rk.velocityHigh, rk.pitchBendEnable, rk.modulationEnable,
                              rk.damperEnable, rk.expressionEnable}),
            (std::vector<int>{1, 10, 90, 0, 1, 0, 0}));
  EXPECT_EQ(app::hub::hubState().rt[RtUpper1].ensemblePart, 1);
  EXPECT_EQ(app::hub::hubState().rt[RtUpper1].mute, 0);

  // Starts a bass note on channel 8, so that the muting below has something to stop.
  r.generated(Source_Arranger, {0x98, 0x24, 0x64});
  r.toneGenerator();
  r.midiOut();
  r.rec.take();
  // The style tracks have no header, so record 2 starts at byte 74. The record order is not the
  // channel order: this record belongs to Bass on channel 8.
  std::vector<uint8_t> vTracks(8 * 37, 0);
  PutWord(&vTracks[2 * 37], 1u << 26);  // StyleBass
  setStyleTrackParam(vTracks.data());
  EXPECT_EQ(getTrackMute(Bass), 1);
  EXPECT_EQ(getTrackMute(Drum), 0);
  EXPECT_EQ(r.toneGenerator(), (Lines{"allSoundOff 8", "off 8 24"}));
  EXPECT_EQ(r.midiOut(), "88 24 40");
  EXPECT_EQ(r.rec.take(), Lines{"rec 88 24 40"});
}

TEST(SelectionMessages, StyleKeyboardSetAndMusicStyleInTheirNumbering) {
  hubkit::Rig r;
  // Sets the range for the style messages: 37 is sent, while 40 and -1 lie outside it and send
  // nothing.
  app::hub::hubState().stylePerformanceCount = 40;
  sendStyleChangeToMidiOut(37);
  // Styles count 16 to a bank: 37 = 2 * 16 + 5 gives LSB 02 and program 05.
  EXPECT_EQ(r.midiOut(), "B0 00 20 B0 20 02 C0 05");
  sendStyleChangeToMidiOut(40);
  sendStyleChangeToMidiOut(-1);
  EXPECT_EQ(r.midiOut(), "");
  sendKeyboardSetChangeToMidiOut(23);
  // Keyboard sets split by tens here: 23 gives LSB 02 and program 03.
  EXPECT_EQ(r.midiOut(), "B0 00 21 B0 20 02 C0 03");
  sendMusicStyleChangeToMidiOut(63);
  // Music styles also count 16 to a bank, but from LSB 25: 63 = 3 * 16 + 15 gives 25 + 3 = 28 (1C)
  // and program 0F.
  EXPECT_EQ(r.midiOut(), "B0 00 20 B0 20 1C C0 0F");
  sendMusicStyleChangeToMidiOut(64);  // past the music styles
  sendMusicStyleChangeToMidiOut(2000);  // would put a status byte into the LSB
  EXPECT_EQ(r.midiOut(), "");
  sendKeyboardSetPXSToToMidiOut();
  EXPECT_EQ(r.midiOut(), "B0 00 21 B0 20 7F C0 00");
  // Four messages went out, each as bank MSB, bank LSB and program change. The refused ones leave
  // no line.
  EXPECT_EQ(r.rec.take().size(), 12u);  // each message to the recorder too
  EXPECT_EQ(r.toneGenerator(), Lines{});
  BankProgramNumber t{};
  getMidiBankAndPcFromMusicStylePerfIndex(5, &t);
  EXPECT_EQ((Lines{std::to_string(t.bankSelectMsb), std::to_string(t.bankSelectLsb), std::to_string(t.programChange)}),
            (Lines{"32", "25", "5"}));
  getMidiBankAndPcFromRTPerfIndex(23, &t);
  EXPECT_EQ(t.bankSelectLsb, 2);
  EXPECT_EQ(t.programChange, 3);
}

TEST(SelectionMessages, SoundChangesOnlyForPartsBelowSixteen) {
  hubkit::Rig r;
  sendSoundChangeToMidiOut(Upper1, 0);
  const std::string sFirst = r.midiOut();
  // The rest of the message depends on the loaded sound data, so just the bank select on channel 0
  // is compared.
  EXPECT_EQ(sFirst.substr(0, 6), "B0 00 ");
  setRtTrackNumToSmfMode();
  sendSoundChangeToMidiOut(Upper1, 0);
  EXPECT_EQ(r.midiOut(), "");
}

// Sound numbers run through the ROM list, then the user lists, as one row. The ROM list's last
// entry is not counted: 3 - 1 + 1 + 1 = 4.
TEST(SoundNumbering, OneRowOfListsAndAnEmptyRomListHasNoNumbers) {
  tonegen::SoundData t;
  app::hub::SSoundSelection s{};
  EXPECT_FALSE(app::hub::soundSelection(t, 0, &s));
  EXPECT_EQ(app::hub::soundCount(t), 0);
  tonegen::ProgramListEntry e{};
  e.msb = 121, e.lsb = 0, e.program = 1;
  t.romProgramList.push_back(e);
  e.program = 2;
  t.romProgramList.push_back(e);
  e.program = 99;  // the closing entry
  t.romProgramList.push_back(e);
  e.msb = 121, e.lsb = 64, e.program = 7;
  t.userProgramListBank1.push_back(e);
  e.msb = 120, e.lsb = 66, e.program = 3;
  t.userProgramListDrum.push_back(e);
  EXPECT_EQ(app::hub::soundCount(t), 4);
  const int anExpected[][3] = {{121, 0, 1}, {121, 0, 2}, {121, 64, 7}, {120, 66, 3}, {121, 0, 0}, {121, 0, 0}};
  const int anNumbers[] = {0, 1, 2, 3, 4, -1};
  for (int i = 0; i < 6; ++i) {
    // s is kept from one turn to the next. Number 4 follows the drum sound 120, 66, 3, so getting
    // 121, 0, 0 shows that a number out of range still writes its answer.
    app::hub::soundSelection(t, anNumbers[i], &s);
    EXPECT_EQ((std::vector<int>{s.msb, s.lsb, s.program}),
              (std::vector<int>{anExpected[i][0], anExpected[i][1], anExpected[i][2]}))
        << anNumbers[i];
  }
}

}  // namespace
