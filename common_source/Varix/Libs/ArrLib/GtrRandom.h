#pragma once
// The guitar's pseudo-random generator: one state shared by every guitar engine and the
// guitar look-ahead (velocity spread, squeaks, timing spread).
#include "Varix/Kernel/Utils/VarixTypes.h"

class CGtrRandom {
 public:
  // Advances the state (32-bit linear congruence) and returns the new state.
  static DWORD Next();
  // Velocity plus a spread of -7..+8 from the next state (bits 16-19); a result that wraps
  // or falls to 0 is pinned to 127 or 1 by the direction of the spread.
  static int8_t SpreadVelocity(int8_t velocity);
  // Tests start from a known state, whatever ran before them in the process.
  static void Reset(DWORD dwState = 0) { s_dwState = dwState; }
  static DWORD GetState() { return s_dwState; }

 private:
  static DWORD s_dwState;
};
