/*
 * Adds a test tone to the audio block, or fills the block with a fixed byte pattern in its place.
 * Control calls clamp a parameter, store it and derive what the audio side needs from it: a phase
 * increment, two gains, a sweep step and a width in octaves. They do not touch the phase or the
 * sweep position; they raise reset flags, which render() consumes at the start of a tone block.
 * The running flag is stored with release after the values it depends on, and render() loads it
 * with acquire before reading them. The api::test functions create the single generator on first
 * use, and until then renderTestSignal() leaves the block alone.
 */
#include "ui/diag/TestSignalGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

struct SParamRange {
  float low, high, initial;
};
// Indexed by parameter number, so the rows must stay in the order of the Param_ values. The lower
// limits of both sweep frequencies and of the sweep time are above zero, which keeps the log2 and
// the divisions in setParam() finite.
constexpr SParamRange kRanges[TestSignalGenerator::Param_Count] = {
    {0, 3, 0}, {50, 300, 80}, {200, 10000, 3000}, {1, 20, 4},
    {0, 2, 0}, {0, 100, 50},  {0, 2, 0},          {50, 15000, 1000},
};

constexpr float kFullScale = 8388608.0f;  // 2^23
constexpr int32_t kSampleMax = (1 << 23) - 1;
constexpr int32_t kSampleMin = -(1 << 23);
constexpr uint32_t kPatternByte = 0x55;

// The sum is made in 64 bits so that it cannot overflow before the clamp: 8388000 + 1000 gives
// 8389000, which is held at 8388607.
int32_t saturatedSum(int32_t held, int32_t tone) {
  const int64_t sum = int64_t(held) + tone;
  return int32_t(std::clamp<int64_t>(sum, kSampleMin, kSampleMax));
}

// Keeps a phase in (-1, 1] whatever the increment that took it past 1.
float wrappedPhase(float phase) {
  // Whole turns of 2 are removed: 2.5 needs one and becomes 0.5, while exactly 1 stays. Increments
  // are positive, so there is no lower side to wrap.
  if (phase > 1.0f) phase -= 2.0f * std::ceil((phase - 1.0f) * 0.5f);
  return phase;
}

}  // namespace

TestSignalGenerator::TestSignalGenerator() {
  // Every default stored first, so the frequency limits compare defaults; then each applied.
  for (int i = 0; i < Param_Count; ++i) put(m_params[i], kRanges[i].initial);
  for (int i = Param_Mode + 1; i < Param_Count; ++i) setParam(i, kRanges[i].initial);
}

float TestSignalGenerator::param(int index) const {
  return index >= 0 && index < Param_Count ? relaxed(m_params[index]) : 0.0f;
}

void TestSignalGenerator::setParam(int index, float value) {
  // NaN has to go here, because it would pass through the clamp and converting it to int is
  // undefined.
  if (index < 0 || index >= Param_Count || std::isnan(value)) return;
  value = std::clamp(value, kRanges[index].low, kRanges[index].high);
  const float volume = relaxed(m_params[Param_Volume]) / 100.0f;
  switch (index) {
    case Param_Mode: {
      const int mode = int(value);
      // Choosing the current mode again returns before any reset, so a sounding tone keeps its
      // phase.
      if (mode == int(relaxed(m_params[Param_Mode]))) return;
      put(m_params[Param_Mode], float(mode));
      if (mode == Mode_Fixed) {
        // A sweep and a note both overwrite the shared increment, so the manual frequency has to
        // be put back.
        put(m_increment, 2.0f * relaxed(m_params[Param_ManualFrequency]) / kSampleRate);
        m_phaseReset.store(1, std::memory_order_release);
      } else if (mode == Mode_Sweep) {
        m_sweepReset.store(1, std::memory_order_release);
        m_phaseReset.store(1, std::memory_order_release);
      } else if (mode == Mode_Note) {
        put(m_bend, 0.0f);
        m_phaseReset.store(1, std::memory_order_release);
      }
      return;
    }
    case Param_LowFrequency:
      // Low is held at or below high, so the octave count is never negative. With high at 200, a
      // low of 300 is stored as 200 and the sweep spans 0 octaves.
      value = std::min(value, relaxed(m_params[Param_HighFrequency]));
      put(m_params[index], value);
      put(m_sweepOctaves, std::log2(relaxed(m_params[Param_HighFrequency]) / value));
      return;
    case Param_HighFrequency:
      value = std::max(value, relaxed(m_params[Param_LowFrequency]));
      put(m_params[index], value);
      put(m_sweepOctaves, std::log2(value / relaxed(m_params[Param_LowFrequency])));
      return;
    case Param_SweepSeconds:
      put(m_params[index], value);
      // The share of a sweep covered in one frame, so the position runs from 0 to 1 in the given
      // number of seconds.
      put(m_sweepStep, 1.0f / (kSampleRate * value));
      return;
    case Param_SweepDirection:
      put(m_params[index], float(int(value)));
      return;
    case Param_Volume:
      put(m_params[index], value);
      put(m_leftGain, value / 100.0f);
      put(m_rightGain, value / 100.0f);
      return;
    case Param_Channels: {
      const int channels = int(value);
      put(m_params[index], float(channels));
      put(m_leftGain, channels == 2 ? 0.0f : volume);
      put(m_rightGain, channels == 1 ? 0.0f : volume);
      return;
    }
    case Param_ManualFrequency:
      put(m_params[index], value);
      // One cycle spans 2 units of phase, hence the factor 2.
      put(m_increment, 2.0f * value / kSampleRate);
      return;
  }
}

