/*
 * Keeps the metronome's meter, the stored time-signature index and the beat clock in step, and
 * forwards the click commands. A meter comes either from the style, and its index is then looked
 * up, or from stepping the index, which is then turned into a meter. Both ways store the meter
 * first and pass it to the beat clock only if the clock can hold it. The index setting and the
 * clock are reached through audioPeers(), the meter and the on/off flag through the shared
 * metronome.
 */
#include "audio/MetronomeApi.h"

#include <cstdio>

#include "audio/Metronome.h"
#include "audio/MetronomeClick.h"
#include "audio/AudioPeers.h"

namespace audio {
namespace {

constexpr int kTimeSigCount = 11;
struct SMeter {
  int numerator, denominator;
};
// Indexes 2..10; 0 and 1 follow the song.
constexpr SMeter kMeters[kTimeSigCount] = {{0, 0}, {0, 0}, {2, 2}, {2, 4}, {3, 4}, {4, 4},
                                           {5, 4}, {7, 4}, {6, 8}, {8, 8}, {16, 16}};

// One per thread: the script and the pages each read their own text while the other writes.
thread_local char g_text[32];

// Returns -1 for a meter that has no index, such as 7/8 or 1/8.
int indexOf(int numerator, int denominator) {
  if (numerator == 2 && denominator == 2) return 2;
  if (denominator == 4) {
    switch (numerator) {
      case 1: return 0;
      case 2: return 3;
      case 3: return 4;
      case 4: return 5;
      case 5: return 6;
      case 6: return 4;  // 6/4 counts as 3/4
      case 7: return 7;
      default: return -1;
    }
  }
  if (numerator == 6 && denominator == 8) return 8;
  if (numerator == 8 && denominator == 8) return 9;
  if (numerator == 16 && denominator == 16) return 10;
  return -1;
}

// What the beat clock can hold: a beat of 1, 2, 4, 8 or 16 and at least one beat a bar.
bool beatClockTakes(int numerator, int denominator) {
  return numerator >= 1 && (denominator == 1 || denominator == 2 || denominator == 4 || denominator == 8 ||
                            denominator == 16);
}

}  // namespace

void setMetronomeTimeSignature(int numerator, int denominator) {
  Metronome& meter = metronome();
  if (numerator == meter.numerator() && denominator == meter.denominator()) return;
  meter.setMeter(numerator, denominator);
  const int index = indexOf(numerator, denominator);
  // A meter without an index, such as 9/8, is still kept as the meter while the stored index stays
  // as it was.
  if (index >= 0 && index != audio::audioPeers().metronomeTimeSigIndexSetting()) audio::audioPeers().storeMetronomeTimeSigIndexSetting(index);
}

void stepMetronomeTimeSignature(int step) {
  const int current = audio::audioPeers().metronomeTimeSigIndexSetting() % kTimeSigCount;
  // Adding the count before the last remainder brings negative steps back into 0..10: index 0 with
  // step -1 gives -1, then 10, which is 16/16. Reducing step first keeps the sum from overflowing.
  const int i = ((current + step % kTimeSigCount) % kTimeSigCount + kTimeSigCount) % kTimeSigCount;
  int numerator = kMeters[i].numerator, denominator = kMeters[i].denominator;
  if (i == 0) {
    numerator = 1;
    denominator = audio::audioPeers().songBeatNote();
  } else if (i == 1) {
    numerator = audio::audioPeers().songNumBeats();
    denominator = audio::audioPeers().songBeatNote();
  }
  metronome().setMeter(numerator, denominator);
  audio::audioPeers().storeMetronomeTimeSigIndexSetting(i);
  // The fixed table meters all pass; only values taken from the song can fail here, and the clock
  // then keeps its meter.
  if (beatClockTakes(numerator, denominator)) audio::audioPeers().beatClockMeter(numerator, denominator);
}

int metronomeNumerator() { return metronome().numerator(); }
int metronomeDenominator() { return metronome().denominator(); }

// The stored time-signature index is not touched, so it may differ from the 4/4 set here.
void resetMetronomeApi() {
  metronome().resetMeter();
  MetronomeClick::resetControls();
}

}  // namespace audio

namespace api {
namespace metronome {

void initialize() { audio::MetronomeClick::setLevel(0, 100.0f); }
void setLevel(int level) { audio::MetronomeClick::setLevel(0, float(level)); }
void lowTrigger() { audio::MetronomeClick::trigger(0); }
void highTrigger() { audio::MetronomeClick::trigger(1); }
void pcmTrigger(int layer) { audio::MetronomeClick::trigger(layer); }
void setPcmLevel(int layer, int level) { audio::MetronomeClick::setLayerLevel(layer, level); }
void setMetronomeOffOn(int on) { audio::metronome().setOn(on != 0); }
bool isMetronomeOn() { return audio::metronome().isOn(); }
bool selectedClickHi() { return audio::audioPeers().metronomeTimeSigIndexSetting() == 0; }
bool selectedClickLow() { return audio::audioPeers().metronomeTimeSigIndexSetting() == 1; }
void advanceTimeSigIndex(int step) { audio::stepMetronomeTimeSignature(step); }
void advanceTimeSigIndex() { audio::stepMetronomeTimeSignature(1); }

void followToStyleTimeSig(int numerator, int denominatorExp) {
  // Exponents 0..4 give denominators 1..16, so 6 with exponent 3 is 6/8; any other exponent
  // changes nothing.
  if (denominatorExp < 0 || denominatorExp > 4) return;
  const int denominator = 1 << denominatorExp;
  audio::setMetronomeTimeSignature(numerator, denominator);
  if (!audio::beatClockTakes(numerator, denominator)) return;
  audio::audioPeers().beatClockMeter(numerator, denominator);
  audio::audioPeers().beatClockUnit(denominator);
}

void restart() { audio::audioPeers().beatClockRestartAtBar(); }

const unsigned char* getTimeSigText() {
  // Two ints of full width need at most 26 bytes with separator and terminator, so the text is not
  // cut. The next call on the same thread overwrites it.
  std::snprintf(audio::g_text, sizeof audio::g_text, "%d / %d", audio::metronomeNumerator(),
                audio::metronomeDenominator());
  return reinterpret_cast<const unsigned char*>(audio::g_text);
}

}  // namespace metronome
}  // namespace api
