#include "audio/fx/CFxReverbDsp.h"

#include <cmath>
#include <cstring>

#include "audio/fx/FxBlock.h"
#include "audio/fx/FxConversions.h"
#include "audio/fx/FxDampedFeedback.h"
#include "audio/fx/FxDryWetLaw.h"

namespace audio {
namespace {

constexpr float kCombSigns[4] = {1.0f, -1.0f, 1.0f, -1.0f};
constexpr float kReflectionPerPercent[4] = {0.0075f, 0.009999694f, 0.00375f, 0.0056249998f};
constexpr int kDryLane = 0;

uint32_t Limit(uint32_t length, uint32_t lo, uint32_t hi) {
  return length < lo ? lo : (length > hi ? hi : length);
}

// truncate(fs / 48000 x L48), exact for whole multiples.
uint32_t Scaled(uint32_t length48, float fs) {
  const double v = double(fs) * double(length48) / 48000.0;
  return v >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(v);
}

uint32_t Bits(float v) {
  uint32_t u;
  std::memcpy(&u, &v, 4);
  return u;
}

}  // namespace

CFxReverbDsp::CFxReverbDsp(SFxWorkBuffer* buffer, uint32_t queueSets,
                           const SFxReverbVariant& variant)
    : CFxDsp(buffer, queueSets), m_variant(variant) {
  for (int i = 0; i < m_variant.paramCount; ++i)
    m_normalised[i] = m_variant.ranges[i].normalisedDefault();
  restartState();
  deriveAll();
}

int CFxReverbDsp::paramIndex(int id) const {
  const int i = id - kParamClassFirst;
  return i >= 0 && i < m_variant.paramCount ? i : -1;
}

const SFxParamRange& CFxReverbDsp::range(EFxReverbParam p) const {
  static const SFxParamRange kNone{0.0f, 0.0f, 0.0f};
  for (int i = 0; i < m_variant.paramCount; ++i)
    if (m_variant.params[i] == p) return m_variant.ranges[i];
  return kNone;
}

float CFxReverbDsp::value(EFxReverbParam p) const {
  for (int i = 0; i < m_variant.paramCount; ++i)
    if (m_variant.params[i] == p) return m_variant.ranges[i].value(m_normalised[i]);
  return 0.0f;
}

void CFxReverbDsp::restartState() {
  SFxReverbState& s = st();
  std::memset(&s, 0, sizeof s);
  s.stageA.b0 = 1.0f;
  s.stageB = kFxFirstOrderThru;
  for (int k = 0; k < 4; ++k) s.allPassCoeff[k] = float(m_variant.allPassCoeffs[k]) / 32768.0f;
}

void CFxReverbDsp::writeLengths(float fs) {
  SFxReverbState& s = st();
  constexpr uint32_t kComb = 8192, kAllPass = 4096, kPre = 8192;
  for (int k = 0; k < 4; ++k) {
    // Combs and all-passes read before they write: 1..size. Output taps read after the
    // comb's write: 0..size - 1. Reflections are read a block after the pre-delay's writes.
    s.comb[k] = Limit(Scaled(m_variant.combs48[k], fs), 1, kComb);
    s.allPass[k] = Limit(Scaled(m_variant.allPasses48[k], fs), 1, kAllPass);
    s.leftTap[k] = Limit(Scaled(m_variant.leftTaps48[k], fs), 0, kComb - 1);
    s.rightTap[k] = Limit(Scaled(m_variant.rightTaps48[k], fs), 0, kComb - 1);
    s.reflection[k] = Limit(Scaled(m_variant.reflections48[k], fs), 0, kPre - kFxChunkFrames);
  }
}

static SBiquadCoeffs StageCoeffs(const SFxReverbStage& stage, float fs) {
  SBiquadCoeffs c{1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  switch (stage.kind) {
    case SFxReverbStage::kPeaking: {
      float w0;
      const float k = peakBandwidthTan(w0, stage.hz, stage.q, fs);
      peakingEqCoefficients(c, stage.gain, k, w0);
      break;
    }
    case SFxReverbStage::kLowShelf:
      firstOrderShelf(kLowShelf, c, stage.gain, prewarpTan(stage.hz, fs));
      break;
    case SFxReverbStage::kHighShelf:
      firstOrderShelf(kHighShelf, c, stage.gain, prewarpCot(stage.hz, fs));
      break;
    case SFxReverbStage::kThru:
      break;
  }
  return c;
}

void CFxReverbDsp::writeFixedStages(float fs) {
  SFxReverbState& s = st();
  s.stageA = StageCoeffs(m_variant.stageA, fs);
  const SBiquadCoeffs b = StageCoeffs(m_variant.stageB, fs);
  s.stageB = SFxFirstOrder{b.b0, b.b1, b.c1};
}

// Queues what one role's value drives, at the sample offset.
void CFxReverbDsp::applyRole(EFxReverbParam role, int offset) {
  SFxReverbState& s = st();
  const float fs = common().sampleRate;
  const float y = value(role);
  switch (role) {
    case EFxReverbParam::kTime: {
      // Limited at use as well: a time at or below 0 would make the gains 0, inf or NaN.
      const float rt = clampFinite(y, kRtMin, range(EFxReverbParam::kTime).max);
      float g[4];
      for (int k = 0; k < 4; ++k)
        g[k] = kCombSigns[k] * std::pow(0.001f, m_variant.rtExponents[k] / rt);
      queueFloatChange(offset, s.combGain, g, 4);
      break;
    }
    case EFxReverbParam::kHighDamp: {
      const float a = fxDampCoefficient(y, fs);
      // A comb whose coefficient reaches 1 takes in nothing new; its low-pass state is
      // cleared in the same set, or it would hold whatever it had as an offset for ever.
      SFxWordWrite w[8];
      uint32_t count = 0;
      for (int k = 0; k < 4; ++k) {
        const float d = a * float(s.comb[k]) / float(s.comb[0]);
        w[count++] = SFxWordWrite{wordIndexOf(&s.damp[k]), Bits(d)};
        if (d >= 1.0f) w[count++] = SFxWordWrite{wordIndexOf(&s.lp[k]), 0u};
      }
      queueWrites(offset, w, count);
      break;
    }
    case EFxReverbParam::kPreDelay: {
      const double samples = double(y) * double(fs) * 0.001 + 1.0;
      const uint32_t length = samples >= 8192.0 ? 8192u : uint32_t(samples);
      const SFxWordWrite w{wordIndexOf(&s.preDelay), length < 1 ? 1u : length};
      queueWrites(offset, &w, 1);
      break;
    }
    case EFxReverbParam::kThru:
      queueFloatChange(offset, &s.thru, y / 100.0f);
      break;
    case EFxReverbParam::kERLevel: {
      float e[4];
      for (int k = 0; k < 4; ++k) e[k] = y * kReflectionPerPercent[k];
      queueFloatChange(offset, s.reflectionGain, e, 4);
      break;
    }
    case EFxReverbParam::kReverbLevel:
      queueFloatChange(offset, &s.reverbLevel, y / 100.0f);
      break;
    case EFxReverbParam::kTrim:
      queueFloatChange(offset, &s.trim, fxDbToGain(y));
      break;
    case EFxReverbParam::kLowEq:
    case EFxReverbParam::kHighEq: {
      const SFxShelfPair p =
          fxShelfPairDesign(value(EFxReverbParam::kLowEq), value(EFxReverbParam::kHighEq), fs);
      queueFloatChange(offset, &s.shelves.low.b0, &p.low.b0, 6);
      break;
    }
  }
}

void CFxReverbDsp::deriveAll() {
  writeLengths(common().sampleRate);
  writeFixedStages(common().sampleRate);
  for (int i = 0; i < m_variant.paramCount; ++i) applyRole(m_variant.params[i], 0);
  applyModulation(0);
}

float CFxReverbDsp::setParam(int id, int offset, float v) {
  if (id < kParamClassFirst) return CFxDsp::setParam(id, offset, v);
  const int i = paramIndex(id);
  if (i < 0 || std::isnan(v)) return v;
  m_normalised[i] = v;
  applyRole(m_variant.params[i], offset);
  return v;
}

float CFxReverbDsp::getParam(int id) const {
  if (id < kParamClassFirst) return CFxDsp::getParam(id);
  const int i = paramIndex(id);
  return i < 0 ? 0.0f : m_normalised[i];
}

float CFxReverbDsp::getDefaultParam(int id) const {
  if (id == kParamCmnDryWet) return m_variant.dryWetDefault / 100.0f;
  if (id < kParamClassFirst) return CFxDsp::getDefaultParam(id);
  const int i = paramIndex(id);
  return i < 0 ? 0.0f : m_variant.ranges[i].normalisedDefault();
}

void CFxReverbDsp::applyModulation(int offset) {
  fxWriteDryWet(*this, EFxDryWetLaw::kUnipolar, kDryLane, offset);
}

void CFxReverbDsp::setSampleRate(float fs) {
  CFxDsp::setSampleRate(fs);
  deriveAll();  // lengths, fixed stages, then every parameter at once at the new rate
}

void CFxReverbDsp::reset() {
  CFxDsp::reset();
  SFxReverbState& s = st();
  std::memset(s.preDelayLine.data, 0, sizeof s.preDelayLine.data);
  for (auto& l : s.allPassLine) std::memset(l.data, 0, sizeof l.data);
  for (auto& l : s.combLine) std::memset(l.data, 0, sizeof l.data);
  s.a = SBiquadState{};
  s.b = SFxFirstOrderState{};
  s.cd = SFxShelfPairState{};
  for (float& lp : s.lp) lp = 0.0f;
}

void CFxReverbDsp::applyModulationNow() {
  CFxDsp::applyModulationNow();
  restartState();  // lines and histories cleared with the record
  deriveAll();
  CFxDsp::reset();
}

void CFxReverbDsp::attachWorkBuffer(SFxWorkBuffer* buffer) {
  CFxDsp::attachWorkBuffer(buffer);
  restartState();
  deriveAll();
}

void CFxReverbDsp::advanceCounters(uint32_t frames) {
  SFxReverbState& s = st();
  s.preDelayLine.writePos += frames;
  for (auto& l : s.allPassLine) l.writePos += frames;
  for (auto& l : s.combLine) l.writePos += frames;
}

// Until the output is exactly zero with denormals flushed: the combs fall 60 dB per reverb
// time, each all-pass by its coefficient per pass and the damping low-pass by its pole, from
// full scale to below the smallest normal float (about 758 dB), after the longest line.
float CFxReverbDsp::tailSeconds() const {
  const SFxReverbState& s = state();
  const float fs = common().sampleRate;
  constexpr float kFloorDb = 760.0f;
  const float rt =
      clampFinite(value(EFxReverbParam::kTime), kRtMin, range(EFxReverbParam::kTime).max);
  float t = rt * kFloorDb / 60.0f;
  for (int k = 0; k < 4; ++k) {
    const float g = std::fabs(s.allPassCoeff[k]);
    if (g > 0.0f) t += float(s.allPass[k]) / fs * kFloorDb / (-20.0f * std::log10(g));
  }
  float d = 0.0f;  // the slowest low-pass that still decays (one at 1 is held at 0)
  for (float dk : s.damp)
    if (dk < 1.0f && dk > d) d = dk;
  if (d > 0.0f) t += kFloorDb / (-20.0f * std::log10(d)) / fs;
  return t + (8192.0f * 2.0f + 4096.0f * 2.0f) / fs + 1.0f;
}

void CFxReverbDsp::process(const float* const* inputs, const SFxStereoOut* outputs, int frames,
                           int index) {
  const float* in = inputs[index];
  const SFxStereoOut out = outputs[index];
  fxForEachChunk(frames, [&](int first, int n) {
    processChunk(in + first, out.left + first, out.right + first, first, n);
  });
}

void CFxReverbDsp::processChunk(const float* in, float* outL, float* outR, int first, int n) {
  SFxReverbState& s = st();
  const SFxCommonArea& a = common();
  float t[kFxChunkFrames], left[kFxChunkFrames], right[kFxChunkFrames];
  float gain[kFxChunkFrames], fade[kFxChunkFrames];

  // Timed changes, lanes and the pipelined pre-equaliser, frame by frame.
  for (int i = 0; i < n; ++i) {
    beginFrame(uint32_t(first + i));
    stepClassLanes();
    gain[i] = a.lanes[kLaneDryWet] * a.lanes[kLaneOutput];
    fade[i] = 1.0f - a.lanes[kLaneMute];
    const float x = fxClampInput(in[i] * a.lanes[kLaneInput]) * s.trim;
    const float y = fxShelfPairTick(s.shelves, s.cd, s.b.y1);
    fxFirstOrderTick(s.stageB, s.b, s.a.y1);
    biquadTick(s.stageA, s.a, x);
    t[i] = y;
  }
  fxSnapTiny(s.a.x1, s.a.x2, s.a.y1, s.a.y2, s.b.x1, s.b.y1);
  fxSnapTinyState(s.cd);
  // Pre-delay with its undelayed share.
  {
    auto& line = s.preDelayLine;
    const uint32_t length = s.preDelay;
    const float thru = s.thru;
    for (int i = 0; i < n; ++i) {
      const float v = line.read(length);
      line.write(t[i]);
      t[i] = v + thru * t[i];
    }
  }
  auto allPass = [](TDelayRing<4096>& line, uint32_t length, float g, float* x, int count) {
    for (int i = 0; i < count; ++i) {
      const float v = line.read(length);
      const float u = x[i] + g * v;
      line.write(u);
      x[i] = v - g * u;
    }
  };
  allPass(s.allPassLine[0], s.allPass[0], s.allPassCoeff[0], t, n);
  allPass(s.allPassLine[1], s.allPass[1], s.allPassCoeff[1], t, n);
  // Combs, then the output taps read after the four writes.
  for (int i = 0; i < n; ++i) {
    float lp[4];
    for (int k = 0; k < 4; ++k) {
      auto& line = s.combLine[k];
      float c = t[i] + s.combGain[k] * line.read(s.comb[k]);
      c = c > 1.0f ? 1.0f : (c < -1.0f ? -1.0f : c);
      s.lp[k] = (c + s.lp[k]) * s.damp[k] - c;
      lp[k] = s.lp[k];
      line.write(lp[k]);
    }
    if (m_variant.earlyReflections) {
      left[i] = 0.5f * (s.combLine[0].read(s.leftTap[0] + 1) +
                        s.combLine[2].read(s.leftTap[2] + 1) + lp[1] + lp[3]);
      right[i] = 0.5f * (s.combLine[1].read(s.leftTap[1] + 1) +
                         s.combLine[3].read(s.leftTap[3] + 1) + lp[0] + lp[2]);
    } else {
      float l = 0.0f, r = 0.0f;
      for (int k = 0; k < 4; ++k) {
        l += s.combLine[k].read(s.leftTap[k] + 1);
        r += s.combLine[k].read(s.rightTap[k] + 1);
      }
      left[i] = 0.5f * l;
      right[i] = 0.5f * r;
    }
  }
  fxSnapTiny(s.lp[0], s.lp[1], s.lp[2], s.lp[3]);
  allPass(s.allPassLine[2], s.allPass[2], s.allPassCoeff[2], left, n);
  allPass(s.allPassLine[3], s.allPass[3], s.allPassCoeff[3], right, n);
  if (m_variant.earlyReflections) {
    // The pre-delay line holds the equalised input before its delay: the reflections are
    // measured from the input and do not move with the pre-delay.
    const auto& line = s.preDelayLine;
    const float level = s.reverbLevel;
    for (int i = 0; i < n; ++i) {
      const uint32_t back = uint32_t(n - i);
      left[i] = level * left[i] + s.reflectionGain[0] * line.read(back + s.reflection[0]) +
                s.reflectionGain[2] * line.read(back + s.reflection[2]);
      right[i] = level * right[i] + s.reflectionGain[1] * line.read(back + s.reflection[1]) +
                 s.reflectionGain[3] * line.read(back + s.reflection[3]);
    }
  }
  for (int i = 0; i < n; ++i) {
    outL[i] = fxWetOut(gain[i], left[i], fade[i]);
    outR[i] = fxWetOut(gain[i], right[i], fade[i]);
  }
}

}  // namespace audio
