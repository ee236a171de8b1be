// Drum access for the metronome click: kit-key records, the key probe, and the one-sample
// player over hand-made wave data.
#include <gtest/gtest.h>

#include <vector>

#include "tests/tonegen/ToneGeneratorKit.h"
#include "tonegen/SoundData.h"
#include "tonegen/TgSamplePlayer.h"
#include "tonegen/TgVoicePool.h"
#include "tonegen/ToneGenerator.h"

namespace {

std::shared_ptr<const tonegen::SoundData> dataWithKit25() {
  soundfix::SoundSet set = tgkit::fixtureSet();
  set.kits.insert(set.kits.begin() + 1, soundfix::Kit{"Kit 25", 25, {{37, 4}, {40, 5}}});
  auto d = std::make_shared<tonegen::SoundData>();
  soundkit::load(soundfix::writeSoundFiles(set), *d);
  return d;
}

std::unique_ptr<tonegen::CToneGenerator> generator(std::shared_ptr<const tonegen::SoundData> data) {
  tonegen::STgOptions options;
  options.soundData = std::move(data);
  return std::make_unique<tonegen::CToneGenerator>(options);
}

TEST(DrumAccess, KeyRecordsOfFactoryAndUserKits) {
  auto tg = generator(dataWithKit25());
  const tonegen::SoundData& sound = tg->soundData();
  const auto key = [](const uint8_t* kit, int k) { return kit + tonegen::kDrumKeysOffset + tonegen::kDrumKeySize * k; };
  ASSERT_NE(nullptr, sound.factoryDrumKit(25));
  EXPECT_EQ(key(sound.factoryDrumKit(25), 37), tg->getDrumKeyRecord(120, 0, 25, 37));
  EXPECT_EQ(key(sound.factoryDrumKit(0), 42), tg->getDrumKeyRecord(120, 7, 0, 42)) << "LSB below 64 as given";
  EXPECT_EQ(key(sound.userProgram(tonegen::kUserDrumBank, 0), 36), tg->getDrumKeyRecord(120, 64, 0, 36));
  EXPECT_EQ(nullptr, tg->getDrumKeyRecord(121, 0, 0, 60));
  EXPECT_EQ(nullptr, tg->getDrumKeyRecord(120, 65, 0, 36));
  EXPECT_EQ(nullptr, tg->getDrumKeyRecord(120, 0, 0, 128));
  EXPECT_EQ(nullptr, tg->getDrumKeyRecord(120, 64, 5, 36)) << "no such user kit";
}

// The click kit's samples are rooted at key 60 and recorded at 48 kHz: a key played at its
// root advances 1.5 words per 32 kHz sample.
TEST(DrumAccess, ProbeAnswersTheVoicesIncrementAndLevelAndLeavesNoVoice) {
  auto tg = generator(tgkit::fixtureData());
  uint32_t increment = 0;
  uint16_t level = 0;
  ASSERT_EQ(1, tg->probeKey(9, 120, 0, 64, 35, &increment, &level));
  EXPECT_EQ(12288u, increment);
  EXPECT_GT(level, 1000);
  EXPECT_EQ(0, tg->countActiveVoices());
  EXPECT_EQ(0, tg->voicePool()->activeNodes());
  tgkit::Buses buses;
  tg->render(nullptr, buses.table, 64);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(0.0f, buses.data[4][i]);

  // A key without sound answers 0 and leaves a sounding note alone.
  tg->putMidiMessage(0x90, 0, 69, 100, 0);
  tg->render(nullptr, buses.table, 64);
  ASSERT_EQ(1, tg->countActiveVoices());
  increment = 7, level = 7;
  EXPECT_EQ(0, tg->probeKey(9, 120, 0, 64, 50, &increment, &level));
  EXPECT_EQ(0u, increment);
  EXPECT_EQ(0u, level);
  EXPECT_EQ(1, tg->countActiveVoices());
  EXPECT_EQ(0, tg->probeKey(9, 120, 65, 0, 35, &increment, &level)) << "no such bank";
}

// One drum sample over hand-made words: a ramp of 8 per word, so every output tells the exact
// position and fraction it was read at.
struct SRamp {
  tonegen::SoundData sound;
  uint8_t layer[12] = {0, 0, 0, 0, 127, 0, 0};
  SRamp(uint32_t start, uint32_t loopStart, uint32_t end, bool oneShot, uint8_t flags = 0) {
    for (int i = 0; i < 64; ++i) sound.waveMemory.push_back(int16_t(8 * i));
    tonegen::SampleHeader s;
    s.start = s.altStart = start;
    s.loopStart = loopStart;
    s.end = end;
    s.reverseStart = end;
    s.reverseEnd = start;
    s.flags = oneShot ? 0x20 : 0;
    s.usable = s.reverseUsable = true;
    sound.factory.samples.push_back(s);
    tonegen::DrumSample d;
    d.sampleHeader = 0;
    d.usable = true;
    sound.factory.drumSamples.push_back(d);
    layer[1] = flags;
  }
  std::vector<int32_t> play(int32_t increment, int count) {
    tonegen::STgSamplePlayer p;
    EXPECT_TRUE(tonegen::tgSetupSamplePlayer(sound, layer, p));
    p.increment = p.incrementAfterLoop = increment;
    p.gain = 1.0f;
    tonegen::tgSetSamplePlayer(&p);
    std::vector<int32_t> out(static_cast<size_t>(count));
    for (int32_t& s : out) tonegen::tgSamplePlayerNext(&s);
    tonegen::tgSetSamplePlayer(nullptr);
    return out;
  }
};

TEST(DrumSamplePlayer, InterpolatesInThirteenBitsOnARamp) {
  SRamp ramp(0, 0, 60, false);
  const int32_t increment = 0x0B37;  // 0.35 word per sample
  const std::vector<int32_t> out = ramp.play(increment, 100);
  for (int k = 0; k < 100; ++k) {
    const int32_t at = k * increment;
    ASSERT_EQ(8 * (at >> 13) + (((at & 0x1FFF) * 8) >> 13), out[size_t(k)]) << k;
  }
}

TEST(DrumSamplePlayer, OneShotEndsWithZeroAndLoopsWrapByTheOvershoot) {
  EXPECT_EQ((std::vector<int32_t>{0, 8, 16, 24, 32, 0, 0}), SRamp(0, 0, 5, true).play(8192, 7));
  // Loop 10..20 with steps of 25 words (two and a half loop lengths): 0, 25 → 15, 40 → 10, 35 → 15.
  EXPECT_EQ((std::vector<int32_t>{0, 120, 80, 120, 80}), SRamp(0, 10, 20, false).play(25 * 8192, 5));
  // Steps of exactly three loop lengths land where they started in the loop.
  EXPECT_EQ((std::vector<int32_t>{96, 96, 96, 96}), SRamp(12, 10, 20, false).play(30 * 8192, 4));
  // A loop of length 0 plays once.
  EXPECT_EQ((std::vector<int32_t>{0, 8, 0}), SRamp(0, 2, 2, false).play(8192, 3));
}

TEST(DrumSamplePlayer, ReverseRunsFromItsStartDownToItsEndThenZero) {
  SRamp ramp(1, 1, 6, false, 2);
  EXPECT_EQ((std::vector<int32_t>{48, 40, 32, 24, 16, 0, 0}), ramp.play(8192, 7));
}

TEST(DrumSamplePlayer, AMissingOrUnusableSampleLeavesThePlayerSilent) {
  SRamp ramp(0, 0, 5, true);
  ramp.layer[3] = 1;  // no drum sample 1
  tonegen::STgSamplePlayer p;
  EXPECT_FALSE(tonegen::tgSetupSamplePlayer(ramp.sound, ramp.layer, p));
  p.increment = 8192;
  EXPECT_EQ(0, tonegen::tgSamplePlayerStep(p));
  ramp.layer[3] = 0;
  ramp.sound.factory.drumSamples[0].usable = false;
  EXPECT_FALSE(tonegen::tgSetupSamplePlayer(ramp.sound, ramp.layer, p));
  EXPECT_FALSE(tonegen::tgSetupSamplePlayer(ramp.sound, nullptr, p));
}

}  // namespace
