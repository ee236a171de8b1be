// Helpers of the tone generator's tests: the fixture's sound set (with a program that carries
// effect settings) loaded once, recording stand-ins for the effects processor and the voices,
// and a generator built over them.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "soundfix/SoundSet.h"
#include "tests/tonegen/SoundFixtureKit.h"
#include "tonegen/ToneGenerator.h"

namespace tgkit {

constexpr int kFxProgram = 7;  // "Fx Program": settings for slots 2 and 3, chain 90, off the main bus

inline soundfix::SoundSet fixtureSet() {
  soundfix::SoundSet set = soundfix::minimalSoundSet();
  // A copy of the first program brings along its elements, so the new one differs in name, number
  // and effect settings. Number 7 is not used by the minimal set, which ends at 6.
  soundfix::Program fx = set.programs.front();
  fx.name = "Fx Program";
  fx.program = kFxProgram;
  fx.variation = 0;
  // One slot counts up and the other down, so settings that land in the wrong slot or in reverse
  // order show up in a comparison.
  fx.effects.slot2 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 52};
  fx.effects.slot3 = {16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 16};
  fx.effects.chainLevel = 90;
  fx.effects.offMainBus = true;
  fx.effects.chorusSend = 33;
  fx.effects.reverbSend = 77;
  set.programs.push_back(fx);
  return set;
}

inline std::shared_ptr<const tonegen::SoundData> fixtureData() {
  // Loaded at the first call and then shared by the generators of the test program; it is const,
  // so one test cannot change it for another.
  static const std::shared_ptr<const tonegen::SoundData> data = [] {
    auto d = std::make_shared<tonegen::SoundData>();
    soundkit::load(soundfix::writeSoundFiles(fixtureSet()), *d);
    return d;
  }();
  return data;
}

// The sound set without user banks.
inline std::shared_ptr<const tonegen::SoundData> dataWithoutUserBanks() {
  // Loads anew at each call. The factory programs, "Fx Program" among them, stay.
  soundfix::SoundSet set = fixtureSet();
  set.userBank1.clear();
  set.userBank2.clear();
  set.userDrumBank.clear();
  auto d = std::make_shared<tonegen::SoundData>();
  soundkit::load(soundfix::writeSoundFiles(set), *d);
  return d;
}

struct FxCall {
  std::string what;
  int a = 0, b = 0, c = 0;
  audio::SPackedFxSetting packed{};
  // Leaves packed out, so two loadVariation calls with the same slot and effect number compare
  // equal whatever else they carry; a test has to look at packed itself.
  bool operator==(const FxCall& o) const { return what == o.what && a == o.a && b == o.b && c == o.c; }
};
// Lets a failed comparison print the calls in readable form.
inline std::ostream& operator<<(std::ostream& os, const FxCall& call) {
  return os << call.what << "(" << call.a << ", " << call.b << ", " << call.c << ")";
}

class RecordingFx : public tonegen::ITgEffects {
 public:
  std::vector<FxCall> calls;
  // What loadVariation returns; a test can set it to play a different result.
  int loadResult = 0;

  void noteOn(int ch, int note, int vel) override { add("noteOn", ch, note, vel); }
  void noteOff(int ch, int note, int vel) override { add("noteOff", ch, note, vel); }
  void controlChange(int ch, int cc, int v) override { add("controlChange", ch, cc, v); }
  void channelPressure(int ch, int v) override { add("channelPressure", ch, v); }
  void pitchBend(int ch, int v) override { add("pitchBend", ch, v); }
  void allSoundOff(int ch) override { add("allSoundOff", ch); }
  void resetAllControllers(int ch) override { add("resetAllControllers", ch); }
  int loadVariation(int slot, const audio::SPackedFxSetting& packed) override {
    add("loadVariation", slot, packed.effectNumber);
    // add() has just appended this call, so back() is the record that the settings belong to.
    calls.back().packed = packed;
    return loadResult;
  }
  void setEffectType(int slot, int number, int useDefaults) override { add("setEffectType", slot, number, useDefaults); }
  void setChainLevel(int pair, int level) override { add("setChainLevel", pair, level); }