void TestSignalGenerator::start() {
  if (int(relaxed(m_params[Param_Mode])) == Mode_Note || isOn()) return;
  // Both resets and the on value are stored before the running flag, so a block that sees the flag
  // also sees them.
  m_sweepReset.store(1, std::memory_order_release);
  m_phaseReset.store(1, std::memory_order_release);
  put(m_on, 1.0f);
  m_running.store(1, std::memory_order_release);
}

void TestSignalGenerator::stop() {
  if (int(relaxed(m_params[Param_Mode])) == Mode_Note || !isOn()) return;
  m_running.store(0, std::memory_order_release);
  put(m_on, 0.0f);
}

// Unlike start(), raises no reset, so the tone goes on from the phase at which it stopped.
void TestSignalGenerator::resume() {
  if (int(relaxed(m_params[Param_Mode])) != Mode_Fixed || isOn()) return;
  put(m_on, 1.0f);
  m_running.store(1, std::memory_order_release);
}

void TestSignalGenerator::applyNoteIncrement() {
  // Note 69 is A at 440 Hz, and 880 is twice that because a cycle is 2 units long. Note 81 without
  // bend is 12 semitones up, which doubles the increment to that of 880 Hz.
  const float semitones = relaxed(m_note) - 69.0f + relaxed(m_bend);
  put(m_increment, 880.0f * std::exp2(semitones / 12.0f) / kSampleRate);
}

void TestSignalGenerator::noteOn(int note) {
  if (int(relaxed(m_params[Param_Mode])) != Mode_Note) return;
  put(m_note, float(std::clamp(note, 0, 127)));
  // A note played while another sounds changes the pitch only; a phase reset there would make the
  // wave jump.
  if (!isOn()) {
    m_phaseReset.store(1, std::memory_order_release);
    put(m_on, 1.0f);
  }
  applyNoteIncrement();
  m_running.store(1, std::memory_order_release);
}

void TestSignalGenerator::noteOff() {
  if (int(relaxed(m_params[Param_Mode])) != Mode_Note || !isOn()) return;
  m_running.store(0, std::memory_order_release);
  put(m_on, 0.0f);
}

void TestSignalGenerator::pitchBend(int value) {
  // The 14-bit value is centred on 8192 and scaled to semitones: 0 gives -12, 8192 gives 0 and
  // 16383 just under +12. With no tone on, the bend is kept for the next note.
  put(m_bend, float(std::clamp(value, 0, 16383) - 8192) * 3.0f / 2048.0f);
  if (isOn()) applyNoteIncrement();
}

// An odd polynomial close to sin(t * pi / 2), for t from -1 to 1. Taking the absolute phase makes
// the wave continuous where the phase wraps from 1 to -1. At phase 1 the result is about 1.00007,
// so a full-volume peak slightly exceeds the sample range and relies on saturatedSum().
float TestSignalGenerator::sineOfPhase(float phase) {
  const float t = 2.0f * (std::fabs(phase) - 0.5f);
  const float t2 = t * t;
  return t * (1.5703202f + t2 * (-0.6421143f + t2 * 0.071859956f));
}

