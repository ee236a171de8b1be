/*
 * Brightens and widens a mono input in two stages after a trim and shelving EQ. The first reads a
 * short fractional delay and blends in the change of its comb difference; the second adds an older
 * sample of the opposite side, scaled by a negative gain. Blend, exciter delay and depth travel
 * through class lanes 2, 1 and 0, which process steps a frame at a time, while taps and EQ
 * coefficients are queued straight into the state. Both rings share one counter, and the state
 * lives in the work buffer, so m_state must be fetched again when that buffer changes.
 */
#include "audio/fx/CFx011Dsp.h"

#include <cmath>

#include "audio/fx/FxParamRange.h"
#include "audio/fx/FxWriteSet.h"

namespace audio {
namespace {

const SFxParamRange kRanges[] = {
    {-100.0f, 100.0f, 50.0f}, {0.0f, 70.0f, 20.0f}, {0.0f, 140.0f, 82.0f}, {0.0f, 140.0f, 100.0f},
    {0.0f, 100.0f, 0.0f},     {-24.0f, 0.0f, 0.0f}, {-15.0f, 15.0f, 0.0f}, {-15.0f, 15.0f, 0.0f},
};

constexpr float kMaxExciterDelay = 8.0f;  // samples at 48 kHz

const SFxConvRow kRows[] = {
    {kConvByte, 0, 0xFF, 0, 128, 100, 1.0f / 200.0f, 32, "Blend"},
    {kConvByte, 1, 0xFF, 0, 128, 100, 1.0f / 200.0f, 17, "kParamCmnDMod0Amount"},
    {kConvByte, 2, 0xFF, 0, 0, 0, 1.0f / 70.0f, 33, "Point"},
    {kConvByte, 3, 0xFF, 0, 128, 70, 1.0f / 140.0f, 21, "kParamCmnDMod1Amount"},
    {kConvByte, 4, 0xFF, 0, 0, 0, 1.0f / 140.0f, 34, "DelayL"},
    {kConvByte, 5, 0xFF, 0, 0, 0, 1.0f / 140.0f, 35, "DelayR"},
    {kConvByte, 6, 0xFF, 0, 128, 100, 1.0f / 200.0f, 25, "kParamCmnDMod2Amount"},
    {kConvByte, 7, 0xFF, 0, 128, 100, 1.0f / 200.0f, 5, "kParamCmnDryWetDModAmount"},
    {kConvByte, 8, 0x7F, 0, 0, 0, 1.0f / 100.0f, 37, "EQTrim"},
    {kConvWord, 9, 0x01FC, 2, 0, 0, 1.0f / 100.0f, 36, "Depth"},
    {kConvWord, 10, 0x03E0, 5, 0, 0, 1.0f / 28.0f, 20, "kParamCmnDMod1Source"},
    {kConvByte, 11, 0x1F, 0, 0, 0, 1.0f / 28.0f, 16, "kParamCmnDMod0Source"},
    {kConvByte, 12, 0x7C, 2, 0, 0, 1.0f / 28.0f, 4, "kParamCmnDryWetDModSource"},
    {kConvWord, 12, 0x03F8, 3, 0, 0, 1.0f / 100.0f, 1, "kParamCmnDryWet"},
    {kConvWord, 13, 0x07F0, 4, 64, 30, 1.0f / 60.0f, 39, "HEQGain"},
    {kConvWord, 14, 0x0FE0, 5, 64, 30, 1.0f / 60.0f, 38, "LEQGain"},
    {kConvByte, 15, 0x1F, 0, 0, 0, 1.0f / 28.0f, 24, "kParamCmnDMod2Source"},
};

// The curve gives milliseconds, and the fraction of a sample is dropped: 10.5 ms at 44100 Hz is
// 463.05, so 463 frames.
int32_t DelaySamples(float v, float fs) {
  return saturatingTrunc(fs * 0.001f * delayTimeCurve(v));
}

}  // namespace

CFx011Dsp::CFx011Dsp(SFxWorkBuffer* buffer, uint32_t queueSets)
    : CFxClassParamsDsp(buffer, queueSets, kParamClassFirst, kParamLast - kParamClassFirst + 1,
                        kRanges, fxConvTable(kRows)),
      m_state(fxClassState<SState>(workBuffer())) {
  takeDefaults();
}

// Sets the members only and queues nothing. The numbers are the defaults of kRanges after
// setParam's scaling: blend 50 * 0.01 = 0.5 and point 20 * 0.1 = 2.
void CFx011Dsp::takeDefaults() {
  takeParamDefaults();
  m_blend = 0.5f;
  m_point = 2.0f;
  m_depth = 0.0f;
  m_shelves.lowDb = m_shelves.highDb = 0.0f;
}

void CFx011Dsp::process(const float* const* inputs, const SFxStereoOut* outputs, int frames,
                        int index) {
  const float* in = inputs[index];
  const SFxStereoOut out = outputs[index];
  const SFxCommonArea& a = common();
  SState& s = *m_state;
  for (int i = 0; i < frames; ++i) {
    beginFrame(uint32_t(i));
    stepClassLanes();
    const float xin = laneInput(in[i]);
    // Only the effect path is limited to -1..1; finishFrame gets the input as it was before the
    // clamp.
    const float x = clampFinite(xin, -1.0f, 1.0f);
    const float g = a.classLanes[0], p = a.classLanes[1], b = a.classLanes[2];
    const uint32_t ip = uint32_t(p);
    const float fr = p - float(ip);
    // The counter runs down, so a higher index is an older frame: at c = 10 with ip = 3, slot 13
    // was written three frames ago. The masks need ring sizes that are powers of two, which also
    // keeps the indices right when the counter wraps below zero.
    const uint32_t c = s.counter;
    float* now = s.exciter[c & (kExciterFrames - 1)];
    const float* g0 = s.exciter[(c + ip) & (kExciterFrames - 1)];
    const float* g1 = s.exciter[(c + ip + 1) & (kExciterFrames - 1)];
    float e[2], diff[2];
    for (int ch = 0; ch < 2; ++ch) now[ch] = e[ch] = s.eq[ch].tick(x);
    float wet[2];
    for (int ch = 0; ch < 2; ++ch) {
      // Both the signal and its comb difference are read at the same fractional delay. With e =
      // 0.5, delayed = 0.3, delayedDiff = 0.1 and b = 0.5, diff is 0.2 and wet is 0.3 + 1 * (0.1 -
      // 0.2) = 0.2. At b = 0 only the delayed signal is left.
      const float delayed = g0[ch] + fr * (g1[ch] - g0[ch]);
      const float delayedDiff = g0[2 + ch] + fr * (g1[2 + ch] - g0[2 + ch]);
      diff[ch] = e[ch] - delayed;
      wet[ch] = delayed + 2.0f * b * (delayedDiff - diff[ch]);
    }
    now[2] = diff[0];
    now[3] = diff[1];
    // Stored before the taps are read, so a tap of 0 finds this frame's opposite side and not a
    // sample from a whole ring ago.
    float* frame = s.enhancer[c & (kEnhancerFrames - 1)];
    frame[0] = wet[0];
    frame[1] = wet[1];
    const float yl = wet[0] + g * s.enhancer[(c + uint32_t(s.tapL)) & (kEnhancerFrames - 1)][1];
    const float yr = wet[1] + g * s.enhancer[(c + uint32_t(s.tapR)) & (kEnhancerFrames - 1)][0];
    const float w = a.lanes[kLaneDryWet];
    out.left[i] = finishFrame(xin, w * yl);
    out.right[i] = finishFrame(xin, w * yr);
    s.counter = c - 1;
  }
}

void CFx011Dsp::writeBlend(int offset) {
  const SFxCommonArea& a = common();
  // The slot's amount maps to -100..100 and the factor 0.01 brings it to the scale of m_blend. A
  // blend of 0.5 with full amount and an effective value of 1 would be 1.5 and stops at 1.
  const float amount = lerpParam(a.dmodAmount[0], -100.0f, 100.0f);
  writeClassLaneTarget(2, clampFinite(m_blend + amount * a.dmodEffective[0] * 0.01f, -1.0f, 1.0f),
                       offset);
}

// The point counts in samples at 48 kHz, with one added, between 1 and 8, and is then scaled to
// the real rate. The default 2 gives 3 samples at 48 kHz and 6 at 96 kHz. Writing the test as !(u
// > 0) sends a NaN to the shortest delay too. At 192 kHz the longest is 32, well inside the 64
// frames of the ring.
float CFx011Dsp::pointTarget() const {
  const SFxCommonArea& a = common();
  const float amount = lerpParam(a.dmodAmount[1], -70.0f, 70.0f);
  const float u = m_point + amount * a.dmodEffective[1] * 0.1f;
  const float steps = !(u > 0.0f) ? 1.0f : std::fmin(u + 1.0f, kMaxExciterDelay);
  return a.sampleRate / 48000.0f * steps;
}

void CFx011Dsp::writePoint(int offset) { writeClassLaneTarget(1, pointTarget(), offset); }

void CFx011Dsp::writeDepth(int offset) {
  const SFxCommonArea& a = common();
  const float amount = lerpParam(a.dmodAmount[2], -100.0f, 100.0f);
  // Clamped first and negated after, so the lane stays in -1..0 and the cross-feed subtracts.
  writeClassLaneTarget(0, -clampFinite(m_depth + amount * a.dmodEffective[2] * 0.01f, 0.0f, 1.0f),
                       offset);
}

// Designs one shelf from the gains in m_shelves and puts it into both channels as one set, so the
// sides change together.
void CFx011Dsp::writeShelf(bool high, int offset) {
  const SFxFirstOrder c = m_shelves.design(high);
  CFxWriteSet set(*this);
  for (SFxTrimmedShelves& eq : m_state->eq) set.addStruct(high ? &eq.shelves.high : &eq.shelves.low, c);
  set.queue(offset);
}

float CFx011Dsp::setParam(int id, int offset, float v) {
  if (id < kParamClassFirst) {
    // The base class must take the value first, because the writers below read the slot's amount
    // and effective value from the common area.
    const float r = CFxDsp::setParam(id, offset, v);
    if (id >= 16 && id <= 18) writeBlend(offset);
    else if (id >= 20 && id <= 22) writePoint(offset);
    else if (id >= 24 && id <= 26) writeDepth(offset);
    return r;
  }
  if (!storeParam(id, v)) return v;
  const float value = range(id).map(v);
  const float fs = common().sampleRate;
  switch (id) {
    case kParamBlend: m_blend = value * 0.01f; writeBlend(offset); break;
    case kParamPoint: m_point = value * 0.1f; writePoint(offset); break;
    case kParamDelayL: queueIntChange(offset, &m_state->tapL, DelaySamples(value, fs)); break;
    case kParamDelayR: queueIntChange(offset, &m_state->tapR, DelaySamples(value, fs)); break;
    case kParamDepth: m_depth = value * 0.01f; writeDepth(offset); break;
    case kParamEQTrim: {
      CFxWriteSet set(*this);
      // Decibels to a linear factor for both channels: -6 dB gives about 0.5.
      for (SFxTrimmedShelves& eq : m_state->eq) set.add(&eq.trim, std::pow(10.0f, value / 20.0f));
      set.queue(offset);
      break;
    }
    case kParamLEQGain: m_shelves.lowDb = value; writeShelf(false, offset); break;
    default: m_shelves.highDb = value; writeShelf(true, offset); break;
  }
  return v;
}

void CFx011Dsp::setSampleRate(float fs) {
  // The order matters: pointTarget reads the rate from the common area and writeShelf designs from
  // m_shelves, so both must hold the new rate before the writers run.
  CFxDsp::setSampleRate(fs);
  fs = common().sampleRate;
  m_shelves.setSampleRate(fs);
  writeShelf(false, 0);
  writeShelf(true, 0);
  writeBlend(0);
  writeDepth(0);
  writePoint(0);
}

// Clears the sound only. Coefficients, taps and the counter stay, as a ring full of zeros reads
// the same from any position.
void CFx011Dsp::reset() {
  CFxDsp::reset();
  SState& s = *m_state;
  for (SFxTrimmedShelves& eq : s.eq) eq.clear();
  for (auto& f : s.exciter) f[0] = f[1] = f[2] = f[3] = 0.0f;
  for (auto& f : s.enhancer) f[0] = f[1] = 0.0f;
}

void CFx011Dsp::applyModulationNow() {
  CFxDsp::applyModulationNow();
  m_state = fxClassState<SState>(workBuffer());
  // The rings are cleared by reset; the rest of the record starts from zero.
  SState& s = *m_state;
  // Trim, shelf coefficients and taps go back as well, not just the filter memory, and keep these
  // starting values until they are next written.
  s.eq[0] = s.eq[1] = SFxTrimmedShelves{};
  s.tapL = s.tapR = 0;
  s.counter = 0;
  reset();
}

void CFx011Dsp::attachWorkBuffer(SFxWorkBuffer* buffer) {
  CFxDsp::attachWorkBuffer(buffer);
  m_state = fxClassState<SState>(workBuffer());
  takeDefaults();
}

}  // namespace audio
