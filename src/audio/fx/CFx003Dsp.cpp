/*
 * Limits one mono input in two channels, each with its own detector, envelope and gain. Per frame
 * the weighted input passes the side-chain EQ, a decaying peak follows the chosen detector signal,
 * an envelope smooths the peak, and the gain moves towards the limiter curve for that envelope.
 * setParam queues new coefficients, while the gain adjust travels as the target of class lane 0.
 * Times, EQ settings and gain adjust are kept as members, because setSampleRate has to derive the
 * coefficients from them again.
 */
#include "audio/fx/CFx003Dsp.h"

#include <cmath>

#include "audio/fx/FxParamRange.h"
#include "audio/fx/FxWriteSet.h"

namespace audio {
namespace {

// Minimum, maximum and default in enum order from id 32 on. The defaults are repeated in
// takeDefaults(), so a change here has to be made there too.
const SFxParamRange kRanges[] = {
    {0.0f, 3.0f, 0.0f},     {0.0f, 131.0f, 25.0f},  {-40.0f, 0.0f, -25.0f}, {0.1f, 500.0f, 1.35f},
    {1.0f, 5000.0f, 123.0f}, {0.0f, 1.0f, 0.0f},    {0.0f, 1.0f, 0.0f},     {20.0f, 12000.0f, 100.0f},
    {0.5f, 10.0f, 5.0f},    {-18.0f, 18.0f, 0.0f},  {-39.0f, 24.0f, 5.0f},
};

// Detector weights (w0, w1, w2, w3): the left side takes w0 + w3, the right w1 + w2.
const float kWeights[4][4] = {
    {0.5f, 0.5f, 0.5f, 0.5f}, {1.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 0.0f, 0.0f}};

constexpr float kMinLevelDb = -39.0f;
constexpr float kMaxLevelDb = 24.0f;

const SFxConvRow kRows[] = {
    {kConvFlag, 0, 0x08, 0, 0, 0, 1.0f, 38, "kParamTriggerMonitor"},
    {kConvFlag, 0, 0x04, 0, 0, 0, 1.0f, 37, "kParamSidePEQInsert"},
    {kConvByte, 0, 0x03, 0, 0, 0, 1.0f / 3.0f, 32, "kParamEnvelopeSelect"},
    {kConvByte, 1, 0xFF, 0, 0, 0, 1.0f / 131.0f, 33, "kParamRatio"},
    {kConvByte, 2, 0xFF, 0, 128, 40, 1.0f / 40.0f, 34, "kParamThreshold"},
    {kConvByte, 3, 0xFF, 0, 0, 1, 1.0f / 99.0f, 35, "kParamAttack"},
    {kConvByte, 4, 0xFF, 0, 0, 1, 1.0f / 99.0f, 36, "kParamRelease"},
    {kConvByte, 5, 0xFF, 0, 128, 39, 1.0f / 63.0f, 42, "kParamGainAdjust"},
    {kConvByte, 6, 0xFF, 0, 0, 0, 1.0f / 28.0f, 16, "kParamCmnDMod0Source"},
    {kConvByte, 7, 0xFF, 0, 128, 63, 1.0f / 126.0f, 17, "kParamCmnDMod0Amount"},
    {kConvByte, 8, 0xFF, 0, 0, 1, 1.0f / 199.0f, 39, "kParamSidePEQFc"},
    {kConvByte, 9, 0xFF, 0, 0, 0, 1.0f / 95.0f, 40, "kParamSidePEQQ"},
    {kConvByte, 10, 0xFF, 0, 128, 18, 1.0f / 36.0f, 41, "kParamSidePEQGain"},
    {kConvByte, 11, 0xFF, 0, 0, 0, 1.0f / 100.0f, 1, "kParamCmnDryWet"},
    {kConvByte, 12, 0xFF, 0, 0, 0, 1.0f / 28.0f, 4, "kParamCmnDryWetDModSource"},
    {kConvByte, 13, 0xFF, 0, 128, 100, 1.0f / 200.0f, 5, "kParamCmnDryWetDModAmount"},
};

CFx003Dsp::SState Template() {
  CFx003Dsp::SState s{};
  // setParam, setSampleRate and reset do not write the ceiling, so the template has to carry it
  // into a restarted state.
  for (CFx003Dsp::SChannel& c : s.channel) c.ceiling = CFx003Dsp::kCeiling;
  return s;
}

float AttackCoeff(float ms, float fs) { return 1.0f - std::pow(0.1f, 1000.0f / (ms * fs)); }
// The same share with a negative sign, about -0.047 for 1 ms at 48 kHz; process() relies on the
// sign to tell falling from rising.
float ReleaseCoeff(float ms, float fs) { return std::pow(0.1f, 1000.0f / (ms * fs)) - 1.0f; }

}  // namespace

CFx003Dsp::CFx003Dsp(SFxWorkBuffer* buffer, uint32_t queueSets)
    : CFxClassParamsDsp(buffer, queueSets, kParamClassFirst, kParamLast - kParamClassFirst + 1,
                        kRanges, fxConvTable(kRows)),
      m_state(fxClassState<SState>(workBuffer())) {
  takeDefaults();
}

void CFx003Dsp::takeDefaults() {
  takeParamDefaults();
  m_fc = 100.0f;
  m_q = 5.0f;
  // A linear gain, so the 0 dB default of the range table is 1.0 here.
  m_eqGain = 1.0f;
  m_gainAdjust = 5.0f;
  m_attackMs = 1.35f;
  m_releaseMs = 123.0f;
  writeSideEq(0);
}

void CFx003Dsp::process(const float* const* inputs, const SFxStereoOut* outputs, int frames,
                        int index) {
  const float* in = inputs[index];
  const SFxStereoOut out = outputs[index];
  const SFxCommonArea& a = common();
  float* const dest[2] = {out.left, out.right};
  for (int i = 0; i < frames; ++i) {
    beginFrame(uint32_t(i));
    stepClassLanes();
    const float xin = laneInput(in[i]);
    const float x = clampFinite(xin, -1.0f, 1.0f);
    for (int c = 0; c < 2; ++c) {
      SChannel& s = m_state->channel[c];
      const float det = s.weight * x;
      // The EQ runs even when the detector takes the input, so its memory is current when it is
      // inserted.
      const float q = clampFinite(biquadTick(s.eq, s.eqMem, det), -1.0f, 1.0f);
      // The limited output replaces the one the filter remembers, so the feedback works with what
      // the detector saw.
      s.eqMem.y1 = q;
      const float side = s.useInput == 0 ? q : det;
      const float held = s.peak * s.decay;
      const float mag = std::fabs(side);
      // The peak jumps up at once and otherwise shrinks by the decay factor per frame.
      s.peak = mag > held ? mag : held;
      const float d = s.peak - s.envelope;
      // Only one of the two can be positive. A peak above the envelope makes rise positive and
      // fall negative; below it, d and release are both negative, so fall is the positive one and
      // is subtracted.
      const float rise = d * s.attack, fall = d * s.release;
      const float e = s.envelope + (rise > 0.0f ? rise : 0.0f) - (fall > 0.0f ? fall : 0.0f);
      s.envelope = e < s.ceiling ? e : s.ceiling;
      // The recursion reaches the curve without a division: it settles where gain * envelope =
      // threshold + slope * (envelope - threshold). With threshold 0.1, slope 0.25 and envelope
      // 0.5 the level is 0.2 and the gain 0.4. Below the threshold the result would exceed 1, so
      // the next line caps it. The ceiling keeps 1 - envelope above zero, and the louder the
      // envelope, the faster the gain settles.
      const float g = s.threshold * (1.0f - s.slope) + s.slope * s.envelope +
                      (1.0f - s.envelope) * s.gain;
      s.gain = g < 1.0f ? g : 1.0f;
      // The monitor returns the detector signal without gain or output level.
      const float y = s.normal != 0 ? x * a.classLanes[0] * s.gain : side;
      dest[c][i] = finishFrame(xin, a.lanes[kLaneDryWet] * y);
    }
  }
}

void CFx003Dsp::writeSideEq(int offset) {
  const float fs = common().sampleRate;
  // peakBandwidthTan also sets m_w0, which the peaking design below needs, so it has to run first.
  m_k = peakBandwidthTan(m_w0, m_fc, m_q, fs);
  SBiquadCoeffs c{};
  peakingEqCoefficients(c, m_eqGain, m_k, m_w0);
  CFxWriteSet set(*this);
  for (SChannel& ch : m_state->channel) set.addStruct(&ch.eq, c);
  set.queue(offset);
}

float CFx003Dsp::levelDb() const {
  const SFxCommonArea& a = common();
  const float amount = lerpParam(a.dmodAmount[0], -63.0f, 63.0f);
  // The sum can leave the range: 5 dB with amount -63 and a slot value of 1 is -58, which becomes
  // -39.
  return clampFinite(m_gainAdjust + amount * a.dmodEffective[0], kMinLevelDb, kMaxLevelDb);
}

void CFx003Dsp::writeLevel(int offset) {
  const float db = levelDb();
  // The lowest setting is silence; the formula alone would leave a gain of about 0.011 at -39 dB.
  writeClassLaneTarget(0, db <= kMinLevelDb ? 0.0f : std::pow(10.0f, db / 20.0f), offset);
}

float CFx003Dsp::setParam(int id, int offset, float v) {
  if (id < kParamClassFirst) {
    const float r = CFxDsp::setParam(id, offset, v);
    if (id >= kParamCmnDMod0Source && id <= kParamCmnDMod0Value) writeLevel(offset);
    return r;
  }
  if (!storeParam(id, v)) return v;
  const float value = range(id).map(v);
  const float fs = common().sampleRate;
  CFxWriteSet set(*this);
  switch (id) {
    case kParamEnvelopeSelect: {
      const float* w = kWeights[valueToIndex(4, 0, v)];
      // The four rows give 1.0 on both sides: row 0 adds 0.5 + 0.5, row 3 adds 1 + 0.
      set.add(&m_state->channel[0].weight, w[0] + w[3]);
      set.add(&m_state->channel[1].weight, w[1] + w[2]);
      break;
    }
    case kParamRatio:
      for (SChannel& ch : m_state->channel) set.add(&ch.slope, reciprocalCurve(value));
      break;
    case kParamThreshold:
      for (SChannel& ch : m_state->channel) set.add(&ch.threshold, std::pow(10.0f, value / 20.0f));
      break;
    case kParamAttack:
      m_attackMs = value;
      for (SChannel& ch : m_state->channel) set.add(&ch.attack, AttackCoeff(value, fs));
      break;
    case kParamRelease:
      m_releaseMs = value;
      for (SChannel& ch : m_state->channel) set.add(&ch.release, ReleaseCoeff(value, fs));
      break;
    case kParamSidePEQInsert:
      // The flag is inverted: an inserted EQ is stored as 0, which process() tests for.
      for (SChannel& ch : m_state->channel) set.add(&ch.useInput, paramSwitch(v) ? 0 : -1);
      break;
    case kParamTriggerMonitor:
      for (SChannel& ch : m_state->channel) set.add(&ch.normal, paramSwitch(v) ? 0 : -1);
      break;
    case kParamSidePEQFc:
    case kParamSidePEQQ:
    case kParamSidePEQGain:
      if (id == kParamSidePEQFc) m_fc = value;
      else if (id == kParamSidePEQQ) m_q = value;
      else m_eqGain = std::pow(10.0f, value / 20.0f);
      writeSideEq(offset);
      return v;
    default:
      m_gainAdjust = value;
      writeLevel(offset);
      return v;
  }
  set.queue(offset);
  return v;
}

void CFx003Dsp::setSampleRate(float fs) {
  CFxDsp::setSampleRate(fs);
  fs = common().sampleRate;
  writeSideEq(0);
  writeLevel(0);
  for (SChannel& ch : m_state->channel) {
    ch.attack = AttackCoeff(m_attackMs, fs);
    ch.release = ReleaseCoeff(m_releaseMs, fs);
    // The factor belongs to 48 kHz. The exponent keeps the decay per second the same: at 96 kHz it
    // is 0.5, giving about 0.99986 per frame.
    ch.decay = std::pow(0.999725341796875f, 48000.0f / fs);
  }
}

void CFx003Dsp::reset() {
  CFxDsp::reset();
  for (SChannel& ch : m_state->channel) {
    ch.eqMem = SBiquadState{};
    // The gain restarts at 0, so the output fades in as the recursion climbs. Coefficients are
    // kept.
    ch.peak = ch.envelope = ch.gain = 0.0f;
  }
}

void CFx003Dsp::applyModulationNow() {
  CFxDsp::applyModulationNow();
  m_state = restartFxClassState(workBuffer(), Template());
  reset();
}

void CFx003Dsp::attachWorkBuffer(SFxWorkBuffer* buffer) {
  CFxDsp::attachWorkBuffer(buffer);
  // takeDefaults writes the side EQ through m_state, so the new pointer has to come first.
  m_state = fxClassState<SState>(workBuffer());
  takeDefaults();
}

}  // namespace audio
