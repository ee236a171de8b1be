// The SysEx router over a real tone generator (with recording effects and voices) and the
// recording stand-ins of the audio engine's master volume and the diagnosis.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/midi/SysExRouter.h"
#include "tests/app/midi/MidiKit.h"
#include "tests/tonegen/ToneGeneratorKit.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Pointer and length are passed straight from the vector, which stays the caller's and may be a
// temporary that is gone after the call.
void InSysEx(const Bytes& rk) { api::midi::inSysEx(1, rk.data(), rk.size()); }

const Bytes kGmOn = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
// The 41 before F7 is the checksum of address and data: 40 + 00 + 7F + 00 is BF, its low seven
// bits are 3F, and 80 - 3F is 41.
const Bytes kGsReset = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
const Bytes kXgOn = {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7};
// The 9 in the address byte 19 is the ninth part, index 8 in rhythmPart. The checksum is 80 - (40
// + 19 + 15 + 02) = 10, all in hex.
const Bytes kGsRhythmPart8 = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x19, 0x15, 0x02, 0x10, 0xF7};
// XG counts its parts from zero, so the 03 in the address is rhythmPart[3] itself.
const Bytes kXgPartMode3 = {0xF0, 0x43, 0x10, 0x4C, 0x08, 0x03, 0x07, 0x01, 0xF7};
// Low byte, then high byte. The low one is zero and the result must still be exactly 1.0, so the
// high byte is scaled by 127: 7F gives 127 / 127, and 40 in the case below gives 64 / 127 =
// 0.503937.
const Bytes kMasterVolumeFull = {0xF0, 0x7F, 0x7F, 0x04, 0x01, 0x00, 0x7F, 0xF7};
// Low seven bits, then high seven: 0x60 x 128 = 12288, which lies 4096 above the centre of 8192.
// That is half of the upper range, hence the 50 cents expected below.
const Bytes kFineTuneUp = {0xF0, 0x7F, 0x7F, 0x04, 0x03, 0x00, 0x60, 0xF7};
const Bytes kIdentityRequest = {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};
const Bytes kTimeCode = {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x20, 0x04, 0x05, 0x06, 0xF7};
const Bytes kMachineControlPlay = {0xF0, 0x7F, 0x7F, 0x06, 0x02, 0xF7};
// The header is 23 23, not the 22 22 of the jig's other commands, and this query is acted on
// outside the special boot modes too.
const Bytes kKernelQuery = {0xF0, 0x7D, 0x23, 0x23, 0x07, 0x7F, 0x70, 0x00, 0x00, 0xF7};

// rec is declared before the generator, so it is built first and destroyed last.
struct Rig {
  midikit::RecordingMidiServices rec;
  tgkit::Generator g;
  Rig() {
    // Cleared, so that a nonzero value after the XG message can only come from that message.
    g.tg->rhythmPart[3] = 0;
    // Channel volume 20 is the marker for a reset: it differs from the 100 that a system reset
    // brings back.
    g.cc(0, 7, 20);
    // Renders the block of the setup, so that it does not share one with the message under test.
    g.render();
    g.fx.calls.clear();
  }
  // No message of these tests sets controller 7, so 100 here means that a reset ran.
  bool reset() const { return g.tg->controllers[0][7] == 100; }
};

