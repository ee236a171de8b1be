#pragma once
// The beat clock: follows the global tempo on the engine pump's 2 ms cycle and tells the user
// interface when a beat or a bar begins (Message_Beat and Message_BarHead, source 2), for the
// beat indicator. Its position counts 16.16 fixed-point ticks at 480 per quarter note; two
// announcements less than 40 ms apart keep only the first. Every operation takes the
// beat-clock lock (a byte spin lock).
#include <cstdint>

// One step; the engine pump calls it every cycle with its milliseconds.
void beatClockTick(uint32_t nowMs);
// The next tick that moves the clock announces a bar.
void beatClockRestart();
// Numerators 1-16 and denominators 1, 2, 4, 8, 16; other values keep the old lengths.
void beatClockSetTimeSignature(int numerator, int denominator);
// The snap unit; denominators 1, 2, 4, 8, 16, others keep the old unit.
void beatClockSetBeatUnit(int denominator);
// Pull the position to the nearest multiple of the snap unit at the next tick.
void beatClockSnapToBeat();
// The same, from the arranger on each of its beats; answers 0.
int beatClockSyncToArrangerBeat();

namespace app {
struct BeatClockState {
  uint32_t position;
  uint32_t beatLength;
  uint32_t barLength;
  uint32_t snapUnit;
  int32_t correction;
  uint32_t holdOffMs;
  uint32_t lastTickMs;
};
BeatClockState beatClockState();
// Position 0, 4/4, no correction, no hold-off, last tick at 0 (start-up and tests).
void resetBeatClock();
// The beat clock behind the engine pump's seam.
class BeatClock;
BeatClock& beatClockService();
}  // namespace app