  // Copies of the calls with this name, in the order they came.
  std::vector<FxCall> named(const std::string& what) const {
    std::vector<FxCall> out;
    for (const FxCall& c : calls)
      if (c.what == what) out.push_back(c);
    return out;
  }

 private:
  // Arguments a call does not have stay 0, and expected values have to be written that way.
  void add(const char* what, int a, int b = 0, int c = 0) { calls.push_back({what, a, b, c}); }
};

// Every call with the sample of the block it happened at (the start of the next span).
class RecordingVoices : public tonegen::ITgVoices {
 public:
  struct Call {
    std::string what;
    int channel, a, b;
    int sample;  // samples rendered in the current block before the call
  };
  std::vector<Call> calls;
  int rendered = 0;  // samples of the current block

  // Recorded with channel -1, as a reset belongs to no channel.
  void reset() override { add("reset", -1); }
  void noteOn(int ch, int key, int vel) override { add("noteOn", ch, key, vel); }
  void noteOff(int ch, int key) override { add("noteOff", ch, key); }
  void damper(int ch, int v) override { add("damper", ch, v); }
  void sostenuto(int ch, int v) override { add("sostenuto", ch, v); }
  void releaseKeys(int ch) override { add("releaseKeys", ch); }
  void endVoices(int ch) override { add("endVoices", ch); }
  void copyPartCCsToKeyVoices(int ch) override { add("copyControllers", ch); }
  void render(float* const* buses, int first, int count) override {
    // The end of this span is where the next begins. After a span of 10 samples from 0, a call is
    // recorded at 10, meaning before the block's eleventh sample.
    rendered = first + count;
    for (int b = 0; b < tonegen::kTgBusCount; ++b)
      for (int i = first; i < first + count; ++i) buses[b][i] = 0.0f;
  }
  std::vector<Call> named(const std::string& what) const {
    std::vector<Call> out;
    for (const Call& c : calls)
      if (c.what == what) out.push_back(c);
    return out;
  }

 private:
  void add(const char* what, int ch, int a = 0, int b = 0) { calls.push_back({what, ch, a, b, rendered}); }
};

// Six 64-frame buses.
struct Buses {
  float data[tonegen::kTgBusCount][64];
  float* table[tonegen::kTgBusCount];
  // The table points into this object's own data, so a copy would still point at the original's
  // buffers. The odd fill value tells samples nobody wrote from rendered zeros.
  Buses() {
    for (int b = 0; b < tonegen::kTgBusCount; ++b) table[b] = data[b];
    fill(12345.0f);
  }
  void fill(float v) {
    for (auto& bus : data)
      for (float& s : bus) s = v;
  }
};

struct Generator {
  RecordingFx fx;
  RecordingVoices voices;
  Buses buses;
  // Declared last so that it is destroyed first, while the effects, voices and buses it was given
  // pointers to still exist. For the same reason a Generator must stay where it was built.
  std::unique_ptr<tonegen::CToneGenerator> tg;

  explicit Generator(std::shared_ptr<const tonegen::SoundData> data = fixtureData()) {
    tonegen::STgOptions options;
    options.soundData = std::move(data);
    options.effects = &fx;
    options.voices = &voices;
    tg = std::make_unique<tonegen::CToneGenerator>(options);
    // Construction already makes calls of its own; clearing them lets a test count from zero.
    fx.calls.clear();
    voices.calls.clear();
  }
  // One 64-frame block.
  void render() {
    // Without this, a call before the block's first span would carry the sample count of the
    // previous block.
    voices.rendered = 0;
    tg->render(nullptr, buses.table, 64);
  }
  void midi(uint8_t status, int channel, uint8_t d1, uint8_t d2 = 0) { tg->putMidiMessage(status, channel, d1, d2, 0); }
  void cc(int channel, uint8_t controller, uint8_t value) { midi(0xB0, channel, controller, value); }
  void sysEx(std::vector<uint8_t> message) { tg->putSysEx(message.data(), static_cast<int>(message.size()), 0); }
  std::string name(int part) const { return tg->partProgramName(part); }
};

// Fills up to 16 characters: "Sine" gets 12 spaces. The name must not be longer, as the unsigned
// subtraction would wrap around.
inline std::string padded(const std::string& name) { return name + std::string(16 - name.size(), ' '); }

}  // namespace tgkit
