#include "audio/MetronomePeers.h"

#include "app/state/AppState.h"
#include "app/tempo/BeatClock.h"

namespace audio {

int metronomeTimeSigIndexSetting() { return getMetronomeTimeSignatureSetting(); }
void storeMetronomeTimeSigIndexSetting(int index) { storeMetronomeTimeSignatureSetting(index); }

void beatClockMeter(int numerator, int denominator) { beatClockSetTimeSignature(numerator, denominator); }
void beatClockUnit(int denominator) { beatClockSetBeatUnit(denominator); }
void beatClockRestartAtBar() { beatClockRestart(); }

int songNumBeats() { return 4; }
int songBeatNote() { return 4; }

}  // namespace audio
