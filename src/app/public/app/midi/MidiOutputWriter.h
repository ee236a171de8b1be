#pragma once
// The one MIDI out writer: every thread that routes MIDI writes through it. Each message goes
// out whole and contiguous on the first output that opened; a device that takes bytes slowly
// gets the rest of a message for about 2 ms, then the message is dropped and counted. After a
// drop the next message gets a single try until the device takes bytes again, so a stalled or
// unplugged device never holds its callers.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "Utility/ByteSpinLock.h"
#include "app/midi/RawMidiBackend.h"

namespace app {
namespace midi {

class MidiOutputWriter {
 public:
  static constexpr int64_t kRetryNs = 2000000;
  // The clock of the retry bound and the pause between two tries; the defaults are
  // CLOCK_MONOTONIC and a sleep of 100 microseconds.
  using NowNs = int64_t (*)();
  using Pause = void (*)();
  static int64_t monotonicNs();
  static void shortPause();

  explicit MidiOutputWriter(NowNs pfnNow = &monotonicNs, Pause pfnPause = &shortPause)
      : m_pfnNow(pfnNow), m_pfnPause(pfnPause) {}

  // Appends an output (in table order); any thread.
  void add(std::unique_ptr<RawMidiOutput> poOutput);
  // 0 when the message went out whole, -1 when no output is open or it was dropped.
  int write(const uint8_t* pkbyBytes, int nCount);
  bool hasOutput() const { return m_nOutputs.load(std::memory_order_acquire) > 0; }
  uint32_t droppedMessages() const { return m_uDropped.load(std::memory_order_relaxed); }

 private:
  bool writeWhole(RawMidiOutput& roOutput, const uint8_t* pkbyBytes, int nCount);

  NowNs m_pfnNow;
  Pause m_pfnPause;
  CByteSpinLock m_byLock;
  std::vector<std::unique_ptr<RawMidiOutput>> m_vOutputs;  // under the lock
  std::atomic<int> m_nOutputs{0};
  bool m_bStalled = false;  // under the lock
  std::atomic<uint32_t> m_uDropped{0};
};

}  // namespace midi
}  // namespace app
