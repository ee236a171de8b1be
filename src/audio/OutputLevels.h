#pragma once
// The output's levels: the master volume (as set and as the Q15 gain the period pipeline
// applies), the audio-in thru switch and the level meter's four peaks, owned by one object
// for the whole process.
//
// Threads. The script thread and the user interface set the volume and the switch and read
// and reset the meter; the audio thread reads the gain and the switch once per period and
// raises the peaks. Every member is one atomic word and the word is the hand-over; a peak is
// only ever raised in one compare-exchange step, so a reset from a reading thread meanwhile is
// never undone.
//
// Lifetime. The audio thread may run until the process ends and no thread is joined at exit,
// so the object has static storage, is initialised before any code runs (constant
// initialisation) and needs no destruction.
#include <atomic>
#include <cstdint>
#include <type_traits>

namespace audio {

class OutputLevels {
 public:
  static constexpr int kMeterChannels = 4;
  static constexpr int32_t kFullGain = 32767;

  constexpr OutputLevels() = default;
  OutputLevels(const OutputLevels&) = delete;
  OutputLevels& operator=(const OutputLevels&) = delete;

  void setMasterVolume(float volume, int32_t gain) {
    m_fMasterVolume.store(volume, std::memory_order_relaxed);
    m_nMasterGain.store(gain, std::memory_order_relaxed);
  }
  float masterVolume() const { return m_fMasterVolume.load(std::memory_order_relaxed); }
  int32_t masterGain() const { return m_nMasterGain.load(std::memory_order_relaxed); }

  void setAudioInThru(bool on) { m_byAudioInThru.store(on ? 1 : 0, std::memory_order_relaxed); }
  bool isAudioInThru() const { return m_byAudioInThru.load(std::memory_order_relaxed) != 0; }

  int32_t peak(int channel) const { return m_anPeaks[channel].load(std::memory_order_relaxed); }
  void raisePeak(int channel, int32_t peak) {
    int32_t held = m_anPeaks[channel].load(std::memory_order_relaxed);
    while (peak > held && !m_anPeaks[channel].compare_exchange_weak(held, peak, std::memory_order_relaxed)) {
    }
  }
  void resetMeter() {
    for (auto& peak : m_anPeaks) peak.store(0, std::memory_order_relaxed);
  }

  void reset() {
    m_fMasterVolume.store(1.0f);
    m_nMasterGain.store(kFullGain);
    m_byAudioInThru.store(1);
    resetMeter();
  }

 private:
  std::atomic<float> m_fMasterVolume{1.0f};
  std::atomic<int32_t> m_nMasterGain{kFullGain};
  std::atomic<uint8_t> m_byAudioInThru{1};
  std::atomic<int32_t> m_anPeaks[kMeterChannels] = {};
};

static_assert(std::is_trivially_destructible<OutputLevels>::value, "the output's levels are never destroyed");

}  // namespace audio
