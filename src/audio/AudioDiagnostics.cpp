#include "audio/AudioDiagnostics.h"

#include <alsa/asoundlib.h>

#include <cstdio>

#include "Utility/SpscRing.h"
#include "audio/fx/FxConvParam.h"

namespace audio {
namespace {

struct SEvent {
  EAudioEvent event;
  EAudioStream stream;
  int32_t value;
};
TSpscRing<SEvent, 64> g_oEvents;  // the audio thread posts, the drain prints
SAudioCounters g_counters;

const char* StreamName(EAudioStream stream) {
  switch (stream) {
    case Stream_Playback0: return "plughw:0,0 playback";
    case Stream_Playback1: return "plughw:1,0 playback";
    case Stream_Capture0: return "plughw:0,0 capture";
    default: return "audio";
  }
}

void Print(const SEvent& e) {
  const char* name = StreamName(e.stream);
  const char* error = snd_strerror(e.value);
  switch (e.event) {
    case AudioEvent_OpenFailed: std::printf("[Audio] %s: cannot open (%s)\n", name, error); break;
    case AudioEvent_ConfigFailed: std::printf("[Audio] %s: cannot configure (%s), closed\n", name, error); break;
    case AudioEvent_WriteRecovered:
      std::printf("[Audio] %s: write failed (%s), recovered; %u write error(s) so far\n", name, error,
                  unsigned(g_counters.writeErrors[e.stream & 1].load()));
      break;
    case AudioEvent_ReadRecovered:
      std::printf("[Audio] %s: read failed (%s), recovered; %u read error(s) so far\n", name, error,
                  unsigned(g_counters.readErrors.load()));
      break;
    case AudioEvent_RecoverFailed: std::printf("[Audio] %s: cannot recover (%s)\n", name, error); break;
    case AudioEvent_Vanished: std::printf("[Audio] %s: device gone (%s), closed\n", name, error); break;
    case AudioEvent_ShortPeriod:
      std::printf("[Audio] %s: %d frame(s) of a period not written; %u short period(s) so far\n", name,
                  int(e.value), unsigned(g_counters.shortPeriods[e.stream & 1].load()));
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

SAudioCounters& audioCounters() { return g_counters; }

void resetAudioCounters() {
  for (int i = 0; i < 2; ++i) g_counters.writeErrors[i] = 0, g_counters.shortPeriods[i] = 0;
  g_counters.readErrors = 0;
  g_counters.periods = 0;
  g_counters.lostEvents = 0;
}

void postAudioEvent(EAudioEvent event, EAudioStream stream, int value) {
  if (!g_oEvents.push({event, stream, value})) g_counters.lostEvents.fetch_add(1, std::memory_order_relaxed);
}

int drainAudioDiagnostics() {
  int lines = int(g_oEvents.drain(Print));
  static uint32_t s_reportedLost = 0;
  const uint32_t lost = g_counters.lostEvents.load(std::memory_order_relaxed);
  if (lost != s_reportedLost) {
    std::printf("[Audio] %u further incident(s) not reported\n", unsigned(lost - s_reportedLost));
    s_reportedLost = lost;
    ++lines;
  }
  lines += printFxConversionErrors();
  if (lines) std::fflush(stdout);
  return lines;
}

}  // namespace audio
