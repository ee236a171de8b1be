/*
 * Supplies the constants and design helpers for setting up an overdrive channel: the wah lines,
 * the speaker sections, the mid-band Q and the wah's ring distance.
 */
#include "audio/fx/FxOverdriveCore.h"

#include "audio/fx/FxFilters.h"

namespace audio {
namespace {

struct SSpeakerBand {
  float centre, q, gainNormal, gainHiGain;
};
const SSpeakerBand kSpeaker[kSpeakerSections] = {
    {2000.0f, 3.2f, 0.4466835856f, 0.4466835856f},   // -7 dB
    {3200.0f, 3.9f, 3.9810717106f, 3.9810717106f},   // +12 dB
    {5000.0f, 2.2f, 1.9952622652f, 2.8183829784f},   // +6 / +9 dB
    {11800.0f, 1.2f, 0.2511886358f, 0.3162277639f},  // -12 / -10 dB
};

}  // namespace

void fxOverdriveWahDefaults(SFxOverdriveChannel& c) {
  c.k2Slope = 0.03509521484375f;
  c.k1Slope = -0.125946044921875f;
  c.k2Base = 0.963470458984375f;
  c.k1Base = -0.86773681640625f;
  c.wahMask = kWahRingFrames - 1;
  c.wahDistance = 1;
}

SBiquadCoeffs fxSpeakerSection(int k, bool hiGain, float fs) {
  const SSpeakerBand& b = kSpeaker[k & 3];
  float w0 = 0.0f;
  const float bw = peakBandwidthTan(w0, b.centre, b.q, fs);
  SBiquadCoeffs c{};
  peakingEqCoefficients(c, hiGain ? b.gainHiGain : b.gainNormal, bw, w0);
  return c;
}

// The two lines meet at v = 25 with a Q of 3; v = 60 gives 10.
float fxOverdriveQ(float v) { return v < 25.0f ? 0.5f + 0.1f * v : 0.2f * v - 2.0f; }

// This is fs / 48000 rounded and held to 1..4, so the feedback delay stays near one 48 kHz frame:
// 96000 gives 2. A distance of 4 masks to the slot about to be overwritten, which wahTick reads
// first.
uint32_t fxWahDistance(float fs) {
  if (fs < 72000.0f) return 1;
  if (fs < 120000.0f) return 2;
  if (fs < 168000.0f) return 3;
  return 4;
}

}  // namespace audio
