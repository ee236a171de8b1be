// Pitch of the voices, measured on the dry bus: keys across the keyboard, the increment
// function, the short-loop cap, soft pedal, drum coarse pitch and the quarter-tone scale.
#include <gtest/gtest.h>

#include "tests/tonegen/VoiceKit.h"
#include "tonegen/TgTables.h"

namespace {

using voicekit::Synth;

double playedHz(int program, int key, int channel = 0) {
  Synth s;
  s.program(channel, program);
  s.noteOn(channel, key);
  s.render(8192 + 2048);
  return voicekit::frequency(s.bus[4], 2048);
}

TEST(VoicePitch, KeysOfTheSineAndTheSawSoundWithinAThirdOfAPercent) {
  for (int program : {0, 1}) {  // Sine, Saw
    for (int key = 36; key <= 96; key += 5) {
      const double expected = voicekit::keyHz(key);
      EXPECT_NEAR(playedHz(program, key), expected, expected * 0.003) << "program " << program << " key " << key;
    }
  }
}

TEST(VoicePitch, IncrementFunctionHasItsFixedPoints) {
  EXPECT_EQ(tonegen::tables::pitchToIncrement(0), 8192);
  EXPECT_EQ(tonegen::tables::pitchToIncrement(3072), 16384);
  EXPECT_EQ(tonegen::tables::pitchToIncrement(-3072), 4096);
  // Below the lowest and above the highest entry it holds its ends instead of reading outside.
  EXPECT_EQ(tonegen::tables::pitchToIncrement(-1000000), tonegen::tables::pitchToIncrement(-32768));
  EXPECT_EQ(tonegen::tables::pitchToIncrement(1000000), tonegen::tables::pitchToIncrement(24575));
  EXPECT_GT(tonegen::tables::pitchToIncrement(-32768), 0);
}

// The 20-word loop (root key 98): the highest key with full bend stays at four octaves
// above the root, and the lane never leaves the sample.
TEST(VoicePitch, ShortLoopNeverPlaysAboveFourOctavesNorLeavesItsSample) {
  Synth s;
  s.program(0, 3);
  s.midi(0xE0, 0, 0x7F, 0x7F);  // full bend up
  s.noteOn(0, 127);
  s.render(64);
  const auto& g = s.pool().group(0);
  const uint32_t loopStart = static_cast<uint32_t>(g.loopStart[0]), end = static_cast<uint32_t>(g.end[0]);
  ASSERT_EQ(end - loopStart, 20u);
  EXPECT_LE(g.incrementA[0], 3 * 65536);  // 1.5 × 2 × 65536: 16 samples a sample at 48 kHz
  EXPECT_LE(g.incrementB[0], 3 * 65536);
  for (int i = 0; i < 4000; ++i) {
    s.render(1, 1);
    ASSERT_GE(g.position[0], loopStart - 200);  // the lead-in
    ASSERT_LT(g.position[0], end) << "sample " << i;
  }
}

TEST(VoicePitch, SoftPedalDrumCoarseAndQuarterToneMovePitchOrVelocity) {
  // Soft pedal 100 lowers the velocity by 12; velocity 12 becomes 0.
  {
    Synth s;
    s.cc(0, 67, 100);
    s.noteOn(0, 69, 100);
    s.noteOn(0, 72, 12);
    s.settle();
    EXPECT_EQ(s.pool().voice(0).playVelocity, 88);
    EXPECT_EQ(s.pool().voice(1).playVelocity, 0);
  }
  // Drum key edit coarse 66 (NRPN 24) raises the kick by two semitones over its own pitch.
  {
    Synth plain, raised;
    plain.noteOn(9, 36);
    raised.cc(9, 99, 24), raised.cc(9, 98, 36), raised.cc(9, 6, 66);
    raised.noteOn(9, 36);
    plain.settle(), raised.settle();
    EXPECT_EQ(raised.pool().voice(0).offset - plain.pool().voice(0).offset, 2 * 100 * 656 / 256);
  }
  // Quarter tone -50 cents at E (scale key C): every E sounds 50 cents flat, other notes not.
  for (int key : {64, 76, 65}) {
    Synth s;
    s.tg->partScale[0].type = 11;
    s.tg->quarterToneScale[4] = -50;
    s.noteOn(0, key);
    s.render(8192 + 2048);
    const double expected = voicekit::keyHz(key - (key % 12 == 4 ? 0.5 : 0.0));
    EXPECT_NEAR(voicekit::frequency(s.bus[4], 2048), expected, expected * 0.002) << key;
  }
}

}  // namespace
