/*
 * Forwards the metronome's calls to the application state, the beat clock and the sequencer. Only
 * the song's meter can be replaced, by two process-wide atomics. Each is judged on its own: after
 * an override of 7, -1 the beats are 7 and the beat note still comes from the sequencer.
 */
#include "audio/MetronomePeers.h"

#include <atomic>

#include "app/sequencer/SequencerApi.h"
#include "app/state/AppState.h"
#include "app/tempo/BeatClock.h"

namespace audio {
namespace {
// Below 0: no override, the sequencer answers.
std::atomic<int> g_songBeats{-1}, g_songBeatNote{-1};
}  // namespace

int metronomeTimeSigIndexSetting() { return getMetronomeTimeSignatureSetting(); }
void storeMetronomeTimeSigIndexSetting(int index) { storeMetronomeTimeSignatureSetting(index); }

void beatClockMeter(int numerator, int denominator) { beatClockSetTimeSignature(numerator, denominator); }
void beatClockUnit(int denominator) { beatClockSetBeatUnit(denominator); }
void beatClockRestartAtBar() { beatClockRestart(); }

int songNumBeats() {
  // Loaded once, so the number tested is the number returned even if an override lands meanwhile.
  const int nBeats = g_songBeats.load(std::memory_order_relaxed);
  return nBeats >= 0 ? nBeats : api::sequencer::getNumBeats();
}
int songBeatNote() {
  const int nNote = g_songBeatNote.load(std::memory_order_relaxed);
  return nNote >= 0 ? nNote : api::sequencer::getBeatNote();
}
void overrideSongMeter(int beats, int beatNote) {
  g_songBeats.store(beats, std::memory_order_relaxed);
  g_songBeatNote.store(beatNote, std::memory_order_relaxed);
}

}  // namespace audio
