// Control-rate modulation: the channel level, the tempo-synchronised LFO step, controller
// adjustments, controllers left "not set", the amplitude chain at its extremes, a drum key
// that borrows past the last key, and a note played end to end from the board's folder.
#include <gtest/gtest.h>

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