void TestSignalGenerator::render(audio::StereoBlock block) {
  if (m_running.load(std::memory_order_acquire) == 0) return;
  const int mode = int(relaxed(m_params[Param_Mode]));
  if (mode == Mode_BytePattern) {
    for (int i = 0; i < audio::kPeriodFrames; ++i) {
      // The shift is unsigned and moves the byte up one lane at a time: lane 0 gives 0x55, lane 2
      // gives 0x550000. The word replaces the block's content, and volume and channel choice do
      // not affect it.
      const int32_t word = int32_t(uint32_t(kPatternByte) << (8 * m_patternLane));
      block.left[i] = word;
      block.right[i] = word;
      if (++m_patternFrames >= kPatternFramesPerLane) {  // 5 s a lane, then the next
        m_patternFrames = 0;
        m_patternLane = (m_patternLane + 1) & 3;
      }
    }
    return;
  }

  const float on = relaxed(m_on);
  const float left = relaxed(m_leftGain) * kFullScale * on;
  const float right = relaxed(m_rightGain) * kFullScale * on;
  float increment = relaxed(m_increment);
  // Resets asked for by start, a mode change or a note apply at the block's start.
  if (m_phaseReset.exchange(0, std::memory_order_acq_rel)) m_phase = 0.5f;
  if (m_sweepReset.exchange(0, std::memory_order_acq_rel)) m_sweepPosition = 0.0f;
  float phase = m_phase;
  const bool sweeping = mode == Mode_Sweep && on != 0.0f;
  float position = m_sweepPosition;
  if (sweeping) {
    const float step = relaxed(m_sweepStep);
    const float octaves = relaxed(m_sweepOctaves);
    const float base = 2.0f * relaxed(m_params[Param_LowFrequency]) / kSampleRate;
    const int direction = int(relaxed(m_params[Param_SweepDirection]));
    for (int i = 0; i < audio::kPeriodFrames; ++i) {
      position += step;
      // One subtraction is enough, as a step is far smaller than 1.
      if (position > 1.0f) position -= 1.0f;
      // Direction 0 rises, 1 falls, and 2 rises and then falls within one sweep: positions 0.25
      // and 0.75 both give 0.5.
      if (direction == 0)
        m_sweepShape = position;
      else if (direction == 1)
        m_sweepShape = 1.0f - position;
      else if (direction == 2)
        m_sweepShape = position > 0.5f ? 2.0f - 2.0f * position : 2.0f * position;
      // Equal times cover equal numbers of octaves. From 80 to 3000 Hz, a shape of 0.5 gives about
      // 490 Hz, the geometric mean.
      increment = base * std::exp2(m_sweepShape * octaves);
      phase = wrappedPhase(phase + increment);
      const float y = sineOfPhase(phase);
      block.left[i] = saturatedSum(block.left[i], int32_t(left * y));
      block.right[i] = saturatedSum(block.right[i], int32_t(y * right));
    }
    // A change the UI made during the block yields to the sweep, as it would a frame later.
    put(m_increment, increment);
    m_sweepPosition = position;
  } else {
    for (int i = 0; i < audio::kPeriodFrames; ++i) {
      phase = wrappedPhase(phase + increment);
      const float y = sineOfPhase(phase);
      block.left[i] = saturatedSum(block.left[i], int32_t(left * y));
      block.right[i] = saturatedSum(block.right[i], int32_t(y * right));
    }
  }
  m_phase = phase;
}

std::atomic<TestSignalGenerator*> testSignalGenerator{nullptr};

TestSignalGenerator& initTestSignalGenerator() {
  if (TestSignalGenerator* generator = testSignalGenerator.load(std::memory_order_acquire)) return *generator;
  auto* made = new TestSignalGenerator();  // never destroyed: the audio thread holds it
  TestSignalGenerator* first = nullptr;
  // On failure the exchange writes the winner's pointer into first, which is what the last line
  // returns.
  if (testSignalGenerator.compare_exchange_strong(first, made, std::memory_order_acq_rel)) return *made;
  delete made;  // another thread made it first
  return *first;
}

void renderTestSignal(audio::StereoBlock block) {
  if (TestSignalGenerator* generator = testSignalGenerator.load(std::memory_order_acquire))
    generator->render(block);
}

bool isTestPatternActive() {
  const TestSignalGenerator* generator = testSignalGenerator.load(std::memory_order_acquire);
  return generator && generator->isRunning() &&
         int(generator->param(TestSignalGenerator::Param_Mode)) == TestSignalGenerator::Mode_BytePattern;
}

namespace api::test {
namespace {
TestSignalGenerator& labelled(const char* label) {
  std::puts(label);
  return initTestSignalGenerator();
}
}  // namespace

void soundStart() { labelled("TestSignal SoundStart ").start(); }
void soundStop() { labelled("TestSignal SoundStop ").stop(); }
void soundContinue() { labelled("TestSignal soundContinue ").resume(); }
void soundNoteOn(int note) { labelled("TestSignal soundNoteOn ").noteOn(note); }
void soundNoteOff() { labelled("TestSignal soundNoteOff ").noteOff(); }
void soundSetParamMode(int value) { labelled("TestSignal setMode Parameter ").setParam(0, float(value)); }
void soundSetParamLowFreq(int value) { labelled("TestSignal setLowFreq Parameter ").setParam(1, float(value)); }
void soundSetParamHighFreq(int value) { labelled("TestSignal setHighFreq Parameter ").setParam(2, float(value)); }
void soundSetParamSweepSpeed(int value) { labelled("TestSignal setSweepSpeed Parameter ").setParam(3, float(value)); }
void soundSetParamSweepDirection(int value) {
  labelled("TestSignal setSweepDirection Parameter ").setParam(4, float(value));
}
void soundSetParamVolume(int value) { labelled("TestSignal setVolume Parameter ").setParam(5, float(value)); }
void soundSetParamLR(int value) { labelled("TestSignal setLR Parameter ").setParam(6, float(value)); }
void soundSetParamManualFreq(int value) {
  labelled("TestSignal set Manual Freq Parameter ").setParam(7, float(value));
}
void soundPitchBend(int value) { labelled("TestSignal ChangePitchBend ").pitchBend(value); }
// Volume and channel choice stay as they were last set. If the generator is already on, start()
// does nothing and the running tone takes the new settings.
void soundStart1kHz() {
  TestSignalGenerator& generator = initTestSignalGenerator();
  generator.setParam(0, 0);
  generator.setParam(7, 1000);
  generator.start();
}
}  // namespace api::test
