// The portable form of the group renderer: the same fixed-point steps as the NEON form, one
// lane at a time.
#include "tonegen/TgRenderGroup.h"

#include <cstring>

#include "tonegen/TgRenderLane.h"

namespace tonegen {

// Sets up a group of four voice lanes and renders them in 16-bit fixed point. For each frame a
// lane's sample passes the pre-filter gain, a four-stage filter in one of two forms, the amplitude
// and then the pans and sends. The ramps and filter states live in the group, so successive calls
// continue seamlessly. Results are added to acc, which the caller must have initialised.
void STgRenderGroup::reset(int group, const int16_t* waveBase) {
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  for (int l = 0; l < kTgLanes; ++l) {
    wave[l] = waveBase;
    voice[l] = group * kTgLanes + l;
    // An idle lane counts as held, so its position stands still.
    held[l] = 1;
  }
}

void STgRenderGroup::clearLane(int l) {
  // Zero amplitude alone silences the lane; filter states and position stay.
  amplitude.step[l] = amplitude.target[l] = amplitude.current[l] = 0;
}

void renderGroupPortable(STgRenderGroup& __restrict g, int32_t (*__restrict acc)[6], int frames) {
  using namespace lane;
  for (int f = 0; f < frames; ++f) {
    int32_t sum[6] = {0, 0, 0, 0, 0, 0};
    for (int l = 0; l < kTgLanes; ++l) {
      int16_t x = fetch(g, l);
      for (int h : {l, l + 4}) g.gainCoef.current[h] = ramp(g.gainCoef.current[h], g.gainCoef.step[h], g.gainCoef.target[h]);
      x = static_cast<int16_t>(q(x, g.gainCoef.current[l]) >> 1);

      g.resonance.current[l] = ramp(g.resonance.current[l], g.resonance.step[l], g.resonance.target[l]);
      const int16_t k = g.gainCoef.current[l + 4], r = g.resonance.current[l];
      const bool four = g.fourStage[l] != 0;
      const int16_t kU = four ? k : r;
      int16_t w = four ? sub(x, add(q(g.s4[l], r), q(g.s4[l], r))) : x;
      // One-pole low-pass: k is the share of the old distance kept, so 0x4000 moves s1 halfway to
      // w.
      g.s1[l] = add(w, q(sub(g.s1[l], w), k));
      w = add(g.s1[l], g.s1[l]);
      g.s2[l] = add(w, q(sub(g.s2[l], w), k));
      w = add(g.s2[l], g.s2[l]);
      const int16_t bx = sub(w, g.s3[l]);
      const int16_t by = sub(w, q(bx, kU));
      g.s3[l] = by;
      const int16_t p = four ? by : bx;
      const int16_t z = sub(p, g.s4[l]);
      const int16_t a = sub(p, q(z, kU));
      g.s4[l] = a;
      // The four-stage form outputs its last low-pass; the second form outputs what two
      // high-passes leave.
      const int16_t out = four ? a : z;

      g.amplitude.current[l] = ramp(g.amplitude.current[l], g.amplitude.step[l], g.amplitude.target[l]);
      const int16_t y = q(out, g.amplitude.current[l]);
      for (int h : {l, l + 4}) g.pan.current[h] = ramp(g.pan.current[h], g.pan.step[h], g.pan.target[h]);
      sum[0] += q(y, g.sendA[l]);
      sum[1] += q(y, g.sendA[l + 4]);
      sum[2] += q(y, g.sendB[l]);
      sum[3] += q(y, g.sendB[l + 4]);
      sum[4] += q(y, g.pan.current[l]);
      sum[5] += q(y, g.pan.current[l + 4]);
    }
    for (int b = 0; b < 6; ++b) acc[f][b] += sum[b];
  }
}

}  // namespace tonegen
