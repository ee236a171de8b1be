/*
 * Checks how the app's synth calls set up parts, number and name sounds, and pass volumes, tuning
 * and tempo to the tone generator. A test changes the peers' settings or a track record, makes the
 * call, runs the rig so that queued messages arrive, and reads the controllers and part fields.
 * The tone generator's fields are kept partly by channel and partly by its own part number, so the
 * tests convert the app's part both ways. Sounds share one running number across the ROM list, the
 * two user banks and the user drums.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "app/hub/MidiApi.h"
#include "app/state/AppState.h"
#include "app/synth/SynthApi.h"
#include "tests/app/synth/SynthKit.h"
#include "app/ProgramSeams.h"
#include "support/app/SeamStandIns.h"

namespace {

using synthkit::peers;
using synthkit::Rig;
using synthkit::trackParams;

// One edit of a default track record and what the part must look like after setTrackInfo.
struct STrackCase {
  const char* what;
  int part;
  // Changes a fresh copy of the default record, so one case can't affect the next.
  void (*edit)(STrackParams&);
  int applyProgram;
  int userBend;  // settings byte 5
  // Expected: bank MSB controller (-1: no program sent), sound number looked up, pan
  // controller (-1: untouched), main bus, octave, bend range.
  int msb;
  // Looked up even when the program isn't applied: that case still expects number 2.
  int sound;
  int pan;
  int mainBus;
  // Whole octaves of the transposition, with the rest dropped: -25 / 12 gives -2.
  int octave;
  int bend;
};

// Bank MSB 0 is sent as 121 and 127 as 120. A program past the end of user bank 1 is still sent as
// it is, but is numbered as the bank's first sound, 10.
TEST(SynthApiTest, SetTrackInfoSetsThePartUpFromTheRecord) {
  // Fixture numbering: ROM 0-9 (121/0/1 is "Saw", number 2), bank 1 from 10.
  const STrackCase kaCases[] = {
      {"style part with its program", api::midi::Acc1, [](STrackParams&) {}, 1, -1, 121, 2, 64, 1, 0, 2},
      {"program not applied", api::midi::Acc1, [](STrackParams&) {}, 0, -1, -1, 2, 64, 1, 0, 2},
      {"MSB 0 sends and numbers 121", api::midi::Acc2, [](STrackParams& r) { r.bankMsb = 0; }, 1, -1, 121, 2, 64,
       1, 0, 2},
      {"MSB 127 numbers the kit it plays", api::midi::Drum, [](STrackParams& r) { r.bankMsb = 127, r.program = 0; },
       1, -1, 120, 9, 64, 1, 0, 2},
      {"user bank 1, program past it", api::midi::Bass,
       [](STrackParams& r) { r.bankMsb = 121, r.bankLsb = 64, r.program = 9; }, 1, -1, 121, 10, 64, 1, 0, 2},
      {"pan -1 leaves the main bus", api::midi::Acc3, [](STrackParams& r) { r.pan = -1; }, 1, -1, 121, 2, -1, 0, 0,
       2},
      {"octave from the transposition", api::midi::Upper2, [](STrackParams& r) { r.transpose = -25; }, 1, -1, 121, 2,
       64, 1, -2, 2},
      {"user bend 12 on an upper part", api::midi::Upper1, [](STrackParams&) {}, 1, 12, 121, 2, 64, 1, 0, 12},
      {"user bend 12 not on a style part", api::midi::Acc4, [](STrackParams&) {}, 1, 12, 121, 2, 64, 1, 0, 2},
      {"bytes over 127 are limited", api::midi::Acc5,
       [](STrackParams& r) { r.volume = 200, r.fineTune = 255, r.reverbSend = 128, r.chorusSend = 250, r.bendRange = 99; },
       1, -1, 121, 2, 64, 1, 0, 99},
  };
  for (const STrackCase& rk : kaCases) {
    SCOPED_TRACE(rk.what);
    Rig oRig;
    peers().settings[5] = rk.userBend;
    STrackParams r = trackParams();
    rk.edit(r);
    const int nTgPart = api::midi::getTrackNumber(rk.part);
    // Starts from the opposite value, so the check below passes only if the call really writes the
    // field.
    oRig.t().partToMainBus[nTgPart] = 1 - rk.mainBus;
    // A marker: with pan -1 the controller must still hold 11, and the part leaves the main bus
    // instead.
    oRig.t().controllers[oRig.channel(rk.part)][10] = 11;
    api::synth::setTrackInfo(r, rk.part, rk.applyProgram);
    oRig.run();
    tonegen::CToneGenerator& rt = oRig.t();
    const int c = oRig.channel(rk.part);
    EXPECT_EQ(rk.msb < 0 ? 121 : rk.msb, int(rt.controllers[c][0]));  // 121 is the part's default
    if (rk.msb >= 0) {
      EXPECT_EQ(r.program, rt.program[c]);
    }
    EXPECT_EQ(rk.sound, api::midi::getTrackSoundNum(nTgPart));
    EXPECT_EQ(std::min<int>(r.volume, 127), int(rt.controllers[c][7]));
    EXPECT_EQ(std::min<int>(r.volume, 127), getPartVolumeSetting(rk.part));
    EXPECT_EQ(rk.pan < 0 ? 11 : rk.pan, int(rt.controllers[c][10]));
    EXPECT_EQ(rk.mainBus, int(rt.partToMainBus[nTgPart]));
    // The record stores the fine tune around 64. The limit comes first, so 255 becomes 127 and
    // then 63.
    EXPECT_EQ(std::min<int>(r.fineTune, 127) - 64, rt.fineTune[c]);
    EXPECT_EQ(rk.octave, api::midi::getTrackOctave(rk.part));
    // The record's eight sound bytes go to controllers 71 to 78 in the same order.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(r.sound[i], int(rt.controllers[c][71 + i])) << i;
    EXPECT_EQ(0, int(rt.partUsesEffectGroup1[nTgPart]));  // byte 26 = 1
    EXPECT_EQ(std::min<int>(r.reverbSend, 127), int(rt.controllers[c][91]));
    EXPECT_EQ(std::min<int>(r.chorusSend, 127), int(rt.controllers[c][93]));
    // Sends are also kept in the app state for the keyboard parts, which are numbered up to Lower.
    if (rk.part <= api::midi::Lower) {
      EXPECT_EQ(std::min<int>(r.reverbSend, 127), getEffect1Send(rk.part));
      EXPECT_EQ(std::min<int>(r.chorusSend, 127), getEffect2Send(rk.part));
    }
    // Unlike the other bytes, the bend range isn't limited here: a record with 99 gives 99.
    EXPECT_EQ(rk.bend, int(rt.bendRange[c]));
    EXPECT_EQ(r.monoPoly, int(rt.partPolyMode[nTgPart]));
  }
}

// A drum part uses the eight sound bytes as group levels instead of controllers 71 to 78, and its
// octave is 0 whatever the transposition.
TEST(SynthApiTest, DrumRecordSetsGroupLevelsInTheirOrderAndAMutedRecordSilencesThePart) {
  Rig oRig;
  STrackParams r = trackParams();
  r.monoPoly = 0;  // a drum part
  r.transpose = 24;
  r.effectGroup = 0;
  // The neighbours are distinct so that a swap shows: bytes 2 and 3 change places, which puts 13
  // before 12, and 200 is limited to 127.
  const uint8_t kaby[8] = {10, 11, 12, 13, 14, 15, 16, 200};
  std::memcpy(r.sound, kaby, 8);
  r.flagWord[3] = 1 << 2;  // bit 26: muted
  // Without this the octave would already be 0, and the check below would pass even if the call
  // left it alone.
  api::midi::setTrackOctave(api::midi::Drum, 1);
  api::synth::setTrackInfo(r, api::midi::Drum, 1);
  const int c = oRig.channel(api::midi::Drum);
  // run() returns the log, and for a muted record it holds nothing but the silencing of the part's
  // channel.
  EXPECT_EQ(std::vector<std::string>{"allSoundOff " + std::to_string(c)}, oRig.run());
  const int kaExpected[8] = {10, 11, 13, 12, 14, 15, 16, 127};
  for (int g = 0; g < 8; ++g) EXPECT_EQ(kaExpected[g], int(oRig.t().drumGroupLevel[c][g])) << g;
  EXPECT_EQ(0, api::midi::getTrackOctave(api::midi::Drum));
  EXPECT_EQ(64, int(oRig.t().controllers[c][71]));  // no sound controllers for a drum part
  // The flag is the reverse of the record's byte: effectGroup 0 gives 1 here, while the records
  // with 1 give 0.
  EXPECT_EQ(1, int(oRig.t().partUsesEffectGroup1[api::midi::getTrackNumber(api::midi::Drum)]));
}

// Part 4 is a style part and keeps the 2 passed in, even when the user setting is 12.
TEST(SynthApiTest, PitchBendRangeTakesTheUserSettingOnTheUpperPartsOnly) {
  struct {
    int setting, part, expected;
  } const kaCases[] = {{12, 0, 12}, {12, 4, 2}, {-1, 0, 2}, {-1, 4, 2}, {255, 1, 2}};  // 255: -1 as a byte
  for (const auto& rk : kaCases) {
    SCOPED_TRACE(std::to_string(rk.setting) + " " + std::to_string(rk.part));
    Rig oRig;
    peers().settings[5] = rk.setting;
    api::synth::setTrackPitchBendRange(rk.part, 2);
    oRig.run();
    EXPECT_EQ(rk.expected, int(oRig.t().bendRange[oRig.channel(rk.part)]));
  }
}

// The code is part * 1000 + value, so 3001 puts part 3 on the main bus and 3000 takes it off. A
// remainder other than 0 or 1, a part past 15 and a negative code change nothing.
TEST(SynthApiTest, SendMasterMovesOnePartOnAndOffTheMainBus) {
  struct {
    int code;
    int part;  // -1: no part changes
    int value;
  } const kaCases[] = {{3000, 3, 0}, {3001, 3, 1}, {3002, -1, 0}, {15000, 15, 0}, {16000, -1, 0}, {-1000, -1, 0},
                       {-1, -1, 0}};
  for (const auto& rk : kaCases) {
    SCOPED_TRACE(rk.code);
    Rig oRig;
    // 7 marks the parts that must not be touched, and the target starts at the opposite of the
    // expected value.
    for (int j = 0; j < 20; ++j) oRig.t().partToMainBus[j] = uint8_t(j == rk.part ? 1 - rk.value : 7);
    api::synth::sendMaster(rk.code);
    for (int j = 0; j < 20; ++j) EXPECT_EQ(j == rk.part ? rk.value : 7, int(oRig.t().partToMainBus[j])) << j;
  }
}

std::shared_ptr<const tonegen::SoundData> EmptyLists() {
  // Works on a copy, because the fixture data is shared with the other tests.
  auto d = std::make_shared<tonegen::SoundData>(*tgkit::fixtureData());
  d->romProgramList.clear();
  // The count is kept apart from the list, so both have to be cleared together.
  d->romProgramCount = 0;
  d->userProgramListBank1.clear();
  d->userProgramListBank2.clear();
  d->userProgramListDrum.clear();
  return d;
}

// ROM 0-9 with categories 0 0 0 4 4 0 0 0 0 0 (3-4 a run of 4), bank 1 10-11 (17),
// bank 2 12 (18), user drums 13 (19).
std::shared_ptr<const tonegen::SoundData> Categories() {
  auto d = std::make_shared<tonegen::SoundData>(*tgkit::fixtureData());
  d->romProgramList[3].flags = d->romProgramList[4].flags = 4;
  return d;
}

// Every sound in one category.
std::shared_ptr<const tonegen::SoundData> OneCategory() {
  auto d = std::make_shared<tonegen::SoundData>(*tgkit::fixtureData());
  // Only the user lists need changing, since the fixture's ROM sounds are in category 0 already.
  for (auto* pv : {&d->userProgramListBank1, &d->userProgramListBank2, &d->userProgramListDrum})
    for (auto& r : *pv) r.flags = 0;
  return d;
}

// Ten ROM sounds, two in bank 1, one in bank 2 and one user drum kit take the numbers 0 to 13.
TEST(SynthApiTest, NumberingNamesAndCategoryJumpsFollowTheHubsNumbering) {
  {
    Rig oRig;
    EXPECT_EQ(13, api::synth::getSoundMaxNum());
    const std::pair<int, std::string> kaNames[] = {{-1, ""},          {0, "Sine        "}, {9, "Fixture Kit "},
                                                   {10, "User Tri"},  {12, "User Layer"},   {13, "User Kit"},
                                                   {14, ""}};
    // Names are compared over the length of the expected text, because the stored ones may be
    // padded with blanks.
    for (const auto& rk : kaNames)
      EXPECT_EQ(rk.second, api::synth::getSoundName(rk.first).substr(0, rk.second.size())) << rk.first;
    // An empty text would match any name in the loop above, so the number past the end is checked
    // for emptiness on its own.
    EXPECT_TRUE(api::synth::getSoundName(14).empty());
    // Program 200 and program 5 lie past the two sounds of bank 1 and get its first number, 10.
    // Bank 121/9 has no such sound and gets 0.
    struct {
      int msb, lsb, program, number;
    } const kaBanks[] = {{121, 0, 2, 3},  {120, 0, 0, 9},    {121, 64, 1, 11}, {121, 64, 200, 10},
                         {121, 64, 5, 10}, {121, 65, 0, 12}, {120, 64, 0, 13}, {121, 9, 9, 0},
                         {120, 0, 64, 0}};  // the ROM list's last entry has no number
    for (const auto& rk : kaBanks) {
      api::synth::setTrackSoundNumFromProgramChange(5, rk.msb, rk.lsb, rk.program);
      EXPECT_EQ(rk.number, api::midi::getTrackSoundNum(5)) << rk.msb << "/" << rk.lsb << "/" << rk.program;
    }
  }
  // A jump goes to the first sound of a neighbouring run of equal categories: from 0 up to 3, and
  // from 10 down to 5, where the run before it begins. Past the last run it wraps to 0, and below
  // the first to the start of the last run, 13. With a single category or empty lists the result
  // is 0.
  struct SJump {
    int from, up, to;
  };
  const struct {
    const char* what;
    std::shared_ptr<const tonegen::SoundData> data;
    std::vector<SJump> jumps;
  } kaLists[] = {
      {"categories", Categories(),
       {{0, 1, 3}, {3, 1, 5}, {9, 1, 10}, {13, 1, 0}, {99, 1, 0}, {5, 0, 3}, {3, 0, 0}, {10, 0, 5}, {12, 0, 10},
        {0, 0, 13}, {-4, 0, 13}}},
      {"one category", OneCategory(), {{0, 0, 0}, {7, 0, 0}, {7, 1, 0}}},
      {"empty lists", EmptyLists(), {{0, 1, 0}, {0, 0, 0}, {5, 0, 0}}},
  };
  for (const auto& rkList : kaLists) {
    SCOPED_TRACE(rkList.what);
    Rig oRig(rkList.data);
    for (const SJump& rk : rkList.jumps)
      EXPECT_EQ(rk.to, api::synth::getCategoryJumpSound(rk.from, rk.up)) << rk.from << (rk.up ? " up" : " down");
  }
  Rig oEmpty(EmptyLists());
  // The highest number is the count less one, so empty lists give -1. A lookup then stores 0,
  // which has no name behind it.
  EXPECT_EQ(-1, api::synth::getSoundMaxNum());
  EXPECT_EQ("", api::synth::getSoundName(0));
  api::synth::setTrackSoundNumFromProgramChange(5, 121, 64, 0);
  EXPECT_EQ(0, api::midi::getTrackSoundNum(5));
}

// A selection's sound number names the sound that the tone generator plays for it, whatever
// numbering the bank is given in (GM, GS, XG, the kits' MSB 127) and where the selection falls
// back (a variation the program lacks, the kit map).
TEST(SynthApiTest, TheSoundNumberNamesTheSoundTheSelectionPlays) {
  struct {
    int msb, lsb, program;
  } const kaSelections[] = {
      {121, 0, 2},  {121, 1, 0},  {121, 3, 0},   {121, -1, 1}, {127, 0, 0},  {127, 5, 0}, {120, 0, 0},
      {120, 0, 100}, {120, 7, 0}, {62, 0, 0},    {56, 1, 0},   {0, 0, 3},    {0, 1, 0},   {0, 99, 4},
      {8, 0, 0},    {16, 0, 0},   {8, 0, 2},     {3, 0, 6},    {121, 64, 1}, {121, 65, 0}, {120, 64, 0},
      {121, 0, 50}, {0, 0, 50},
  };
  Rig oRig;
  constexpr int kPart = 5;  // a melodic part
  for (const auto& rk : kaSelections) {
    SCOPED_TRACE(std::to_string(rk.msb) + "/" + std::to_string(rk.lsb) + "/" + std::to_string(rk.program));
    // The same selection goes down two separate paths, the tone generator's own choice of program
    // and the app's numbering, and both must end at the same name.
    oRig.t().setPartProgram(kPart, rk.msb, rk.lsb, rk.program);
    api::synth::setTrackSoundNumFromProgramChange(kPart, rk.msb, rk.lsb, rk.program);
    const std::string sPlayed = oRig.t().partProgramName(kPart);
    const std::string sNamed = api::synth::getSoundName(api::midi::getTrackSoundNum(kPart));
    // Trailing blanks are cut from both names. For a name of blanks alone, find_last_not_of gives
    // npos, and npos + 1 wraps to 0, which leaves an empty text.
    EXPECT_EQ(sPlayed.substr(0, sPlayed.find_last_not_of(' ') + 1), sNamed.substr(0, sNamed.find_last_not_of(' ') + 1));
    oRig.t().setPartProgram(kPart, 121, 0, 0);  // back to a melodic part
  }
  // Banks above the factory variations and beside the user banks play nothing: no sound's number.
  for (const auto& rk : {std::array<int, 3>{120, 65, 0}, {121, 66, 1}, {121, 100, 0}}) {
    api::synth::setTrackSoundNumFromProgramChange(kPart, rk[0], rk[1], rk[2]);
    EXPECT_EQ(0, api::midi::getTrackSoundNum(kPart)) << rk[0] << "/" << rk[1] << "/" << rk[2];
  }
}

TEST(SynthApiTest, MasterTuneTempoVolumesAndSoundsReachTheToneGenerator) {
  Rig oRig;
  tonegen::CToneGenerator& rt = oRig.t();
  // The setting is read as a signed byte and then limited to -50 to 50: 120 becomes 50, while 200
  // is -56 and becomes -50.
  for (const auto& rk : std::vector<std::pair<int, int>>{{30, 30}, {-50, -50}, {120, 50}, {200, -50}, {0, 0}}) {
    peers().settings[8] = rk.first;
    api::synth::setTGMasterTune(0);
    EXPECT_EQ(rk.second, int(rt.masterFineTune)) << rk.first;
  }
  api::synth::setTempo(97);
  EXPECT_EQ(97.0f, float(rt.tempo));
  // Sound number 10 is turned back into a selection: bank 121/64, program 0, as the checks after
  // the run show.
  api::synth::setSoundToTrack(api::midi::Upper2, 10, 1);  // "User Tri"
  EXPECT_EQ(1, int(rt.takeProgramEffects));  // until the program change takes them
  oRig.run();
  const int c = oRig.channel(api::midi::Upper2);
  EXPECT_EQ(121, int(rt.controllers[c][0]));
  EXPECT_EQ(64, int(rt.controllers[c][32]));
  EXPECT_EQ(0, rt.program[c]);
  EXPECT_EQ(1, int(rt.partUsesEffectGroup1[api::midi::getTrackNumber(api::midi::Upper2)]));
  EXPECT_EQ(rt.controllers[c][7], api::synth::getTrackVolume(api::midi::Upper2));
  // Addressed by channel, not by part, and limited to 127. A channel that no part listens to is
  // ignored, and reading channel -1 gives 0.
  api::synth::setSequencerTrackVolume(c, 300);
  EXPECT_EQ(127, int(rt.sequencerTrackVolume[rt.findPartByChannel(c)]));
  api::synth::setSequencerTrackVolume(25, 3);  // no part: nothing
  EXPECT_EQ(0, api::synth::getSequencerTrackVolume(-1));
  api::synth::copyCCvalueMidiToVoiceBuffer(api::midi::Lower);
  // The peer is given the part's channel, not the app's part number.
  EXPECT_EQ(std::vector<std::string>{"copyCCs " + std::to_string(oRig.channel(api::midi::Lower))}, peers().take());
}

// The program's synth peers hand the copy to the tone generator's voices through its ring,
// after what the part's channel was sent before.
TEST(SynthApiTest, VoiceControllerCopiesReachTheVoicesOfThePartsChannel) {
  Rig oRig;
  // Replaces the recording peer installed by the rig, so the copies go through the ring instead of
  // into the log.
  test::replaceCorePeers(&app::CorePeers::synth, app::programSynthPeers());
  api::synth::setTempo(100);
  oRig.run();
  tgkit::RecordingVoices& rVoices = oRig.tg.voices;
  // The ring has run by now, so the calls recorded from here on come from the two copies below.
  rVoices.calls.clear();
  api::synth::copyCCvalueMidiToVoiceBuffer(api::midi::Lower);
  api::synth::copyCCvalueMidiToVoiceBuffer(api::midi::Upper2);
  oRig.run();
  const std::vector<tgkit::RecordingVoices::Call> calls = rVoices.named("copyControllers");
  // Stops the test on a wrong count, since the next lines index both entries. They must arrive in
  // the order in which they were asked for.
  ASSERT_EQ(2u, calls.size());
  EXPECT_EQ(oRig.channel(api::midi::Lower), calls[0].channel);
  EXPECT_EQ(oRig.channel(api::midi::Upper2), calls[1].channel);
}

TEST(SynthApiTest, SoundNameBlinkDelayRunsOutOnTheTwentiethTick) {
  startSoundNameBlinkDelay();
  // Nineteen ticks leave 1, so the next one ends the delay. A further tick must not take it below
  // 0, and cancelling ends it without waiting.
  for (int i = 1; i < 20; ++i) tickSoundNameBlinkDelay();
  EXPECT_EQ(1, soundNameBlinkDelay());
  tickSoundNameBlinkDelay();
  EXPECT_EQ(0, soundNameBlinkDelay());
  tickSoundNameBlinkDelay();  // idle: stays 0
  EXPECT_EQ(0, soundNameBlinkDelay());
  startSoundNameBlinkDelay();
  cancelSoundNameBlinkDelay();
  EXPECT_EQ(0, soundNameBlinkDelay());
}

}  // namespace
