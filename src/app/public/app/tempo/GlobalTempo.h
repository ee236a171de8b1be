#pragma once
// The global tempo: one tempo in beats per minute (AppState's tempo, 30-240) for the arranger,
// the song sequencer and the synth; with the external MIDI clock chosen (user setting 16) the
// tempo measured from MIDI clock rules instead. Tap tempo turns taps into a tempo and can start
// the style after a bar of taps. The external tempo, the tempo lock and the tap state are
// shared by the UI, script, MIDI-in and pump threads: relaxed atomics, no lock, in one object
// (TempoState.h); tap presses come from one thread at a time (the UI's or the script's).

namespace api {
namespace globalTempo {
void set(int bpm);
// As set, but the song sequencer is not asked to record the change.
void setFromSequencer(int bpm);
int get();
void advance(int delta);  // ignored with the external clock
// The decimal number at the start of the text (leading blanks allowed); ignored when there is
// none or it is outside 32 bits.
void setFromText(const char* text);
void resend();  // ignored with the external clock
void changeSource();
}  // namespace globalTempo

namespace tapTempo {
void pressed();
void reset();
}  // namespace tapTempo
}  // namespace api

// The MIDI clock detector's tempo; -1 when the clock was lost.
void setExternalTempo(int bpm);
int getExternalTempo();
void showGlobalTempo();
// 1-9; other values keep the old one.
void setBeatsPerMeasure(int n);
int getBeatsPerMeasure();
bool isTempoLocked();
void toggleTempoLock();
void showTempoLock();
void hideTempoLock();

namespace app {
// The program's tap clock (CorePeers::tapClock): milliseconds of CLOCK_BOOTTIME; false when the
// clock fails.
bool bootTimeMs(double* nowMs);
// The external tempo, the tempo lock, the beats per measure and the tap state to their start
// values (tests).
void resetGlobalTempo();
}  // namespace app