TEST(SysExRouter, NormalOperation) {
  // The one change a case may make in the generator. The loop checks the three flags every time,
  // so a case also fails on an effect it does not expect.
  enum Effect { None, Reset, Rhythm8, Rhythm3 };
  struct Case {
    const char* what;
    std::vector<Bytes> messages;
    Effect effect;
    std::vector<std::string> calls;
    int fineTune;
  };
  // The damaged forms keep a valid start and miss or exceed the exact length, or lack F7. The
  // other maker's message holds the GM bytes shifted by one, so it would match only if the maker's
  // ID were not read from its place after F0.
  const Case kCases[] = {
      {"GM System On", {kGmOn}, Reset, {}, 0},
      {"GS reset", {kGsReset}, Reset, {}, 0},
      {"GS reset of another device number", {{0xF0, 0x41, 0x7F, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}},
       Reset, {}, 0},
      {"XG System On", {kXgOn}, Reset, {}, 0},
      {"GS parameter, queued whole", {kGsRhythmPart8}, Rhythm8, {}, 0},
      {"XG multi-part parameter, queued whole", {kXgPartMode3}, Rhythm3, {}, 0},
      {"master volume", {kMasterVolumeFull}, None, {"volume 1.000000"}, 0},
      {"master volume 64", {{0xF0, 0x7F, 0x7F, 0x04, 0x01, 0x00, 0x40, 0xF7}}, None, {"volume 0.503937"}, 0},
      {"master fine tuning", {kFineTuneUp}, None, {}, 50},
      {"identity request: ignored", {kIdentityRequest}, None, {}, 0},
      {"time code and machine control after GM on change nothing",
       {kGmOn, kTimeCode, kMachineControlPlay, kIdentityRequest}, Reset, {}, 0},
      {"time code and machine control after master volume change nothing",
       {kMasterVolumeFull, kTimeCode, kMachineControlPlay}, None, {"volume 1.000000"}, 0},
      {"GM System On without F7", {{0xF0, 0x7E, 0x7F, 0x09, 0x01}}, None, {}, 0},
      {"GM System On cut short", {{0xF0, 0x7E, 0x7F, 0x09, 0xF7}}, None, {}, 0},
      {"GM System On one byte long", {{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0x00, 0xF7}}, None, {}, 0},
      {"GS reset cut short", {{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0xF7}}, None, {}, 0},
      {"XG System On cut short", {{0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0xF7}}, None, {}, 0},
      {"XG parameter cut short", {{0xF0, 0x43, 0x10, 0x4C, 0x08, 0xF7}}, None, {}, 0},
      {"master volume cut short", {{0xF0, 0x7F, 0x7F, 0x04, 0x01, 0x00, 0xF7}}, None, {}, 0},
      {"fine tuning cut short", {{0xF0, 0x7F, 0x7F, 0x04, 0x03, 0xF7}}, None, {}, 0},
      {"bare F0 F7", {{0xF0, 0xF7}}, None, {}, 0},
      {"another maker's message", {{0xF0, 0x44, 0x7E, 0x7F, 0x09, 0x01, 0xF7}}, None, {}, 0},
      {"the jig's kernel-version query", {kKernelQuery}, None, {"diag sendKernelVersion"}, 0},
      {"a jig command outside the special boot modes", {{0xF0, 0x7D, 0x22, 0x22, 0x03, 0x02, 0xF7}}, None, {}, 0},
      {"two messages in one buffer, junk before the first",
       {{0x00, 0x12, 0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7, 0xF0, 0x7F, 0x7F, 0x04, 0x01, 0x00, 0x7F, 0xF7}}, Reset,
       {"volume 1.000000"}, 0},
      {"a message cut by the next F0", {{0xF0, 0x7F, 0x7F, 0x04, 0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}}, Reset, {}, 0},
  };
  for (const Case& rk : kCases) {
    // A fresh rig for each case, since a reset or a rhythm part left from the last one would count
    // for the next.
    Rig r;
    for (const Bytes& rkMessage : rk.messages) InSysEx(rkMessage);
    // The call itself must leave the generator untouched; the message takes effect in the render
    // below.
    EXPECT_FALSE(r.reset()) << rk.what << ": runs on the audio thread, in the next block";
    r.g.render();
    EXPECT_EQ(r.reset(), rk.effect == Reset) << rk.what;
    EXPECT_EQ(r.g.tg->rhythmPart[8] != 0, rk.effect == Rhythm8) << rk.what;
    EXPECT_EQ(r.g.tg->rhythmPart[3] != 0, rk.effect == Rhythm3) << rk.what;
    // Compares the whole list, so an extra, missing or reordered call fails too.
    EXPECT_EQ(r.rec.take(), rk.calls) << rk.what;
    EXPECT_EQ(int(r.g.tg->masterFineTune), rk.fineTune) << rk.what;
  }
}

// The router's bytes are its caller's: the tone generator keeps a copy of what it queues.
TEST(SysExRouter, TheCallerMayReuseItsBufferAtOnce) {
  Rig r;
  Bytes v = kGsRhythmPart8;
  InSysEx(v);
  // Wiped before the block runs: a queue that kept only the pointer would now read zeros, and part
  // 8 would stay melodic.
  std::fill(v.begin(), v.end(), 0);
  r.g.render();
  EXPECT_TRUE(r.g.tg->rhythmPart[8]);
}

// Null with a length and a valid pointer with length zero are both passed over. Master volume goes
// to the audio engine rather than the generator, so it works with none built and without a render.
TEST(SysExRouter, NothingFromANullMessageOrWithoutAToneGenerator) {
  midikit::RecordingMidiServices oRec;
  api::midi::inSysEx(1, nullptr, 6);
  api::midi::inSysEx(1, kGmOn.data(), 0);
  InSysEx(kGmOn);  // no tone generator built
  InSysEx(kMasterVolumeFull);
  EXPECT_EQ(oRec.take(), std::vector<std::string>{"volume 1.000000"});
}

TEST(SysExRouter, TheJigManufacturerIdIsASetting) {
  midikit::RecordingMidiServices oRec;
  EXPECT_EQ(app::midi::jigManufacturerId(), app::midi::kDefaultJigManufacturerId);
  // 00 opens the three-byte maker IDs, 7E and 7F are the universal ones, and 80 is no seven-bit
  // data byte.
  for (uint8_t byRefused : {0x00, 0x7E, 0x7F, 0x80}) EXPECT_FALSE(app::midi::setJigManufacturerId(byRefused));
  ASSERT_TRUE(app::midi::setJigManufacturerId(0x45));
  // The query still carries the default ID, which must no longer match.
  InSysEx(kKernelQuery);
  EXPECT_TRUE(oRec.take().empty());
  Bytes v = kKernelQuery;
  v[1] = 0x45;
  InSysEx(v);
  EXPECT_EQ(oRec.take(), std::vector<std::string>{"diag sendKernelVersion"});
  // The setting outlives the test, so the default is put back for the tests that send 7D messages.
  ASSERT_TRUE(app::midi::setJigManufacturerId(app::midi::kDefaultJigManufacturerId));
}

