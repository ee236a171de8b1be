/*
 * Turns incidents on the audio thread into printed lines on another thread. postAudioEvent only
 * queues an event in the fixed-size log, and drainAudioDiagnostics later formats what is queued,
 * adds the count of lost events and the effects' conversion errors, and flushes. The counters are
 * shared atomics that run beside the queue.
 */
#include "audio/AudioDiagnostics.h"

#include <alsa/asoundlib.h>

#include <cstdio>

#include "audio/AudioIncidentLog.h"
#include "audio/fx/FxConvParam.h"

namespace audio {
namespace {

using SEvent = AudioIncidentLog::SEvent;

// The program's one incident log.
AudioIncidentLog& incidentLog() {
  static AudioIncidentLog s_oLog;
  return s_oLog;
}

const char* StreamName(EAudioStream stream) {
  switch (stream) {
    case Stream_Playback0: return "plughw:0,0 playback";
    case Stream_Playback1: return "plughw:1,0 playback";
    case Stream_Capture0: return "plughw:0,0 capture";
    default: return "audio";
  }
}

void Print(const SEvent& e) {
  // The counters are read when the line is printed, so "so far" can include errors that came after
  // this event.
  const SAudioCounters& counters = incidentLog().counters();
  const char* name = StreamName(e.stream);
  // The value is a negative error code for most events; a short period carries a frame count
  // instead, and its line does not use this string.
  const char* error = snd_strerror(e.value);
  switch (e.event) {
    case AudioEvent_OpenFailed: std::printf("[Audio] %s: cannot open (%s)\n", name, error); break;
    case AudioEvent_ConfigFailed: std::printf("[Audio] %s: cannot configure (%s), closed\n", name, error); break;
    case AudioEvent_WriteRecovered:
      // Masking the stream with 1 keeps the index within the two playback counters.
      std::printf("[Audio] %s: write failed (%s), recovered; %u write error(s) so far\n", name, error,
                  unsigned(counters.writeErrors[e.stream & 1].load()));
      break;
    case AudioEvent_ReadRecovered:
      std::printf("[Audio] %s: read failed (%s), recovered; %u read error(s) so far\n", name, error,
                  unsigned(counters.readErrors.load()));
      break;
    case AudioEvent_RecoverFailed: std::printf("[Audio] %s: cannot recover (%s)\n", name, error); break;
    case AudioEvent_Vanished: std::printf("[Audio] %s: device gone (%s), closed\n", name, error); break;
    case AudioEvent_ShortPeriod:
      std::printf("[Audio] %s: %d frame(s) of a period not written; %u short period(s) so far\n", name,
                  int(e.value), unsigned(counters.shortPeriods[e.stream & 1].load()));
      break;
    case AudioEvent_ClockPacing:
      std::printf("[Audio] no playback device: periods paced on the monotonic clock\n");
      break;
    case AudioEvent_NoRealTime:
      std::printf("[Audio] real-time scheduling refused (%s): the audio thread runs at normal priority\n",
                  error);
      break;
    case AudioEvent_LinkFailed: std::printf("[Audio] %s: cannot link (%s), started on its own\n", name, error); break;
  }
}

}  // namespace

SAudioCounters& audioCounters() { return incidentLog().counters(); }

void resetAudioCounters() {
  SAudioCounters& counters = incidentLog().counters();
  for (int i = 0; i < 2; ++i) counters.writeErrors[i] = 0, counters.shortPeriods[i] = 0;
  counters.readErrors = 0;
  counters.periods = 0;
  counters.lostEvents = 0;
}

void postAudioEvent(EAudioEvent event, EAudioStream stream, int value) {
  AudioIncidentLog& log = incidentLog();
  // A full ring drops the new event and counts it, so the audio thread does not wait for the
  // drain.
  if (!log.post({event, stream, value})) log.counters().lostEvents.fetch_add(1, std::memory_order_relaxed);
}

int drainAudioDiagnostics() {
  AudioIncidentLog& log = incidentLog();
  int lines = int(log.drain(Print));
  // takeNewlyLost returns the difference from the total it last saw, so an unchanged total prints
  // nothing.
  if (const uint32_t lost = log.takeNewlyLost()) {
    std::printf("[Audio] %u further incident(s) not reported\n", unsigned(lost));
    ++lines;
  }
  lines += printFxConversionErrors();
  // Output is flushed only when this pass produced a line; the return value counts those lines.
  if (lines) std::fflush(stdout);
  return lines;
}

}  // namespace audio
