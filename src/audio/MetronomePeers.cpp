#include "audio/MetronomePeers.h"

#include <atomic>

#include "app/state/AppState.h"
#include "app/tempo/BeatClock.h"

namespace audio {
namespace {
std::atomic<int> g_songBeats{4}, g_songBeatNote{4};
}  // namespace

int metronomeTimeSigIndexSetting() { return getMetronomeTimeSignatureSetting(); }
void storeMetronomeTimeSigIndexSetting(int index) { storeMetronomeTimeSignatureSetting(index); }

void beatClockMeter(int numerator, int denominator) { beatClockSetTimeSignature(numerator, denominator); }
void beatClockUnit(int denominator) { beatClockSetBeatUnit(denominator); }
void beatClockRestartAtBar() { beatClockRestart(); }

int songNumBeats() { return g_songBeats.load(std::memory_order_relaxed); }
int songBeatNote() { return g_songBeatNote.load(std::memory_order_relaxed); }
void setSongMeterStandIn(int beats, int beatNote) {
  g_songBeats.store(beats, std::memory_order_relaxed);
  g_songBeatNote.store(beatNote, std::memory_order_relaxed);
}

}  // namespace audio
