#pragma once
// What the arranger's style handler tells the application, the beat clock and the user
// interface (implemented in src/app, src/audio and src/ui). All run on the engine pump's
// thread and return at once.

// Metronome time signature and beats per measure.
void notifyTimeSignature(int numerator, int denominatorExp);
// Keeps 1-9, else the old value.
void setBeatsPerMeasure(int numerator);
// Snaps the beat clock to the arranger's beat at its next step; answers its unit count.
int beatClockSyncToArrangerBeat();
// The user interface's style-change byte := 1.
void markStyleChanging();

namespace api {
namespace sequencer {
// Numerator 1-16; denominator 1, 2, 4, 8 or 16 (others are refused).
void setSeqTimeSignature(int numerator, int denominatorExp);
void tellArrangerBeatPosition(int beat, int denominatorExp);
}  // namespace sequencer
namespace style {
// Applies the current style performance to the application's parts.
void updateStyleData();
}  // namespace style
namespace metronome {
// The beat clock's meter follows the style (denominator 1 << exponent, 0 from 32 on).
void followToStyleTimeSig(int numerator, int denominatorExp);
// The next beat-clock step reports a bar.
void restart();
}  // namespace metronome
}  // namespace api
