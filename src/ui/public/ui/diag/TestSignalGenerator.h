#pragma once
// The test signal of the diagnosis pages and the script: a fixed sine, an exponential sweep,
// a tone that follows note numbers and pitch bend, and a pattern that puts 0x55 into each byte
// lane of the output word in turn. The audio thread calls render on every 64-frame block in
// every boot mode; the other methods run on the UI or the script thread. Everything the two
// sides share is a lock-free atomic, read afresh per frame, so a change sounds within a block.
#include <atomic>
#include <cstdint>

#include "audio/StereoBlock.h"

class TestSignalGenerator {
 public:
  enum EParam {
    Param_Mode = 0,
    Param_LowFrequency,
    Param_HighFrequency,
    Param_SweepSeconds,
    Param_SweepDirection,
    Param_Volume,
    Param_Channels,
    Param_ManualFrequency,
    Param_Count
  };
  enum EMode { Mode_Fixed = 0, Mode_Sweep, Mode_Note, Mode_BytePattern };

  static constexpr float kSampleRate = 44100.0f;
  static constexpr uint32_t kPatternFramesPerLane = 220500;  // 5 s

  TestSignalGenerator();

  // Clamps the value to the parameter's range and applies it; an unknown index does nothing.
  void setParam(int index, float value);
  float param(int index) const;

  void start();
  void stop();
  void resume();
  void noteOn(int note);
  void noteOff();
  void pitchBend(int value);

  // Adds the tone to the block (saturated to 24 bits), or sets the byte-lane pattern over it.
  // Audio thread only: no allocation, no lock.
  void render(audio::StereoBlock block);

  bool isRunning() const { return m_running.load(std::memory_order_relaxed) != 0; }
  bool isOn() const { return m_on.load(std::memory_order_relaxed) != 0.0f; }
  float phaseIncrement() const { return m_increment.load(std::memory_order_relaxed); }
  float leftGain() const { return m_leftGain.load(std::memory_order_relaxed); }
  float rightGain() const { return m_rightGain.load(std::memory_order_relaxed); }
  float bendSemitones() const { return m_bend.load(std::memory_order_relaxed); }

  // One sample of the sine approximation for a phase in (-1, 1].
  static float sineOfPhase(float phase);

 private:
  void applyNoteIncrement();
  static float relaxed(const std::atomic<float>& value) { return value.load(std::memory_order_relaxed); }
  static void put(std::atomic<float>& target, float value) { target.store(value, std::memory_order_relaxed); }

  std::atomic<float> m_params[Param_Count];
  std::atomic<uint8_t> m_running{0};
  std::atomic<float> m_on{0.0f};
  std::atomic<float> m_increment{0.0f};
  std::atomic<float> m_note{60.0f};
  std::atomic<float> m_bend{0.0f};
  std::atomic<float> m_leftGain{0.0f}, m_rightGain{0.0f};
  std::atomic<float> m_sweepStep{0.0f};
  std::atomic<float> m_sweepOctaves{0.0f};
  // Resets of the phase (to 0.5) and the sweep position (to 0) for the next block.
  std::atomic<uint8_t> m_phaseReset{0}, m_sweepReset{0};
  // Audio thread only.
  float m_phase = 0.5f;
  float m_sweepPosition = 0.0f;
  float m_sweepShape = 0.0f;
  uint32_t m_patternFrames = 0;
  uint32_t m_patternLane = 0;
};

// The program's one generator, made when the audio side starts (nullptr before).
extern std::atomic<TestSignalGenerator*> testSignalGenerator;
// Makes the one generator once (later calls return it); any thread.
TestSignalGenerator& initTestSignalGenerator();
// The audio thread's hooks: renders the generator into the block once it exists; whether the
// block it rendered is the byte-lane pattern (running in mode 3), which goes out unchanged.
void renderTestSignal(audio::StereoBlock block);
bool isTestPatternActive();

namespace api::test {
void soundStart();
void soundStop();
void soundContinue();
void soundNoteOn(int note);
void soundNoteOff();
void soundSetParamMode(int value);
void soundSetParamLowFreq(int value);
void soundSetParamHighFreq(int value);
void soundSetParamSweepSpeed(int value);
void soundSetParamSweepDirection(int value);
void soundSetParamVolume(int value);
void soundSetParamLR(int value);
void soundSetParamManualFreq(int value);
void soundPitchBend(int value);
void soundStart1kHz();
}  // namespace api::test