TEST(SysExRouter, TheJigsCommandsInASpecialBootMode) {
  struct Case {
    const char* what;
    Bytes message;
    std::vector<std::string> calls;  // after "diag markJigReply"
  };
  // Command 07 carries two 16-bit numbers, high byte first: 01 03 is 259 and 00 05 is 5. The
  // number 0 starts the internal test, and 1 switches the amplifier by the second number.
  const Case kCases[] = {
      {"next step", {0xF0, 0x7D, 0x22, 0x22, 0x03, 0x00, 0xF7}, {"diag nextStep"}},
      {"previous step", {0xF0, 0x7D, 0x22, 0x22, 0x03, 0x01, 0xF7}, {"diag previousStep"}},
      {"next test", {0xF0, 0x7D, 0x22, 0x22, 0x03, 0x02, 0xF7}, {"diag nextTest"}},
      {"previous test", {0xF0, 0x7D, 0x22, 0x22, 0x03, 0x03, 0xF7}, {"diag previousTest"}},
      {"jig value", {0xF0, 0x7D, 0x22, 0x22, 0x03, 0x10, 0x05, 0x40, 0xF7}, {"diag setJigValue 5 64"}},
      {"jig value cut short", {0xF0, 0x7D, 0x22, 0x22, 0x03, 0x10, 0x05, 0xF7}, {}},
      {"select test", {0xF0, 0x7D, 0x22, 0x22, 0x03, 0x11, 0x02, 0x03, 0xF7}, {"diag selectTest 2 3"}},
      {"unique id byte", {0xF0, 0x7D, 0x22, 0x22, 0x07, 0x01, 0x03, 0x00, 0x05, 0xF7},
       {"diag sendUniqueIdByte 259 5"}},
      {"internal test", {0xF0, 0x7D, 0x22, 0x22, 0x07, 0x00, 0x00, 0x00, 0x00, 0xF7}, {"diag startInternalTest"}},
      {"amplifier on", {0xF0, 0x7D, 0x22, 0x22, 0x07, 0x00, 0x01, 0x00, 0x01, 0xF7}, {"diag setAmplifierOn 1"}},
      {"amplifier off", {0xF0, 0x7D, 0x22, 0x22, 0x07, 0x00, 0x01, 0x00, 0x00, 0xF7}, {"diag setAmplifierOn 0"}},
      {"command 07 cut short", {0xF0, 0x7D, 0x22, 0x22, 0x07, 0x00, 0x01, 0xF7}, {}},
      {"jig parameters", {0xF0, 0x7D, 0x22, 0x22, 0x70, 0x01, 0x11, 0x22, 0xF7}, {"diag setJigParameters 17 34"}},
      {"jig parameters of 8 bytes", {0xF0, 0x7D, 0x22, 0x22, 0x70, 0x01, 0x11, 0xF7}, {}},
      {"an unknown command", {0xF0, 0x7D, 0x22, 0x22, 0x05, 0x00, 0xF7}, {}},
      {"a header without 22 22", {0xF0, 0x7D, 0x22, 0x21, 0x03, 0x02, 0xF7}, {}},
      {"another maker's ID", {0xF0, 0x7C, 0x22, 0x22, 0x03, 0x02, 0xF7}, {}},
      {"GM System On: not the jig's", kGmOn, {}},
  };
  Rig r;
  r.rec.bootMode = 1;
  for (const Case& rk : kCases) {
    InSysEx(rk.message);
    // The mark comes for whatever arrives in this mode, even a cut, foreign or GM message; only
    // the calls after it depend on the content.
    std::vector<std::string> vExpected = {"diag markJigReply"};
    vExpected.insert(vExpected.end(), rk.calls.begin(), rk.calls.end());
    EXPECT_EQ(r.rec.take(), vExpected) << rk.what;
  }
  // GM System On was among the messages above, so a reset that had been queued would run in this
  // block.
  r.g.render();
  EXPECT_FALSE(r.reset()) << "no system reset in a special boot mode";
  // Each message on its own: a good header does not carry over to the next message.
  InSysEx({0xF0, 0x7D, 0x22, 0x22, 0x03, 0x02, 0xF7, 0xF0, 0x7D, 0x00, 0x00, 0x03, 0x02, 0xF7});
  // One mark for the two messages, so it is made per call and not per message. The second has 00
  // 00 for its header and adds no command.
  EXPECT_EQ(r.rec.take(), (std::vector<std::string>{"diag markJigReply", "diag nextTest"}));
}

}  // namespace
