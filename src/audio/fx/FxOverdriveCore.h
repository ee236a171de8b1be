#pragma once
// The overdrive's channel: an input high-pass, a wah (a two-word feedback ring), a hard clip
// one sample late, the polynomial soft clip g v (|v| - 1)^2, a three-section amp EQ, the
// direct mix of the wah output and a four-section speaker cascade. The overdrive runs one
// channel for both returns; a chain runs one as a stage.
#include <cstdint>

#include "audio/fx/FxBiquadCascade.h"

namespace audio {

constexpr int kOverdriveEqBands = 3;
constexpr int kSpeakerSections = 4;
constexpr uint32_t kWahRingFrames = 4;

// The hard clip one sample late and the soft clip g v (|v| - 1)^2 of the clipped value kept
// from the previous sample; m the clipper's input, clipped the kept value.
inline float fxDriveClip(float& clipped, float m, float preGain, float postGain, float g) {
  const float v = clipped * postGain;
  const float driven = m * preGain;
  clipped = driven > 1.0f ? 1.0f : (driven < -1.0f ? -1.0f : driven);
  const float mag = v < 0.0f ? -v : v;
  return g * v * (mag - 1.0f) * (mag - 1.0f);
}

struct SFxOverdriveChannel {
  float k2Slope, k1Slope, k2Base, k1Base;  // wah coefficients as lines over the pedal
  SBiquadCoeffs eq[kOverdriveEqBands];     // low shelf, mid 1, mid 2
  TBiquadCascade<kOverdriveEqBands> eqMem;
  SBiquadCoeffs speaker[kSpeakerSections];
  TBiquadCascade<kSpeakerSections> speakerMem;
  float hpPole, hpX, hpY;
  float postGain, directMix;
  int32_t speakerOn;  // all bits: the return carries the speaker cascade
  float preGain, clipped;
  uint32_t wahCounter, wahMask, wahDistance;
  float wahRing[kWahRingFrames][2];  // (A2, A1) per frame

  // The wah on the high-passed input: m = 0.25 h + w (A2 - 0.25 h).
  float wahTick(float h, float w, float p) {
    const float k1 = k1Base + p * k1Slope, k2 = k2Base + p * k2Slope;
    const float* old = wahRing[(wahCounter + wahDistance) & wahMask];
    const float a1 = h + k1 * (h - old[0]);
    const float a2 = k2 * (old[0] + a1) - old[1];
    float* now = wahRing[wahCounter & wahMask];
    now[0] = a2;
    now[1] = a1;
    --wahCounter;
    return 0.25f * h + w * (a2 - 0.25f * h);
  }

  // x the clipped input, w the wah switch, p the pedal, g the level.
  float tick(float x, float w, float p, float g) {
    const float h = x - hpX + hpPole * hpY;
    hpX = x;
    hpY = h;
    const float m = wahTick(h, w, p);
    const float s = fxDriveClip(clipped, m, preGain, postGain, g);
    const float y = eqMem.tick(eq, s) + (1.0f - 0.75f * w) * directMix * m;
    const float sp = speakerMem.tick(speaker, y);
    return speakerOn != 0 ? sp : y;
  }

  void clear() {
    eqMem = TBiquadCascade<kOverdriveEqBands>{};
    speakerMem = TBiquadCascade<kSpeakerSections>{};
    hpX = hpY = clipped = 0.0f;
    for (auto& f : wahRing) f[0] = f[1] = 0.0f;
  }
};

// The gains around the clipper: drive d x 0.25 x 256 (x 4096 hi-gain) in front, a fixed
// gain behind it for each voicing.
inline float fxDrivePreGain(float drive, bool hiGain) {
  return drive * 0.25f * (hiGain ? 4096.0f : 256.0f);
}
inline float fxDrivePostGain(bool hiGain) {
  return hiGain ? 0.3599853515625f : 0.2249755859375f;
}

// The template's wah lines: k2 = 0.963470458984375 + 0.03509521484375 p,
// k1 = -0.86773681640625 - 0.125946044921875 p.
void fxOverdriveWahDefaults(SFxOverdriveChannel& c);
// Speaker section k (0..3) for the normal or hi-gain voicing at fs.
SBiquadCoeffs fxSpeakerSection(int k, bool hiGain, float fs);
// The Q of the amp EQ's mid bands for a curve value 0..60.
float fxOverdriveQ(float v);
// The wah's read-back distance at fs.
uint32_t fxWahDistance(float fs);

}  // namespace audio
