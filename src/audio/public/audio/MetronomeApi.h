#pragma once
// api::metronome: the click's levels and triggers, the metronome on/off flag and the
// metronome's time signature with its eleven settings (index 0..10, kept in the application
// state): 0 one beat of the song's beat note, 1 the song's meter, then 2/2, 2/4, 3/4, 4/4,
// 5/4, 7/4, 6/8, 8/8 and 16/16. Called from the script, the user interface and the engine
// pump; the click itself plays on the audio thread (MetronomeClick.h).

namespace api {
namespace metronome {

void initialize();  // level 100
void setLevel(int level);  // 0..100
void lowTrigger();
void highTrigger();
void pcmTrigger(int layer);
void setPcmLevel(int layer, int level);  // 0..100; layers outside 0..4 ignored
void setMetronomeOffOn(int on);
bool isMetronomeOn();
bool selectedClickHi();   // index 0
bool selectedClickLow();  // index 1
void advanceTimeSigIndex(int step);
void advanceTimeSigIndex();  // one step on
// The style's meter (denominator 1 << exponent) for the metronome and the beat clock; an
// exponent outside 0..4 leaves both as they were.
void followToStyleTimeSig(int numerator, int denominatorExp);
void restart();  // the beat clock's next step reports a bar
// "N / D" of the metronome's meter, in a buffer of the calling thread that its next call
// overwrites.
const unsigned char* getTimeSigText();

}  // namespace metronome
}  // namespace api

namespace audio {

// The meter's index for (numerator, denominator); the stored index for pairs not in the table.
void setMetronomeTimeSignature(int numerator, int denominator);
// Any step from the current index, modulo 11; sets the beat clock's meter.
void stepMetronomeTimeSignature(int step);
int metronomeNumerator();
int metronomeDenominator();
// Back to 4/4, the flag off (tests).
void resetMetronomeApi();

}  // namespace audio
