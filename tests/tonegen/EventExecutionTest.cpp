// Execution of the ring's events: controllers, NRPN drum edits and group levels, the
// channel-mode messages, SysEx and the system resets.
#include <gtest/gtest.h>

#include <thread>

#include "tests/tonegen/ToneGeneratorKit.h"

namespace {

using tgkit::Generator;
using tgkit::padded;

TEST(EventExecution, ControllersBelow20ClearTheirLsb) {
  Generator g;
  // Each LSB number is its controller's plus 32: 33 belongs to 1, 52 to 20 and 39 to 7. They are
  // sent first, since it is the later arrival of 1 and 7 that clears them; 20 is past the limit,
  // so 52 keeps its 5.
  for (uint8_t cc : {33, 52, 39}) g.cc(0, cc, 5);
  g.cc(0, 1, 64);
  g.cc(0, 20, 64);
  g.cc(0, 7, 90);
  // Events wait in the ring until render executes them, so the checks have to come after it.
  g.render();
  EXPECT_EQ(g.tg->controllers[0][1], 64);
  EXPECT_EQ(g.tg->controllers[0][33], 0);
  EXPECT_EQ(g.tg->controllers[0][52], 5);
  EXPECT_EQ(g.tg->controllers[0][39], 0);  // volume's LSB
  EXPECT_EQ(g.tg->controllers[0][7], 90);
}

TEST(EventExecution, ControllersAbove101AreNotStoredButReachTheEffects) {
  Generator g;
  g.cc(0, 110, 99);
  g.cc(0, 102, 99);
  g.render();
  for (int c = 0; c < tonegen::kTgControllers; ++c) EXPECT_EQ(g.tg->controllers[1][c], g.tg->controllers[2][c]) << c;
  // 102 is the lowest number above the limit. The effects get both messages in sending order, with
  // channel, number and value.
  EXPECT_EQ(g.fx.calls, (std::vector<tgkit::FxCall>{{"controlChange", 0, 110, 99}, {"controlChange", 0, 102, 99}}));
}

TEST(EventExecution, PedalsAndNotesGoToTheVoices) {
  Generator g;
  g.midi(0x90, 3, 60, 100);
  g.cc(3, 64, 127);
  g.cc(3, 66, 0);
  // A note-on with velocity 0 is a note-off in MIDI, hence the "noteOff" expected last.
  g.midi(0x90, 3, 60, 0);
  g.render();
  std::vector<std::string> what;
  for (const auto& call : g.voices.calls) what.push_back(call.what);
  EXPECT_EQ(what, (std::vector<std::string>{"noteOn", "damper", "sostenuto", "noteOff"}));
  EXPECT_EQ(g.voices.calls[1].a, 127);
  EXPECT_EQ(g.tg->controllers[3][64], 127);
}

// Controllers 99 and 98 select the parameter and 6 carries its value, so the value must come last.
// nrpn(g, 0, 1, 8, 40) selects parameter 1/8 on channel 0 and sets it to 40.
void nrpn(Generator& g, int channel, uint8_t msb, uint8_t lsb, uint8_t value) {
  g.cc(channel, 99, msb);
  g.cc(channel, 98, lsb);
  g.cc(channel, 6, value);
}

// Sends the same edit twice: it is ignored while part 0 is melodic, leaving 127, and takes effect
// once SysEx has made it a rhythm part.
TEST(EventExecution, DrumGroupLevelsNeedARhythmPart) {
  Generator g;
  nrpn(g, 0, 1, 8, 40);
  g.render();
  // The checksum brings address and data to a multiple of 128: 0x40 + 0x11 + 0x15 + 0x01 is 0x67,
  // and 0x80 - 0x67 is 0x19.
  EXPECT_EQ(g.tg->drumGroupLevel[0][0], 127);
  // GS use-for-rhythm-part, block 1 (part 0), vv 1.
  g.sysEx({0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x11, 0x15, 0x01, 0x19, 0xF7});
  nrpn(g, 0, 1, 8, 40);
  g.render();
  EXPECT_TRUE(g.tg->rhythmPart[0]);
  EXPECT_EQ(g.tg->drumGroupLevel[0][0], 40);
  // The position in this table is the group, so LSB 8 is group 0 and LSB 102 is group 7. Each
  // group gets its own number as level, which would show a swapped pair. Part 9 needs no SysEx
  // first.
  const int lsbs[8] = {8, 9, 32, 10, 33, 99, 100, 102};
  for (int group = 0; group < 8; ++group) nrpn(g, 9, 1, static_cast<uint8_t>(lsbs[group]), static_cast<uint8_t>(group));
  // LSB 7 belongs to no group, so 99 must not turn up in the levels below.
  nrpn(g, 9, 1, 7, 99);
  g.render();
  for (int group = 0; group < 8; ++group) EXPECT_EQ(g.tg->drumGroupLevel[9][group], group);
}

// The MSB picks the byte of the edit record and the LSB is the drum key. The order is not quite
// straight: 28 goes to byte 8, 29 to byte 10 and 30 to byte 9. 27 changes nothing, and 19 and 31
// lie just outside the range.
TEST(EventExecution, DrumKeyEditsByNrpn) {
  struct Case { uint8_t msb; int byte; };  // byte -1: nothing changes
  for (const Case& c : {Case{20, 0}, Case{21, 1}, Case{22, 2}, Case{23, 3}, Case{24, 4}, Case{25, 5}, Case{26, 6},
                        Case{27, -1}, Case{28, 8}, Case{29, 10}, Case{30, 9}, Case{19, -1}, Case{31, -1}}) {
    Generator g;
    nrpn(g, 9, c.msb, 38, 70);
    g.render();
    // 70 differs from every default, so a write to a wrong byte would show.
    const uint8_t defaults[11] = {64, 64, 64, 64, 64, 64, 64, 127, 255, 255, 255};
    for (int b = 0; b < 11; ++b)
      EXPECT_EQ(g.tg->drumKeyEdit[9][38][b], b == c.byte ? 70 : defaults[b]) << int(c.msb) << " byte " << b;
    // The neighbouring key must keep its default, as an edit is for one key.
    EXPECT_EQ(g.tg->drumKeyEdit[9][37][4], 64);
  }
}

TEST(EventExecution, ChannelModeMessages) {
  struct Case {
    uint8_t controller;
    std::vector<std::string> voices;
    const char* fx;
  };
  for (const Case& c : {Case{123, {"releaseKeys"}, "allSoundOff"}, Case{127, {"releaseKeys"}, "allSoundOff"},
                        Case{120, {"releaseKeys", "endVoices"}, "allSoundOff"},
                        Case{121, {"releaseKeys", "endVoices"}, "resetAllControllers"}}) {
    Generator g;
    // Both key memories are filled by hand, so that the checks below can tell whether the message
    // cleared them.
    g.tg->glideFromKey[5] = 60;
    g.tg->noteByPriority[5][1] = 60;
    g.cc(5, c.controller, 0);
    g.render();
    std::vector<std::string> what;
    for (const auto& call : g.voices.calls) {
      what.push_back(call.what);
      EXPECT_EQ(call.channel, 5);
    }
    EXPECT_EQ(what, c.voices) << int(c.controller);
    EXPECT_EQ(g.fx.calls, (std::vector<tgkit::FxCall>{{c.fx, 5}})) << int(c.controller);
    // The cases with two voice calls, 120 and 121, end the voices and also forget the remembered
    // keys, leaving 255 and -1. After 123 and 127, which just release the keys, both still hold
    // 60.
    const bool forgets = c.voices.size() == 2;
    EXPECT_EQ(g.tg->glideFromKey[5], forgets ? 255 : 60);
    EXPECT_EQ(g.tg->noteByPriority[5][1], forgets ? -1 : 60);
  }
}

TEST(EventExecution, ResetAllControllersRestoresTheChannelDefaults) {
  Generator g;
  for (auto [cc, v] : {std::pair<uint8_t, uint8_t>{7, 20}, {10, 0}, {91, 50}, {93, 60}, {11, 3}, {64, 127}}) g.cc(6, cc, v);
  nrpn(g, 6, 24, 38, 70);
  g.midi(0xE0, 6, 0, 0);
  g.midi(0xD0, 6, 50);
  g.midi(0xA0, 6, 60, 9);
  // 101 and 100 at 0 select the pitch bend range, which the next line sets to 12 semitones. The
  // reset must bring back 2 and also drop the selection, seen in controller 101 and parameterMode.
  g.cc(6, 101, 0);
  g.cc(6, 100, 0);
  g.cc(6, 6, 12);
  g.cc(6, 121, 0);
  g.render();
  EXPECT_EQ(g.tg->controllers[6][7], 100);
  EXPECT_EQ(g.tg->controllers[6][10], 64);
  EXPECT_EQ(g.tg->controllers[6][11], 127);
  EXPECT_EQ(g.tg->controllers[6][91], 0);
  EXPECT_EQ(g.tg->controllers[6][93], 0);
  EXPECT_EQ(g.tg->controllers[6][64], 0);
  // Controller 5 was never sent here. Its default of 255 lies outside the 0 to 127 that a MIDI
  // data byte can carry.
  EXPECT_EQ(g.tg->controllers[6][5], 255);
  EXPECT_EQ(g.tg->controllers[6][101], 127);
  EXPECT_EQ(g.tg->parameterMode[6], -1);
  EXPECT_EQ(g.tg->pitchBend[6], 0);
  EXPECT_EQ(g.tg->channelPressure[6], 0);
  EXPECT_EQ(g.tg->polyPressure[6][60], 0);
  EXPECT_EQ(g.tg->bendRange[6], 2);
  EXPECT_EQ(g.tg->drumKeyEdit[6][38][4], 64);
  EXPECT_EQ(g.name(6), padded("Sine"));  // the program stays
}

// The Part's SysEx cases: recognised messages and near misses that do nothing.
TEST(EventExecution, SystemExclusiveMessages) {
  // The number is the part that becomes a rhythm part. GS block 9 is part 8, one lower, while the
  // XG message names part 3 directly.
  enum Effect { None, Rhythm8, Rhythm3, Reset };
  struct Case {
    const char* what;
    std::vector<uint8_t> message;
    Effect effect;
  };
  // The near misses differ in one respect each. For block 9 the sum 0x40 + 0x19 + 0x15 + 0x02 is
  // 0x70, so 0x10 is right and 0x11 is refused. With vv 3 the sum is 0x71 and 0x0F is right, so
  // that message fails on its value alone. The two XG System On messages differ in the upper half
  // of the device byte, 1 against 2.
  const std::vector<Case> cases = {
      {"GS rhythm part, block 9, checksum 10", {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x19, 0x15, 0x02, 0x10, 0xF7}, Rhythm8},
      {"GS rhythm part, checksum 11", {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x19, 0x15, 0x02, 0x11, 0xF7}, None},
      {"GS rhythm part, vv 3", {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x19, 0x15, 0x03, 0x0F, 0xF7}, None},
      {"XG part mode 1 on part 3", {0xF0, 0x43, 0x10, 0x4C, 0x08, 0x03, 0x07, 0x01, 0xF7}, Rhythm3},
      {"XG part mode 6", {0xF0, 0x43, 0x10, 0x4C, 0x08, 0x03, 0x07, 0x06, 0xF7}, None},
      {"GM System On", {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, Reset},
      {"GM System On of length 5", {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0x00, 0xF7}, None},
      {"XG System On", {0xF0, 0x43, 0x1A, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7}, Reset},
      {"XG System On of another maker's device", {0xF0, 0x43, 0x2A, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7}, None},
      {"GS Reset", {0xF0, 0x41, 0x7F, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}, Reset},
      {"GS Reset with a wrong checksum", {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x42, 0xF7}, None},
  };
  for (const Case& c : cases) {
    Generator g;
    // Cleared by hand, so a flag found later must come from the message. Volume 20 likewise
    // differs from the 100 a reset restores.
    g.tg->rhythmPart[3] = 0;
    g.cc(0, 7, 20);
    g.render();
    // Drops whatever the set-up noted, so the calls left over belong to the SysEx message.
    g.fx.calls.clear();
    g.sysEx(c.message);
    g.render();
    // Every case checks all the effects, so a message that also did the work of another would
    // fail.
    EXPECT_EQ(g.tg->rhythmPart[8], c.effect == Rhythm8) << c.what;
    EXPECT_EQ(g.tg->rhythmPart[3], c.effect == Rhythm3) << c.what;
    EXPECT_EQ(g.tg->controllers[0][7], c.effect == Reset ? 100 : 20) << c.what;
    EXPECT_EQ(g.fx.calls.empty(), c.effect != Reset) << c.what;
  }
}

// Changes parts on both sides of the limit in the same way, then expects part 3 back at its
// defaults and part 17 with its own program, volume and bus setting.
TEST(EventExecution, SystemResetRestoresChannels0To15) {
  Generator g;
  for (int p : {3, 9, 17}) g.tg->setPartProgram(p, 121, 0, 1);
  for (int c : {3, 17}) g.cc(c, 7, 20);
  nrpn(g, 17, 1, 8, 30);  // part 17 is no rhythm part: nothing
  g.tg->rhythmPart[17] = 1;
  nrpn(g, 17, 1, 8, 30);
  nrpn(g, 2, 24, 38, 70);
  g.tg->partUsesEffectGroup1[3] = 1;
  g.tg->partToMainBus[2] = 0;
  g.tg->partToMainBus[17] = 0;
  g.render();
  // Makes sure the level really was changed; otherwise the 127 expected after the reset would
  // prove nothing.
  ASSERT_EQ(g.tg->drumGroupLevel[17][0], 30);
  g.fx.calls.clear();
  g.voices.calls.clear();
  g.sysEx({0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7});
  g.render();
  EXPECT_EQ(g.name(3), padded("Sine"));
  EXPECT_EQ(g.name(9), padded("Fixture Kit"));
  EXPECT_TRUE(g.tg->rhythmPart[9]);
  EXPECT_EQ(g.name(17), padded("Saw"));
  EXPECT_EQ(g.tg->controllers[3][7], 100);
  EXPECT_EQ(g.tg->controllers[17][7], 20);
  // Unlike the volume and program of part 17, its drum group level does go back, although the part
  // is above 15.
  EXPECT_EQ(g.tg->drumGroupLevel[17][0], 127);
  EXPECT_EQ(g.tg->drumKeyEdit[2][38][4], 64);
  EXPECT_EQ(g.tg->partUsesEffectGroup1[3], 0);
  EXPECT_EQ(g.tg->partToMainBus[2], 1);
  EXPECT_EQ(g.tg->partToMainBus[17], 0);
  const std::vector<tgkit::FxCall> effects = {{"setEffectType", 0, 52, 1}, {"setEffectType", 1, 16, 1}, {"setChainLevel", 0, 0}};
  EXPECT_EQ(g.fx.calls, effects);
  // Each comparison adds 1 when it is true. Sixteen calls of each kind are expected, none of them
  // for a channel above 15.
  int released = 0, ended = 0;
  for (const auto& call : g.voices.calls) {
    EXPECT_LT(call.channel, 16);
    released += call.what == "releaseKeys";
    ended += call.what == "endVoices";
  }
  EXPECT_EQ(released, 16);
  EXPECT_EQ(ended, 16);
}

TEST(EventExecution, AResetRequestedFromAnotherThreadRunsInsideRender) {
  Generator g;
  g.cc(0, 7, 20);
  g.render();
  g.fx.calls.clear();
  // join waits until the call has returned, so the unchanged state checked next shows that the
  // reset is held for render and is not merely late.
  std::thread([&] { g.tg->xgSystemOn(); }).join();
  EXPECT_TRUE(g.fx.calls.empty());
  EXPECT_EQ(g.tg->controllers[0][7], 20);
  g.render();
  // The same number of effect calls as the system reset above makes: two effect types and a chain
  // level.
  EXPECT_EQ(g.fx.calls.size(), 3u);
  EXPECT_EQ(g.tg->controllers[0][7], 100);
}

// Group 1 owns effects 2 and 3, as group 0 owns 0 and 1, and gets the same types. The calls are
// made directly rather than through the ring, so no render is needed.
TEST(EventExecution, ResetEffectPairOfGroup1) {
  Generator g;
  g.tg->resetEffectPair(1);
  // There is no group 2: this call must add nothing to the three expected below.
  g.tg->resetEffectPair(2);
  const std::vector<tgkit::FxCall> effects = {{"setEffectType", 2, 52, 1}, {"setEffectType", 3, 16, 1}, {"setChainLevel", 1, 0}};
  EXPECT_EQ(g.fx.calls, effects);
}

}  // namespace
