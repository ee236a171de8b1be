#pragma once
// The audio thread never prints: it counts what goes wrong and posts one event per incident
// into a fixed ring; another thread (the application's diagnostics drain) prints them. The
// counters and the ring are one object's (AudioIncidentLog.h).
#include <atomic>
#include <cstdint>

namespace audio {

enum EAudioEvent : uint8_t {
  AudioEvent_OpenFailed,        // stream, error
  AudioEvent_ConfigFailed,      // stream, error: the device was opened but not configured
  AudioEvent_WriteRecovered,    // stream, error
  AudioEvent_ReadRecovered,     // stream, error
  AudioEvent_RecoverFailed,     // stream, error
  AudioEvent_Vanished,          // stream, error: the device was closed
  AudioEvent_ShortPeriod,       // stream, frames missing when the period ended
  AudioEvent_ClockPacing,       // no playback device: paced on the monotonic clock
  AudioEvent_NoRealTime,        // error: SCHED_FIFO refused, normal policy
  AudioEvent_LinkFailed,        // stream, error
};

enum EAudioStream : uint8_t { Stream_Playback0, Stream_Playback1, Stream_Capture0, Stream_None };

// Per-stream counters, for any thread.
struct SAudioCounters {
  std::atomic<uint32_t> writeErrors[2] = {};
  std::atomic<uint32_t> shortPeriods[2] = {};
  std::atomic<uint32_t> readErrors{0};
  std::atomic<uint32_t> periods{0};
  std::atomic<uint32_t> lostEvents{0};
};
SAudioCounters& audioCounters();
void resetAudioCounters();

// Audio thread: one event (dropped and counted when the ring is full).
void postAudioEvent(EAudioEvent event, EAudioStream stream, int value);
// Any one thread: prints the pending events, and the effects processor's conversion errors;
// returns how many lines it printed.
int drainAudioDiagnostics();

}  // namespace audio
