// A voice's LFO: phase, delay, fade-in and the random state of the random waveforms.
#pragma once

#include <algorithm>
#include <cstdint>

#include "tonegen/TgRandom.h"

namespace tonegen {

struct STgLfo {
  int32_t phase = 0;      // 16 bits
  int32_t rate = 0;       // m: the phase grows by m / 4 per control period
  int32_t baseRate = 0;   // m before the rate connections scale it
  bool synced = false;    // tempo-synchronised: the connections do not apply
  int32_t delay = 0;      // samples left before the fade-in
  int32_t fade = 0;       // 0..65535
  int32_t fadeRate = 0;
  int32_t random = 0, previousRandom = 0, extraStep = 0;
  uint8_t waveform = 0;
  int32_t output = 0;     // -0x4000..0x3FFF, plus the offset

  // record: the element's 10-byte LFO record. cc76, cc78: rate and delay controllers (64 =
  // no change; LFO 2 passes 64).
  void start(const uint8_t* record, float tempo, int cc76, int cc78, CTgRandom& rng);
  // Rate m of the record (1..27525, or the tempo-synchronised step).
  static int32_t rateOf(const uint8_t* record, float tempo, int cc76);
  // The rate connections' factor (256: none) applied to the base rate.
  void scaleRate(int32_t factor256);
  // One control period: the delay counted down, then the fade and the phase.
  void advance(CTgRandom& rng) {
    if (delay > 0) {
      delay -= 512;
      return;
    }
    fade = std::min(65535, fade + fadeRate);
    const int32_t next = phase + rate / 4 + extraStep;
    if (next > 0xFFFF) {  // a new cycle
      previousRandom = random;
      random = rng.bits(15) - 0x4000;
      if (waveform == 16) extraStep = rng.bits(10);
    }
    phase = next & 0xFFFF;
  }
  int32_t shape(int offsetByte) const;
};

}  // namespace tonegen
