#pragma once
// The audio thread's incidents: the counters, the ring of events waiting to be printed and
// how many lost events the drain has reported, owned by one object for the whole process.
//
// Threads. The audio thread is the ring's one producer and writes the counters (atomic words,
// read by any thread); the application's diagnostics drain is the ring's one consumer and
// alone owns the count of lost events it has reported.
//
// Lifetime. The audio thread may post until the process ends and no thread is joined at exit,
// so the object has static storage, is initialised before any code runs (constant
// initialisation) and needs no destruction.
#include <cstdint>
#include <type_traits>

#include "Utility/SpscRing.h"
#include "audio/AudioDiagnostics.h"

namespace audio {

class AudioIncidentLog {
 public:
  struct SEvent {
    EAudioEvent event = AudioEvent_OpenFailed;
    EAudioStream stream = Stream_None;
    int32_t value = 0;
  };

  constexpr AudioIncidentLog() = default;
  AudioIncidentLog(const AudioIncidentLog&) = delete;
  AudioIncidentLog& operator=(const AudioIncidentLog&) = delete;

  SAudioCounters& counters() { return m_oCounters; }

  // Audio thread: false when the ring is full.
  bool post(const SEvent& e) { return m_oEvents.push(e); }

  // The drain: applies print to each pending event; how many there were.
  template <class F>
  uint32_t drain(F print) {
    return m_oEvents.drain(print);
  }
  // The drain: the events lost since it last asked (0 when none).
  uint32_t takeNewlyLost() {
    const uint32_t lost = m_oCounters.lostEvents.load(std::memory_order_relaxed);
    const uint32_t fresh = lost - m_uReportedLost;
    m_uReportedLost = lost;
    return fresh;
  }

 private:
  TSpscRing<SEvent, 64> m_oEvents;
  SAudioCounters m_oCounters;
  uint32_t m_uReportedLost = 0;
};

static_assert(std::is_trivially_destructible<AudioIncidentLog>::value, "the incident log is never destroyed");

}  // namespace audio
