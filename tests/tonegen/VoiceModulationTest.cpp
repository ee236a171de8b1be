// Control-rate modulation: the channel level, the tempo-synchronised LFO step, controller
// adjustments, controllers left "not set", the amplitude chain at its extremes, a drum key
// that borrows past the last key, and a note played end to end from the board's folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/tonegen/VoiceKit.h"
#include "tonegen/TgLfo.h"
#include "tonegen/TgTables.h"

namespace {

using voicekit::Synth;
namespace tables = tonegen::tables;

TEST(VoiceModulation, ChannelLevelTempoLfoAndControllerAdjustments) {
  EXPECT_EQ(tables::channelLevel(100, 127, 127), 100);
  // Tempo 120, multiplier 1, division 3: the phase moves by 120 × 209.7152 / 3 / 4 a period.
  uint8_t lfo[10] = {0, 0, 0, 0, 0, 0x80, 0, 0, 0, 0};
  tonegen::CTgRandom rng;
  tonegen::STgLfo state;
  state.start(lfo, 120.0f, 64, 64, rng);
  state.advance(rng);
  EXPECT_EQ(state.phase, static_cast<int32_t>(120 * 209.7152 / 3 + 0.5) / 4);
  // Controller 75 at 0 shortens a decay to 0; at 127 lengthens 50 to 99.
  EXPECT_EQ(tables::adjusted(50, 0), 0);
  EXPECT_EQ(tables::adjusted(99, 0), 0);
  EXPECT_EQ(tables::adjusted(50, 127), 50 + (63 * 49 * 261 >> 14));
  EXPECT_EQ(tables::adjusted(50, 127), 99);
  EXPECT_EQ(tables::adjusted(50, 64), 50);
  EXPECT_EQ(tables::adjusted(50, 255), 50);  // not set
  // Controllers left at 255 ("not set") give their sources 0.
  EXPECT_EQ(tables::unipolarCurve(255), 0);
  EXPECT_EQ(tables::bipolarCurve(255), 0);
  EXPECT_EQ(tables::bipolarCurve(64), 0);
  EXPECT_EQ(tables::unipolarCurve(127), 12287);
}

// An LFO rate connection (source 19, the modulation wheel, full depth) speeds the LFO up
// through the exponential factor table; with the wheel at 0 the rate is the table's.
TEST(VoiceModulation, LfoRateConnectionScalesTheRate) {
  auto d = std::make_shared<tonegen::SoundData>(*tgkit::fixtureData());
  uint8_t* lfo = const_cast<uint8_t*>(d->factoryProgram(d->firstGlobalNumber(0))) + tonegen::kProgramHeadSize + 12;
  lfo[0] = 6, lfo[1] = 50, lfo[6] = 19, lfo[7] = 127;
  for (int wheel : {0, 127}) {
    Synth s(d);
    s.cc(0, 1, wheel);
    s.noteOn(0, 69);
    s.render(2048);
    const tonegen::STgLfo& state = s.pool().voice(0).lfo[0];
    EXPECT_EQ(state.baseRate, tables::lfoRate(50));
    if (wheel == 0) {
      EXPECT_EQ(state.rate, state.baseRate);
    } else {
      EXPECT_GT(state.rate, state.baseRate);
    }
  }
}

// The envelopes' connections: the first two are level connections, switched per segment by
// their enable byte (bit 2s on, bit 2s + 1 inverted), the third scales the segment rate.
// Velocity 100 as the source (15: 100 × 24769 >> 8) on the attack of each envelope; the end
// level and the rate are those the formulas give.
TEST(VoiceModulation, EnvelopeConnectionsSetTheSegmentsEndLevelAndRate) {
  constexpr int kVelocitySource = 15;
  const int32_t source = 100 * 24769 >> 8;
  const auto level = [&](int depth) { return source * depth * 667 >> 14; };
  const auto rate = [&](int time, int depth) {
    const int e = 128 + ((source * depth * 331 >> 14) * 2 >> 8);
    return std::clamp(tables::envelopeRate(time) * tables::timeFactor(e) >> 8, 1, 0xFFFF);
  };
  enum Envelope { Amp, Filter, Pitch };
  struct Row {
    const char* what;
    Envelope envelope;
    int connection, depth;
    uint8_t enables[2];
    int32_t end, rate;
  };
  const int32_t attack = 40 * 330;  // attack level byte 40, time 60
  const Row rows[] = {
      {"amp, none enabled", Amp, 0, 40, {0x00, 0x00}, attack, rate(60, 0)},
      {"amp, first enabled", Amp, 0, 40, {0x01, 0x00}, attack + level(40), rate(60, 0)},
      {"amp, first inverted", Amp, 0, 40, {0x03, 0x00}, attack - level(40), rate(60, 0)},
      {"amp, first enabled in decay 1 only", Amp, 0, 40, {0x04, 0x00}, attack, rate(60, 0)},
      {"amp, second enabled", Amp, 1, -30, {0x00, 0x01}, attack + level(-30), rate(60, 0)},
      {"amp, the other's bits do nothing", Amp, 1, 40, {0x01, 0x00}, attack, rate(60, 0)},
      {"amp, limited", Amp, 0, 127, {0x01, 0x00}, 0x7FFF, rate(60, 0)},
      {"amp, rate connection", Amp, 2, 20, {0x00, 0x00}, attack, rate(60, 20)},
      {"amp, rate connection slowing", Amp, 2, -20, {0x00, 0x00}, attack, rate(60, -20)},
      {"filter, first enabled", Filter, 0, 40, {0x01, 0x00}, attack + level(40), rate(60, 0)},
      {"filter, rate connection", Filter, 2, 20, {0x00, 0x00}, attack, rate(60, 20)},
      {"pitch, second inverted", Pitch, 1, 40, {0x00, 0x03}, attack - level(40), rate(60, 0)},
      {"pitch, rate connection", Pitch, 2, 20, {0x00, 0x00}, attack, rate(60, 20)},
  };
  // Each envelope: its attack time and level bytes, first connection and enable bytes.
  struct Layout {
    int base, attackTime, attackLevel, connections, enables;
  };
  const Layout layouts[] = {{0, 127, 128, 134, 140}, {0, 95, 96, 105, 103}, {60, 1, 2, 6, 12}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto d = std::make_shared<tonegen::SoundData>(*tgkit::fixtureData());
    uint8_t* program = const_cast<uint8_t*>(d->factoryProgram(d->firstGlobalNumber(0)));
    const Layout& at = layouts[row.envelope];
    uint8_t* bytes = row.envelope == Pitch ? program + at.base : program + tonegen::kProgramHeadSize;
    bytes[at.attackTime] = 60, bytes[at.attackLevel] = 40;
    bytes[at.connections + 2 * row.connection] = kVelocitySource;
    bytes[at.connections + 2 * row.connection + 1] = static_cast<uint8_t>(row.depth);
    bytes[at.enables] = row.enables[0], bytes[at.enables + 1] = row.enables[1];
    Synth s(d);
    s.noteOn(0, 69, 100);
    s.settle();
    const tonegen::STgVoice& v = s.pool().voice(0);
    const tonegen::STgEnvelope& env = row.envelope == Amp ? v.ampEnv : row.envelope == Filter ? v.filterEnv : v.pitchEnv;
    EXPECT_EQ(env.stage, 0);  // still the attack
    EXPECT_EQ(env.to, row.end);
    EXPECT_EQ(env.rate, row.rate);
  }
}

// The release is a segment of its own: a connection enabled there (bits 6 and 7) moves the
// release's end level, which the amplitude envelope has at 0.
TEST(VoiceModulation, EnvelopeConnectionInTheRelease) {
  const int32_t source = 100 * 24769 >> 8;
  for (const uint8_t enables : {0x40, 0xC0, 0x00}) {
    SCOPED_TRACE(int{enables});
    auto d = std::make_shared<tonegen::SoundData>(*tgkit::fixtureData());
    uint8_t* e = const_cast<uint8_t*>(d->factoryProgram(d->firstGlobalNumber(0))) + tonegen::kProgramHeadSize;
    e[134] = 15, e[135] = 20, e[140] = enables;
    Synth s(d);
    s.noteOn(0, 69, 100);
    s.settle();
    s.noteOff(0, 69);
    s.render(64 * 2);
    const tonegen::STgEnvelope& env = s.pool().voice(0).ampEnv;
    const int32_t moved = source * 20 * 667 >> 14;
    EXPECT_EQ(env.stage, 4);
    EXPECT_EQ(env.to, enables == 0x40 ? moved : enables == 0xC0 ? -moved : 0);
  }
}

// A held note follows what its pitch and filter are made of at the next updates: a bend, the
// cutoff and resonance controllers (in both filter forms), and all of them back. After each
// change the lane holds the targets that a note started under the same values holds; the
// bend sounds a semitone higher.
TEST(VoiceModulation, AHeldNoteFollowsItsBendAndFilterControllers) {
  struct Change {
    const char* what;
    uint8_t status, d1, d2;
  };
  const Change changes[] = {{"bend up a semitone", 0xE0, 0, 0x60}, {"cutoff down", 0xB0, 74, 10},
                            {"resonance up", 0xB0, 71, 120},      {"bend back", 0xE0, 0, 0x40},
                            {"cutoff back", 0xB0, 74, 64},         {"resonance back", 0xB0, 71, 64}};
  for (const uint8_t form : {0, 1}) {  // element byte 56: the four-stage form, the two-stage form
    SCOPED_TRACE(form == 0 ? "four-stage" : "two-stage");
    auto d = std::make_shared<tonegen::SoundData>(*tgkit::fixtureData());
    uint8_t* e = const_cast<uint8_t*>(d->factoryProgram(d->firstGlobalNumber(0))) + tonegen::kProgramHeadSize;
    e[56] = form;
    Synth held(d);
    held.noteOn(0, 69);
    held.settle();
    held.clear();
    held.render(8192);
    const double before = voicekit::frequency(held.bus[4], 0);
    for (size_t n = 0; n < std::size(changes); ++n) {
      SCOPED_TRACE(changes[n].what);
      held.midi(changes[n].status, 0, changes[n].d1, changes[n].d2);
      held.render(2 * tonegen::kTgControlPeriod);
      Synth fresh(d);
      for (size_t m = 0; m <= n; ++m) fresh.midi(changes[m].status, 0, changes[m].d1, changes[m].d2);
      fresh.noteOn(0, 69);
      fresh.settle();
      const tonegen::STgRenderGroup& h = held.pool().group(0);
      const tonegen::STgRenderGroup& f = fresh.pool().group(0);
      EXPECT_EQ(h.incrementA[0], f.incrementA[0]);
      EXPECT_EQ(h.incrementB[0], f.incrementB[0]);
      EXPECT_EQ(h.gainCoef.target[0], f.gainCoef.target[0]);  // gain
      EXPECT_EQ(h.gainCoef.target[4], f.gainCoef.target[4]);  // low-pass coefficient
      EXPECT_EQ(h.resonance.target[0], f.resonance.target[0]);
      if (n == 0) {
        held.clear();
        held.render(8192);
        EXPECT_NEAR(voicekit::frequency(held.bus[4], 0) / before, std::pow(2.0, 1 / 12.0), 0.002);
      }
    }
  }
}

// A drum voice's resonance: the element's, plus its layer's offset (byte 7, signed) and the
// key edit's (NRPN 21, centred at 64), × 332, as the resonance ramp's target.
TEST(VoiceModulation, DrumResonanceTakesTheLayerAndEditOffsets) {
  struct Row {
    int8_t layer;
    int edit;
    int32_t resonance;
  };
  const Row rows[] = {{0, 64, 20 * 332}, {10, 64, 30 * 332}, {0, 74, 30 * 332}, {-5, 69, 20 * 332}, {-40, 64, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "layer " << int{row.layer} << " edit " << row.edit);
    auto d = std::make_shared<tonegen::SoundData>(*tgkit::fixtureData());
    uint8_t* kit = const_cast<uint8_t*>(d->factoryDrumKit(0));
    uint8_t* e = kit + tonegen::kProgramHeadSize;
    e[64] = 80, e[58] = 20;  // a cutoff whose limit leaves the resonance as it is
    uint8_t* key = kit + tonegen::kDrumKeysOffset + 36 * tonegen::kDrumKeySize;
    key[tonegen::kTgDrumLayerResonance] = static_cast<uint8_t>(row.layer);
    key[12 + tonegen::kTgDrumLayerResonance] = static_cast<uint8_t>(row.layer);
    Synth s(d);
    s.cc(9, 99, 21), s.cc(9, 98, 36), s.cc(9, 6, row.edit);
    s.noteOn(9, 36, 100);
    s.settle();
    const tonegen::STgVoice& v = s.pool().voice(0);
    ASSERT_EQ(v.state, tonegen::Tg_VoiceSounding);
    const int32_t k = v.group->gainCoef.target[v.lane + 4];
    ASSERT_LE(k, 16384);
    ASSERT_GT(tables::resonanceLimit(k), 30 * 332);
    EXPECT_EQ(v.group->resonance.target[v.lane], row.resonance);
  }
}

// Notes of a channel that took private copies of its controllers keep their level and
// position when the channel's volume and pan change; without the copy they follow; a note
// started afterwards takes the channel's new values. The copy runs in the ring's order: a
// controller queued before it is part of the copy.
TEST(VoiceModulation, PrivateControllerCopiesKeepAHeldNotesLevelAndPan) {
  for (const bool copied : {true, false}) {
    SCOPED_TRACE(copied ? "copied" : "not copied");
    Synth s;
    s.noteOn(0, 69);
    s.settle();
    s.cc(0, 7, 90);  // queued before the copy: part of it
    if (copied) s.tg->copyPartCCsToKeyVoices(0);
    s.cc(0, 7, 20);
    s.cc(0, 10, 0);
    s.render(2048);
    s.clear();
    s.render(4096);
    const double left = voicekit::rms(s.bus[4]), right = voicekit::rms(s.bus[5]);
    const tonegen::STgVoice& v = s.pool().voice(0);
    EXPECT_EQ(copied, v.ownControllers != 0);
    if (copied) {
      EXPECT_EQ(90, v.ccVolume);
      EXPECT_EQ(64, v.ccPan);
      EXPECT_NEAR(left / right, 1.0, 0.1);  // still centred
    } else {
      EXPECT_LT(right, left * 0.01);  // pan 0: full left
    }
    // A note started now takes the channel's values.
    s.noteOn(0, 72);
    s.settle();
    EXPECT_EQ(0, s.pool().voice(1).ownControllers);
  }
  // The level the copy keeps: volume 90 against the channel's 20.
  double level[2];
  for (const bool copied : {true, false}) {
    Synth s;
    s.cc(0, 7, 90);
    s.noteOn(0, 69);
    s.settle();
    if (copied) s.tg->copyPartCCsToKeyVoices(0);
    s.cc(0, 7, 20);
    s.render(4096);
    s.clear();
    s.render(4096);
    level[copied ? 0 : 1] = voicekit::rms(s.bus[4]) + voicekit::rms(s.bus[5]);
  }
  EXPECT_GT(level[0], level[1] * 4);
}

// Table indices from program data stay inside their tables.
TEST(VoiceModulation, TableIndicesAreClamped) {
  EXPECT_EQ(tables::startDelay(97), -1);
  EXPECT_EQ(tables::startDelay(255), -1);
  EXPECT_EQ(tables::startDelay(-5), 0);
  EXPECT_EQ(tables::envelopeRate(500), tables::envelopeRate(99));
  EXPECT_EQ(tables::lfoRate(200), 27525);
  EXPECT_EQ(tables::portamentoRate(300), tables::portamentoRate(127));
  EXPECT_EQ(tables::timeFactor(1000), 65514);
  EXPECT_EQ(tables::filterCoefficient(-5), 32666);
  EXPECT_EQ(tables::filterCoefficient(int64_t{1} << 40), 0);
}

// Full drum level edits, full volume and expression: the chain saturates instead of
// overflowing (UBSan judges), and the output stays bounded.
TEST(VoiceModulation, AmplitudeChainAtItsExtremes) {
  Synth s;
  s.cc(9, 7, 127);
  s.cc(9, 11, 127);
  s.cc(9, 99, 26), s.cc(9, 98, 36), s.cc(9, 6, 127);  // drum level edit of key 36
  s.noteOn(9, 36, 127);
  s.render(4096);
  const double p = voicekit::peak(s.bus[4]);
  EXPECT_GT(p, 0.05);
  EXPECT_LE(p, 1.0);
}

// Key 35 of the fixture kit borrows the next key with data of its own; at the top of the
// keyboard a borrow past key 127 sounds nothing.
TEST(VoiceModulation, DrumBorrowPastTheLastKeySoundsNothing) {
  auto d = std::make_shared<tonegen::SoundData>(*tgkit::fixtureData());
  uint8_t* kit = const_cast<uint8_t*>(d->factoryDrumKit(0)) + tonegen::kDrumKeysOffset;
  uint8_t* top = kit + 126 * tonegen::kDrumKeySize;
  top[29] = 0x04, top[28] = 5;  // borrows, 5 keys on
  uint8_t* last = kit + 127 * tonegen::kDrumKeySize;
  std::memcpy(last, kit + 36 * tonegen::kDrumKeySize, tonegen::kDrumKeySize);  // 127 has data
  Synth s(d);
  s.noteOn(9, 126);
  s.noteOn(9, 35);
  s.settle();
  EXPECT_EQ(s.sounding(), 1);  // 35 → the kick of 36 (one key further: a semitone lower)
  EXPECT_EQ(s.pool().voice(0).key, 35);
  EXPECT_EQ(s.pool().voice(0).drumKeyOffset, 1);
}

// The fixture written as the board's preset folder; a note sent with putMidiMessage sounds
// on the dry pair at its key's pitch.
TEST(VoiceModulation, EndToEndFromTheBoardFolder) {
  char pattern[] = "/tmp/tgboardXXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string root = pattern;
  const std::string folder = root + "/home/root/tmp";
  for (const std::string& dir : {root + "/home", root + "/home/root", folder}) mkdir(dir.c_str(), 0755);
  const soundfix::SoundFiles files = soundfix::writeSoundFiles(soundfix::minimalSoundSet());
  for (const auto& [name, bytes] : files) {
    FILE* f = std::fopen((folder + "/" + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  tonegen::STgOptions options;
  options.boardRoot = root;
  tonegen::CToneGenerator tg(options);
  for (const auto& entry : files) std::remove((folder + "/" + entry.first).c_str());
  for (const std::string& dir : {folder, root + "/home/root", root + "/home", root}) rmdir(dir.c_str());

  tg.putMidiMessage(0x90, 0, 57, 100, 0);  // A3, 220 Hz
  std::vector<float> left;
  float data[6][64];
  float* table[6];
  for (int b = 0; b < 6; ++b) table[b] = data[b];
  for (int block = 0; block < 200; ++block) {
    tg.render(nullptr, table, 64);
    left.insert(left.end(), data[4], data[4] + 64);
  }
  EXPECT_GT(voicekit::rms(left, 2048), 0.01);
  EXPECT_NEAR(voicekit::frequency(left, 2048), 220.0, 220.0 * 0.003);
  EXPECT_EQ(tg.countActiveVoices(), 1);
}

}  // namespace
