/*
 * Shifts pitch by reading one delay line with two taps whose delays slide and wrap, half a cycle
 * apart, and by fading out the tap that is about to jump. The slope of the slide comes from a
 * table of 10-cent cells built in the constructor. writeSlopes turns the pitch and depth settings
 * into a static slope and an LFO share, and process adds both to a 32-bit position in each frame.
 * The shifted sound and the undelayed input are then mixed with the four gains from writePan.
 */
#include "audio/fx/CFx039Dsp.h"

#include <cmath>
#include <cstring>

#include "audio/fx/FxBlock.h"
#include "audio/fx/FxConversions.h"
#include "audio/fx/FxDryWetLaw.h"
#include "audio/fx/FxModulatedRead.h"

namespace audio {
namespace {

constexpr float kDryWetDefault = 1.0f;  // normalised: the full effect, normal polarity

constexpr int kDryLane = 0;
constexpr float kTapSpan = 512.0f;  // each tap sweeps 0..1024 samples
constexpr float kWindowSlope = 1.42797852f;
// The line holds 2 x input, so the shifted path has a gain of 1.3125 where one tap is mute and the
// other full.
constexpr float kShiftedGain = 0.65625f;

// The crossfade window: 0 at q = 0 (where the tap's delay jumps), 1 from |q| >= 0.7003.
inline float Window(float q) {
  float a = kWindowSlope * (q < 0.0f ? -q : q);
  a = a > 1.0f ? 1.0f : a;
  // The curve 1 - (1 - a^2)^2 is flat at both ends, so the fade starts and lands without a corner;
  // q = 0.35 gives about 0.44.
  const float b = 1.0f - a * a;
  return 1.0f - b * b;
}

// Byte 12 carries nothing.
const SFxConvRow kRows[] = {
    {kConvByte, 0, 0xff, 0, 128, 100, 1.0f / 200, 32, "kParamPitchShift"},
    {kConvFlag, 1, 0xff, 0, 0, 0, 1.0f, 33, "LFOWaveform"},
    {kConvByte, 2, 0xff, 0, 0, -1, 1.0f / 229, 34, "LFOFreq"},
    {kConvByte, 3, 0xff, 0, 0, 0, 1.0f / 28, 16, "CmnDMod0Source"},
    {kConvByte, 4, 0xff, 0, 128, 115, 1.0f / 230, 17, "CmnDMod0Amount(FreqAmt)"},
    {kConvByte, 5, 0xff, 0, 128, 100, 1.0f / 200, 39, "Depth"},
    {kConvByte, 6, 0xff, 0, 0, 0, 1.0f / 28, 20, "CmnDMod1Source"},
    {kConvByte, 7, 0xff, 0, 128, 100, 1.0f / 200, 21, "CmnDMod1Amount(DpthAmt)"},
    {kConvByte, 8, 0xff, 0, 0, 0, 1.0f / 100, 40, "kParamPan"},
    {kConvByte, 9, 0xff, 0, 128, 100, 1.0f / 200, 1, "CmnDryWet"},
    {kConvByte, 10, 0xff, 0, 0, 0, 1.0f / 28, 4, "CmnDryWetDModSource"},
    {kConvByte, 11, 0xff, 0, 128, 100, 1.0f / 200, 5, "CmnDryWetDModAmount"},
    {kConvFlag, 13, 0x01, 0, 0, 0, 1.0f, 35, "BPMMIDISync"},
    {kConvByte, 14, 0xff, 0, 0, -39, 1.0f / 201, 36, "BPM"},
    {kConvPlaceholder, 15, 0x80, 0, 0, 0, 0.0f, 255, ""},
    {kConvByte, 15, 0x78, 3, 0, 0, 1.0f / 15, 38, "BPMTimes"},
    {kConvByte, 15, 0x07, 0, 0, -2, 1.0f / 7, 37, "BPMBaseNote"},
};

}  // namespace

const SFxParamRange CFx039Dsp::kRanges[kCount] = {
    {-100, 100, -5}, {0, 1, 0}, {1, 230, 50}, {0, 1, 0},       {39, 240, 39},
    {2, 9, 6},       {1, 16, 1}, {-100, 100, -5}, {0, 100, 50}};

CFx039Dsp::CFx039Dsp(SFxWorkBuffer* buffer, uint32_t queueSets)
    : CFxParamDsp(buffer, queueSets, kFirst, kCount, kRanges, kDryWetDefault,
                  fxConvTable(kRows)) {
  useRateLaw(kParamLFOFreq);
  for (int i = 0; i <= kSlopeCells; ++i) {
    const double cents = 10.0 * i - 200.0;
    // A tap whose delay grows by d samples per sample plays at speed 1 - d, hence 1 - 2^(cents /
    // 1200), scaled by 2^22. Entry 0 is positive, entry 20 is 0 and entry 40 about -513643.
    // deriveAll reads the table through writeSlopes, so it is filled first.
    m_slopeTable[i] = float(std::trunc((1.0 - std::pow(2.0, cents / 1200.0)) * 4194304.0));
  }
  restartState();
  deriveAll();
}

void CFx039Dsp::restartState() { std::memset(&st(), 0, sizeof(SFx039State)); }

// Cell and remainder both from the truncated sum, so the last cell (39) takes +200 cents
// with a remainder of 10 and the table is never read past its end.
float CFx039Dsp::slope(float cents) const {
  // 14.7 cents become t = 214, so k = 21 and r = 4: 0.4 of the 20-cent entry plus 0.6 of the
  // 10-cent one. Truncating after adding 200 rounds downward, so -14.7 counts as -15.
  const int32_t t = saturatingTrunc(clampFinite(cents, -200.0f, 200.0f) + 200.0f);  // 0..400
  const int32_t k = t / 10 < kSlopeCells ? t / 10 : kSlopeCells - 1;
  const int32_t r = t - 10 * k;
  return (float(r) * m_slopeTable[k + 1] + float(10 - r) * m_slopeTable[k]) * 0.1f;
}

float CFx039Dsp::depthCents() const {
  const float amount = lerpParam(common().dmodAmount[1], -100.0f, 100.0f);
  return clampFinite(value(kParamDepth) + amount * common().dmodEffective[1] * 100.0f, -100.0f,
                     100.0f);
}

void CFx039Dsp::writeSlopes(int offset) {
  // The LFO share is the difference of two slopes, so m = 1 in process lands on the slope of pitch
  // plus depth. A pitch change therefore rewrites both values.
  const float pitch = value(kParamPitchShift), base = slope(pitch);
  queueIntChange(offset, &st().baseSlope, saturatingTrunc(base));
  queueFloatChange(offset, &st().depthSlope, slope(pitch + depthCents()) - base);
}

// The shifted signal and the input on opposite sides at the ends, each side 0.5 x input
// and 0.75 x shifted in the middle.
void CFx039Dsp::writePan(int offset) {
  const float p = value(kParamPan) / 100.0f;
  float directL, directR, pitchL, pitchR;
  if (p < 0.5f) {
    directL = p < 0.25f ? 1.25f * p : 0.25f * (1.0f + 2.0f * p);
    directR = 0.5f + (p < 0.25f ? 0.5f * (1.0f - p) : 0.75f * (1.0f - 2.0f * p));
    pitchL = 0.5f * (2.0f - p);
    pitchR = 1.5f * p;
  } else {
    directL = 0.5f + (p < 0.75f ? 0.75f * (2.0f * p - 1.0f) : 0.5f * p);
    directR = p < 0.75f ? 0.25f * (3.0f - 2.0f * p) : 1.5f * (1.0f - p);
    pitchL = 1.5f * (1.0f - p);
    pitchR = 0.5f + 0.5f * p;
  }
  // Four consecutive floats are written from gainPitchL on, so this order must match the fields of
  // SFx039State.
  const float g[4] = {pitchL, pitchR, directL, directR};
  queueFloatChange(offset, &st().gainPitchL, g, 4);
}

void CFx039Dsp::deriveAll() {
  queueWordChange(0, &st().triangle,
                  paramSwitch(m_normalised[kParamLFOWaveform - kFirst]) ? 0u : ~0u);
  writeRate(0);
  writeSlopes(0);
  writePan(0);
  applyModulation(0);
}

void CFx039Dsp::commonParamChanged(int id, int offset) {
  if (id >= 20 && id <= 22) writeSlopes(offset);
}

float CFx039Dsp::setClassParam(int id, int offset, float v) {
  switch (id) {
    case kParamPitchShift:
    case kParamDepth:
      writeSlopes(offset);
      return v;
    case kParamLFOWaveform:
      queueWordChange(offset, &st().triangle, paramSwitch(v) ? 0u : ~0u);
      return paramSwitch(v) ? 1.0f : 0.0f;
    case kParamPan:
      writePan(offset);
      return v;
    default:  // the rate law's five are the base's
      return v;
  }
}

void CFx039Dsp::applyModulation(int offset) {
  fxWriteDryWet(*this, EFxDryWetLaw::kBipolar, kDryLane, offset);
}

void CFx039Dsp::reset() {
  CFxDsp::reset();
  SFx039State& s = st();
  std::memset(s.ring.data, 0, sizeof s.ring.data);
  s.lfo.phase = 0;
  s.position = 0;
}

void CFx039Dsp::advanceCounters(uint32_t frames) {
  SFx039State& s = st();
  s.ring.writePos += frames;
  s.lfo.phase += s.lfo.increment * frames;
  // A negative slope works as its unsigned complement, since the sum wraps modulo 2^32.
  s.position += uint32_t(s.baseSlope) * frames;
}

// The longest tap: 1024 samples.
float CFx039Dsp::tailSeconds() const { return 2.0f * kTapSpan / common().sampleRate + 0.01f; }

void CFx039Dsp::process(const float* const* inputs, const SFxStereoOut* outputs, int frames,
                        int index) {
  const float* in = inputs[index];
  const SFxStereoOut out = outputs[index];
  SFx039State& s = st();
  const SFxCommonArea& a = common();
  for (int i = 0; i < frames; ++i) {
    beginFrame(uint32_t(i));
    const float x = fxClampInput(in[i] * a.lanes[kLaneInput]);
    fxLfoStep(s.lfo);
    const float p = fxLfoPhaseValue(s.lfo.phase);
    // Both shapes run from 0 to 1, so the LFO moves the pitch from the static shift to one side;
    // the sign of the depth picks the side.
    const float m = s.triangle != 0 ? (p < 0.0f ? -p : p) : (p >= 0.0f ? 1.0f : 0.0f);
    s.position += uint32_t(s.baseSlope) + uint32_t(saturatingTrunc(m * s.depthSlope));
    const float qa = fxLfoPhaseValue(s.position);
    // Half a cycle on, less one step: at qa = 0 tap B is at the long end, near 1024 samples.
    const float qb = fxLfoPhaseValue(s.position + 0x7FFFFFFFu);
    s.ring.write(2.0f * x);
    const float ya = fxModulatedRead(s.ring, kTapSpan * (1.0f + qa));
    const float yb = fxModulatedRead(s.ring, kTapSpan * (1.0f + qb));
    // Each tap is weighted by the other's window. When qa wraps from 1 to -1, tap A jumps from
    // 1024 to 0 samples, but qb is then near 0 and Window(qb) mutes it, while tap B near 512
    // samples has full weight.
    const float shifted = kShiftedGain * (ya * Window(qb) + yb * Window(qa));
    const float g = a.lanes[kLaneDryWet] * a.lanes[kLaneOutput];
    const float fade = 1.0f - a.lanes[kLaneMute];
    out.left[i] = fxWetOut(g, s.gainDirectL * x + s.gainPitchL * shifted, fade);
    out.right[i] = fxWetOut(g, s.gainDirectR * x + s.gainPitchR * shifted, fade);
    stepClassLanes();
  }
}

}  // namespace audio
