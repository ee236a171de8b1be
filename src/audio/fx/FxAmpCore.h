#pragma once
// The amp simulator's voicing: a fixed input gain and six sections from a built-in table, one
// row per amp type. The coefficients do not depend on the sample rate. A chain runs one
// channel of it as a stage; the amp simulator runs two.
#include "audio/fx/FxBiquadCascade.h"

namespace audio {

constexpr int kAmpTypes = 3;
constexpr int kAmpSections = 6;

struct SFxAmpVoicing {
  float inputGain;
  SBiquadCoeffs sections[kAmpSections];
};
static_assert(sizeof(SFxAmpVoicing) == 31 * 4, "gain and 30 coefficients");

// The voicing of an amp type (limited to 0..2).
const SFxAmpVoicing& fxAmpVoicing(int type);
// The amp type of an AmpType value on its 0..2 row: truncated, limited to 0..2.
int fxAmpType(float value);

struct SFxAmpChannel {
  TBiquadCascade<kAmpSections> cascade;
  float tick(const SFxAmpVoicing& v, float x) { return cascade.tick(v.sections, x * v.inputGain); }
  void runBlock(const SFxAmpVoicing& v, float* x, int n) {
    for (int i = 0; i < n; ++i) x[i] *= v.inputGain;
    cascade.runBlock(v.sections, x, n);
  }
};

}  // namespace audio
