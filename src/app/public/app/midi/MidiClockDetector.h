#pragma once
// Follows an external MIDI clock: the intervals between timing clock bytes, averaged over 32
// clocks, give the tempo handed to the global tempo; a watchdog called every 500 ms notices
// when the clock has stopped. Intervals come from an integer clock in nanoseconds.
//
// Threads: onMidiClock runs on the MIDI input thread, which alone owns the interval ring;
// checkMidiClockLost runs on the watchdog's thread; a reset may be asked for from any thread
// and is carried out by the input thread before its next clock byte.
#include <atomic>
#include <cstdint>

#include "app/Services.h"

namespace app {
namespace midi {

class MidiClockDetector final : public app::ClockDetector {
 public:
  static constexpr int kRingSize = 32;
  static constexpr uint32_t kResetIntervalNs = 20833334;  // 120 BPM at 24 clocks a quarter
  static constexpr uint32_t kMinIntervalNs = 10416667;    // 240 BPM
  static constexpr uint32_t kMaxIntervalNs = 83333336;    // 30 BPM
  using NowNs = int64_t (*)();
  // CLOCK_BOOTTIME in nanoseconds.
  static int64_t bootTimeNs();

  explicit MidiClockDetector(NowNs pfnNow = &bootTimeNs);

  // The MIDI clock setting (user setting 16): 0 internal clock, 1 external MIDI clock.
  void setMidiClockSetting(int nValue) { m_byExternal.store(nValue != 0 ? 1 : 0, std::memory_order_relaxed); }
  bool followsExternalClock() const { return m_byExternal.load(std::memory_order_relaxed) != 0; }

  void onMidiClock();
  void checkMidiClockLost();
  // Back to 120 BPM with no clock seen; the count restarts at once, the ring before the next
  // clock byte.
  void resetMidiClockDetector() override;

 private:
  void applyReset();

  NowNs m_pfnNow;
  std::atomic<uint8_t> m_byExternal{0};
  std::atomic<bool> m_bResetRequested{false};
  std::atomic<int32_t> m_nClockCount{0};
  std::atomic<int32_t> m_nWatchedCount{-1};
  // The input thread's own.
  uint32_t m_auRingNs[kRingSize];
  int m_nIndex = 0;
  int64_t m_nLastNs = 0;
  bool m_bHaveLast = false;
};

// The process's detector.
MidiClockDetector& midiClockDetector();

}  // namespace midi
}  // namespace app

// The process's detector: the input thread's timing clock byte (F8), and the watchdog.
void onMidiClock(uint8_t byClock = 0xF8);
void checkMidiClockLost();
