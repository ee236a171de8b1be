#pragma once
// The metronome: the click's controls (its level, each layer's level, the trigger waiting for
// the next block) and the metronome's meter and on/off flag, owned by one object for the
// whole process.
//
// Threads. Every member is one atomic word and the word is the hand-over: the script, the
// user interface and the engine pump write the levels, the meter and the flag and post a
// trigger; the audio thread only reads the levels and takes the trigger (exchange) at the
// start of its block (MetronomeClick::render). The meter's numerator and denominator are two
// words, each written and read on its own.
//
// Lifetime. The audio thread may render until the process ends and no thread is joined at
// exit, so the object has static storage, is initialised before any code runs (constant
// initialisation) and needs no destruction; its accessor is inline, so the audio thread
// reaches a member at the cost of a global.
#include <atomic>
#include <cstdint>
#include <type_traits>

namespace audio {

class Metronome {
 public:
  static constexpr int kLayers = 5;
  static constexpr float kLevelMax = 100.0f;
  static constexpr int kNoTrigger = -1;

  constexpr Metronome() = default;
  Metronome(const Metronome&) = delete;
  Metronome& operator=(const Metronome&) = delete;

  // The click's level 0..100 and its gain (level / 100).
  void setLevel(float level) {
    m_fLevel.store(level, std::memory_order_relaxed);
    m_fGain.store(level * 0.01f, std::memory_order_relaxed);
  }
  float level() const { return m_fLevel.load(std::memory_order_relaxed); }
  float gain() const { return m_fGain.load(std::memory_order_relaxed); }

  void setLayerLevel(int layer, float level) { m_afLayerLevel[layer].store(level, std::memory_order_relaxed); }
  float layerLevel(int layer) const { return m_afLayerLevel[layer].load(std::memory_order_relaxed); }

  void postTrigger(int layer) { m_nPendingTrigger.store(layer, std::memory_order_release); }
  // Audio thread: the layer posted last, or kNoTrigger.
  int takeTrigger() { return m_nPendingTrigger.exchange(kNoTrigger, std::memory_order_acquire); }

  void setMeter(int numerator, int denominator) {
    m_nNumerator.store(numerator, std::memory_order_relaxed);
    m_nDenominator.store(denominator, std::memory_order_relaxed);
  }
  int numerator() const { return m_nNumerator.load(std::memory_order_relaxed); }
  int denominator() const { return m_nDenominator.load(std::memory_order_relaxed); }

  void setOn(bool on) { m_byOn.store(on ? 1 : 0, std::memory_order_relaxed); }
  bool isOn() const { return m_byOn.load(std::memory_order_relaxed) != 0; }

  // Back to the initial settings, nothing pending.
  void resetClick() {
    setLevel(kLevelMax);
    for (auto& level : m_afLayerLevel) level.store(1.0f, std::memory_order_relaxed);
    m_nPendingTrigger.store(kNoTrigger, std::memory_order_relaxed);
  }
  void resetMeter() {
    setMeter(4, 4);
    setOn(false);
  }

 private:
  std::atomic<float> m_fLevel{kLevelMax};
  std::atomic<float> m_fGain{kLevelMax * 0.01f};
  std::atomic<float> m_afLayerLevel[kLayers] = {{1.0f}, {1.0f}, {1.0f}, {1.0f}, {1.0f}};
  std::atomic<int> m_nPendingTrigger{kNoTrigger};
  std::atomic<int> m_nNumerator{4};
  std::atomic<int> m_nDenominator{4};
  std::atomic<uint8_t> m_byOn{0};
};

static_assert(std::is_trivially_destructible<Metronome>::value, "the metronome is never destroyed");

// The program's one metronome.
inline Metronome& metronome() {
  static Metronome s_oMetronome;
  return s_oMetronome;
}

}  // namespace audio
