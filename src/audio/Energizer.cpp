/*
 * Adds harmonics of the bass to a stereo period of integer samples. Each period copies the shared
 * settings into the state, converts the samples to floats, low-passes the mono sum, saturates it,
 * low-passes the result and adds a scaled share of it to both channels before they become integers
 * again. Filter memory carries over from one period to the next, so periods must run in order on
 * one thread. The api functions only store settings, which the next period picks up.
 */
#include "audio/Energizer.h"

#include <atomic>
#include <climits>
#include <cmath>

#if defined(__ARM_NEON)
#include <arm_neon.h>
#endif

#include "audio/EnergizerUnit.h"
#include "audio/SampleConvert.h"
#include "audio/fx/FxBiquadBlock.h"
#include "audio/fx/FxVectorOps.h"

namespace audio {
namespace {

constexpr float kToUnit = 1.0f / 8388608.0f;  // 2^-23

// {b0, b1, b2, -a1, -a2} at 44100 Hz.
constexpr SBiquadCoeffs kHighPass20 = {0.99857724f, -0.99857724f, 0.0f, 0.99715453f, 0.0f};
constexpr SBiquadCoeffs kLowPass90 = {0.0063706562f, 0.0063706562f, 0.0f, 0.98725867f, 0.0f};
constexpr SBiquadCoeffs kLowPass90Q = {4.0736311e-05f, 8.1472623e-05f, 4.0736311e-05f, 1.9818662f, -0.9820292f};
constexpr SBiquadCoeffs kLowPass250Q = {3.0935425e-04f, 6.1870849e-04f, 3.0935425e-04f, 1.9496374f, -0.95087487f};

int amountOf(int a) { return a < 0 ? 0 : (a > 127 ? 127 : a); }

}  // namespace

void initEnergizer(EnergizerState& s) {
  s = EnergizerState();
  s.hp = kHighPass20;
  s.lp1 = kLowPass90;
  s.lpa = kLowPass90Q;
  s.lpb = kLowPass250Q;
  const EnergizerUnit& unit = energizerUnit();
  s.gain = unit.gain();
  s.mix = unit.mix();
  s.on = unit.on();
}

namespace {

// The bass path's saturation of the low-passed mono l, all the way to the harmonics e.
inline float harmonics(float l, float gain) {
  const float d = limitUnit(l * gain);
  // The curve flattens towards the limit and keeps the sign: d = 0.5 gives 0.375 and d = 1 gives
  // 0.5.
  const float sat = limitUnit(d - d * std::fabs(d) * 0.5f);
  // The squared term treats the two signs differently: sat = 0.5 gives p of about 0.3506 and a
  // result of about -0.1494, while sat = -0.5 gives a result of about 0.0536.
  const float p = limitUnit(sat * (0.7931468f + sat * (-0.19144922f + sat * 0.015403961f)));
  return limitUnit(p - sat);
}

void harmonicsPortable(float* x, float gain, int n) {
  for (int i = 0; i < n; ++i) x[i] = harmonics(x[i], gain);
}
void toUnitPortable(const int32_t* in, float* out, int n) {
  for (int i = 0; i < n; ++i) out[i] = float(in[i]) * kToUnit;
}
void toSamplePortable(const float* in, int32_t* out, int n) {
  for (int i = 0; i < n; ++i) out[i] = saturateToInt(limitUnit(in[i]), kEngineToSample, INT32_MIN, INT32_MAX);
}

#if defined(__ARM_NEON)
// limitUnit on four lanes: -1..1, NaN to 0.
inline float32x4_t limitUnit4(float32x4_t x) {
  // NaN is unequal to itself, so its lane mask is zero and the final AND makes that lane 0,
  // whatever min and max returned.
  const uint32x4_t number = vceqq_f32(x, x);
  const float32x4_t v = vminq_f32(vmaxq_f32(x, vdupq_n_f32(-1.0f)), vdupq_n_f32(1.0f));
  return vreinterpretq_f32_u32(vandq_u32(vreinterpretq_u32_f32(v), number));
}
void harmonicsNeon(float* x, float gain, int n) {  // n a multiple of 4
  for (int i = 0; i < n; i += 4) {
    const float32x4_t d = limitUnit4(vmulq_n_f32(vld1q_f32(x + i), gain));
    const float32x4_t sat = limitUnit4(vsubq_f32(d, vmulq_n_f32(vmulq_f32(d, vabsq_f32(d)), 0.5f)));
    float32x4_t poly = vmlaq_n_f32(vdupq_n_f32(-0.19144922f), sat, 0.015403961f);
    poly = vmlaq_f32(vdupq_n_f32(0.7931468f), sat, poly);
    const float32x4_t p = limitUnit4(vmulq_f32(sat, poly));
    vst1q_f32(x + i, limitUnit4(vsubq_f32(p, sat)));
  }
}
// Loads and stores whole groups of four, so n must be a multiple of 4 or the last step runs past
// the buffers.
void toUnitNeon(const int32_t* in, float* out, int n) {
  for (int i = 0; i < n; i += 4) vst1q_f32(out + i, vmulq_n_f32(vcvtq_f32_s32(vld1q_s32(in + i)), kToUnit));
}
// Limited to +-1 first, the scaled value is exact and within 32 bits: the conversion only
// truncates.
void toSampleNeon(const float* in, int32_t* out, int n) {
  for (int i = 0; i < n; i += 4) vst1q_s32(out + i, vcvtq_s32_f32(vmulq_n_f32(limitUnit4(vld1q_f32(in + i)), kEngineToSample)));
}
#endif

void harmonicsBlock(float* x, float gain) {
#if defined(__ARM_NEON)
  if (!fxvec::portableForms()) return harmonicsNeon(x, gain, kPeriodFrames);
#endif
  harmonicsPortable(x, gain, kPeriodFrames);
}
void toUnit(const int32_t* in, float* out) {
#if defined(__ARM_NEON)
  if (!fxvec::portableForms()) return toUnitNeon(in, out, kPeriodFrames);
#endif
  toUnitPortable(in, out, kPeriodFrames);
}
void toSample(const float* in, int32_t* out) {
#if defined(__ARM_NEON)
  if (!fxvec::portableForms()) return toSampleNeon(in, out, kPeriodFrames);
#endif
  toSamplePortable(in, out, kPeriodFrames);
}

}  // namespace

// Stage by stage over the period: the input high-passes, the mono bass path, the harmonics,
// their low-pass and mix, the output high-passes.
void processEnergizer(EnergizerState& s, StereoBlock in, StereoBlock out) {
  const EnergizerUnit& unit = energizerUnit();
  s.gain = unit.gain();
  s.mix = unit.mix();
  s.on = unit.on();
  // While switched off the filters do not run: their memory stays as it was and is picked up again
  // when the switch returns.
  if (!s.on) {
    copyBlock(in, out);
    return;
  }
  alignas(16) float l[kPeriodFrames], r[kPeriodFrames], bass[kPeriodFrames];
  toUnit(in.left, l);
  toUnit(in.right, r);
  fxvec::biquadPairBlock(s.hp, s.inputHp[0][0], s.hp, s.inputHp[0][1], l, kPeriodFrames);
  fxvec::biquadPairBlock(s.hp, s.inputHp[1][0], s.hp, s.inputHp[1][1], r, kPeriodFrames);
  for (int i = 0; i < kPeriodFrames; ++i) bass[i] = (l[i] + r[i]) * 0.5f;
  fxvec::biquadPairBlock(s.lp1, s.lp1State, s.lpa, s.lpaState, bass, kPeriodFrames);
  harmonicsBlock(bass, s.gain);
  fxvec::biquadBlock(s.lpb, s.lpbState, bass, kPeriodFrames);
  const float mix = s.mix;
  for (int i = 0; i < kPeriodFrames; ++i) {
    const float b = mix * bass[i];
    l[i] += b;
    r[i] += b;
  }
  fxvec::biquadPairBlock(s.hp, s.outputHp[0][0], s.hp, s.outputHp[0][1], l, kPeriodFrames);
  fxvec::biquadPairBlock(s.hp, s.outputHp[1][0], s.hp, s.outputHp[1][1], r, kPeriodFrames);
  // Written last, after both inputs have been read in full, so on this path out may share its
  // buffers with in.
  toSample(l, out.left);
  toSample(r, out.right);
}

EnergizerUnit& energizerUnit() {
  static EnergizerUnit s_oUnit;
  return s_oUnit;
}

// threadState() builds the state on first use behind a plain bool, so only the audio thread may
// call this.
void energizerPeriod(StereoBlock in, StereoBlock out) { processEnergizer(energizerUnit().threadState(), in, out); }

// Gain returns to 16, mix to 0 and the switch to on, while the filter memory is left alone. At mix
// 0 no harmonics are added, but the high-passes still run.
void resetEnergizerSettings() { energizerUnit().resetSettings(); }

}  // namespace audio

namespace api {
namespace energizer {

void setSw(int on) { audio::energizerUnit().setOn(on != 0); }
// Limits the amount to 0..127 and maps it linearly to a gain of 0..16: 64 gives about 8.06, and
// 200 counts as 127 and gives 16.
void setGain(int amount) { audio::energizerUnit().setGain(float(double(audio::amountOf(amount)) * 16.0 / 127.0)); }
void setMix(int amount) { audio::energizerUnit().setMix(float(audio::amountOf(amount)) * 0.007874016f); }

}  // namespace energizer
}  // namespace api
