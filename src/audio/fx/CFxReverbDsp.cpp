#include "audio/fx/CFxReverbDsp.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/fx/FxBlock.h"
#include "audio/fx/FxConversions.h"
#include "audio/fx/FxDampedFeedback.h"
#include "audio/fx/FxDryWetLaw.h"
#include "audio/fx/FxVec4.h"
#include "audio/fx/FxVectorOps.h"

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

namespace {

// The reads of a line that a block takes before its writes: `length` back, where 0 is the
// ring's size; the block may take at most that many frames at a time.
template <uint32_t kSize>
uint32_t ReadBack(uint32_t length) {
  return ((length - 1) & (kSize - 1)) + 1;
}

// An all-pass over its line, block by block.
void AllPassRun(TDelayRing<4096>& line, uint32_t length, float g, float* x, int n) {
  const uint32_t back = ReadBack<4096>(length);
  float v[kFxChunkFrames], u[kFxChunkFrames];
  for (int done = 0; done < n;) {
    const int m = std::min<int>(n - done, int(std::min<uint32_t>(back, kFxChunkFrames)));
    line.copyOut(line.writePos - back, v, m);
    fxvec::allPass(v, x + done, u, g, m);
    line.writeBlock(u, m);
    done += m;
  }
}

// The four damped combs over m frames (at most the shortest comb, so every read is older than
// the block): c = t + g r limited to -1..1, lp = (c + lp) damp - c, lp into the comb's line.
void CombsPortable(const float* t, float (*r)[kFxChunkFrames], const float* g, const float* damp, float* lp, int m) {
  for (int i = 0; i < m; ++i)
    for (int k = 0; k < 4; ++k) {
      float c = t[i] + g[k] * r[k][i];
      c = c > 1.0f ? 1.0f : (c < -1.0f ? -1.0f : c);
      lp[k] = (c + lp[k]) * damp[k] - c;
      r[k][i] = lp[k];
    }
}

#if defined(__ARM_NEON)
// The same on four lanes, one comb each; four frames of the four reads are transposed at a
// time so that each frame is one vector.
void CombsNeon(const float* t, float (*r)[kFxChunkFrames], const float* g, const float* damp, float* lp, int m) {
  const float32x4_t gain = vld1q_f32(g), d = vld1q_f32(damp);
  const float32x4_t one = vdupq_n_f32(1.0f), minusOne = vdupq_n_f32(-1.0f);
  float32x4_t state = vld1q_f32(lp);
  const auto frame = [&](float32x4_t reads, float input) {
    float32x4_t c = vmlaq_f32(vdupq_n_f32(input), gain, reads);
    c = vminq_f32(vmaxq_f32(c, minusOne), one);
    state = vsubq_f32(vmulq_f32(vaddq_f32(c, state), d), c);
    return state;
  };
  int i = 0;
  for (; i + 4 <= m; i += 4) {
    const float32x4x2_t ab = vtrnq_f32(vld1q_f32(r[0] + i), vld1q_f32(r[1] + i));
    const float32x4x2_t cd = vtrnq_f32(vld1q_f32(r[2] + i), vld1q_f32(r[3] + i));
    float32x4_t y[4];
    y[0] = frame(vcombine_f32(vget_low_f32(ab.val[0]), vget_low_f32(cd.val[0])), t[i]);
    y[1] = frame(vcombine_f32(vget_low_f32(ab.val[1]), vget_low_f32(cd.val[1])), t[i + 1]);
    y[2] = frame(vcombine_f32(vget_high_f32(ab.val[0]), vget_high_f32(cd.val[0])), t[i + 2]);
    y[3] = frame(vcombine_f32(vget_high_f32(ab.val[1]), vget_high_f32(cd.val[1])), t[i + 3]);
    const float32x4x2_t y01 = vtrnq_f32(y[0], y[1]);
    const float32x4x2_t y23 = vtrnq_f32(y[2], y[3]);
    vst1q_f32(r[0] + i, vcombine_f32(vget_low_f32(y01.val[0]), vget_low_f32(y23.val[0])));
    vst1q_f32(r[1] + i, vcombine_f32(vget_low_f32(y01.val[1]), vget_low_f32(y23.val[1])));
    vst1q_f32(r[2] + i, vcombine_f32(vget_high_f32(y01.val[0]), vget_high_f32(y23.val[0])));
    vst1q_f32(r[3] + i, vcombine_f32(vget_high_f32(y01.val[1]), vget_high_f32(y23.val[1])));
  }
  for (; i < m; ++i) {
    const float in[4] = {r[0][i], r[1][i], r[2][i], r[3][i]};
    float out[4];
    vst1q_f32(out, frame(vld1q_f32(in), t[i]));
    for (int k = 0; k < 4; ++k) r[k][i] = out[k];
  }
  vst1q_f32(lp, state);
}
#endif

void Combs(const float* t, float (*r)[kFxChunkFrames], const float* g, const float* damp, float* lp, int m) {
#if defined(__ARM_NEON)
  if (!fxvec::portableForms()) return CombsNeon(t, r, g, damp, lp, m);
#endif
  CombsPortable(t, r, g, damp, lp, m);
}

}  // namespace

// The lanes, the timed changes and the pipelined pre-equaliser, frame by frame. On the board
// its four sections run at once: stage A (a biquad) on the input, stage B on A's last output,
// the low shelf on B's, the high shelf on the low shelf's (the first-order sections as
// biquads without their second terms); t is the high shelf's output.
void CFxReverbDsp::preEqualise(const float* in, float* t, SFxLaneFrames& lanes, int first, int n) {
  SFxReverbState& s = st();
  for (int i = 0; i < n;) {
    const int end = laneSegment(uint32_t(first), i, n, lanes);
#if defined(FX_HAVE_VEC4)
    if (!fxvec::portableForms()) {
      using namespace vec4;
      const float b0[4] = {s.stageA.b0, s.stageB.b0, s.shelves.low.b0, s.shelves.high.b0};
      const float b1[4] = {s.stageA.b1, s.stageB.b1, s.shelves.low.b1, s.shelves.high.b1};
      const float b2[4] = {s.stageA.b2, 0.0f, 0.0f, 0.0f};
      const float c1[4] = {s.stageA.c1, s.stageB.a1, s.shelves.low.a1, s.shelves.high.a1};
      const float c2[4] = {s.stageA.c2, 0.0f, 0.0f, 0.0f};
      float x1[4] = {s.a.x1, s.b.x1, s.cd.low.x1, s.cd.high.x1};
      float x2[4] = {s.a.x2, 0.0f, 0.0f, 0.0f};
      float y1[4] = {s.a.y1, s.b.y1, s.cd.low.y1, s.cd.high.y1};
      float y2[4] = {s.a.y2, 0.0f, 0.0f, 0.0f};
      const F4 B0 = load(b0), B1 = load(b1), B2 = load(b2), C1 = load(c1), C2 = load(c2);
      F4 X1 = load(x1), X2 = load(x2), Y1 = load(y1), Y2 = load(y2);
      const float trim = s.trim;
      for (int f = i; f < end; ++f) {
        const float x = fxClampInput(in[f] * lanes.input[f]) * trim;
        const F4 X = shiftIn(dup(x), Y1);
        const F4 Y = biquadStep(B0, B1, B2, C1, C2, X, X1, X2, Y1, Y2);
        X2 = X1, X1 = X, Y2 = Y1, Y1 = Y;
        t[f] = lane<3>(Y);
      }
      store(x1, X1), store(x2, X2), store(y1, Y1), store(y2, Y2);
      s.a.x1 = x1[0], s.b.x1 = x1[1], s.cd.low.x1 = x1[2], s.cd.high.x1 = x1[3];
      s.a.y1 = y1[0], s.b.y1 = y1[1], s.cd.low.y1 = y1[2], s.cd.high.y1 = y1[3];
      s.a.x2 = x2[0], s.a.y2 = y2[0];
      i = end;
      continue;
    }
#endif
    for (int f = i; f < end; ++f) {
      const float x = fxClampInput(in[f] * lanes.input[f]) * s.trim;
      const float y = fxShelfPairTick(s.shelves, s.cd, s.b.y1);
      fxFirstOrderTick(s.stageB, s.b, s.a.y1);
      biquadTick(s.stageA, s.a, x);
      t[f] = y;
    }
    i = end;
  }
}

void CFxReverbDsp::processChunk(const float* in, float* outL, float* outR, int first, int n) {
  SFxReverbState& s = st();
  alignas(16) float t[kFxChunkFrames], left[kFxChunkFrames], right[kFxChunkFrames];
  SFxLaneFrames lanes;

  // Timed changes, lanes and the pipelined pre-equaliser, frame by frame.
  preEqualise(in, t, lanes, first, n);
  fxSnapTiny(s.a.x1, s.a.x2, s.a.y1, s.a.y2, s.b.x1, s.b.y1);
  fxSnapTinyState(s.cd);
  // Pre-delay with its undelayed share.
  {
    auto& line = s.preDelayLine;
    const uint32_t back = ReadBack<8192>(s.preDelay);
    alignas(16) float v[kFxChunkFrames];
    for (int done = 0; done < n;) {
      const int m = std::min<int>(n - done, int(std::min<uint32_t>(back, kFxChunkFrames)));
      line.copyOut(line.writePos - back, v, m);
      line.writeBlock(t + done, m);
      fxvec::mulAdd(t + done, v, s.thru, t + done, m);
      done += m;
    }
  }
  AllPassRun(s.allPassLine[0], s.allPass[0], s.allPassCoeff[0], t, n);
  AllPassRun(s.allPassLine[1], s.allPass[1], s.allPassCoeff[1], t, n);
  // Combs, then the output taps read after the four writes: a block takes at most the
  // shortest comb (its reads precede its writes), and no more than leaves the longest tap's
  // samples in the line until it reads them.
  uint32_t block = kFxChunkFrames;
  for (int k = 0; k < 4; ++k) {
    block = std::min(block, s.comb[k]);
    const uint32_t tap = m_variant.earlyReflections ? s.leftTap[k] : std::max(s.leftTap[k], s.rightTap[k]);
    block = std::min(block, 8192u - tap);
  }
  for (int done = 0; done < n;) {
    const int m = std::min<int>(n - done, int(block));
    alignas(16) float r[4][kFxChunkFrames];
    for (int k = 0; k < 4; ++k) s.combLine[k].copyOut(s.combLine[k].writePos - s.comb[k], r[k], m);
    Combs(t + done, r, s.combGain, s.damp, s.lp, m);
    for (int k = 0; k < 4; ++k) s.combLine[k].writeBlock(r[k], m);
    // Frame i's tap, `tap` back from its own write, is `tap` before it: from writePos - m - tap.
    const auto tapOf = [&](int k, uint32_t tap, float* out) {
      s.combLine[k].copyOut(s.combLine[k].writePos - uint32_t(m) - tap, out, m);
    };
    alignas(16) float a[kFxChunkFrames], b[kFxChunkFrames];
    if (m_variant.earlyReflections) {
      tapOf(0, s.leftTap[0], a), tapOf(2, s.leftTap[2], b);
      for (int i = 0; i < m; ++i) left[done + i] = 0.5f * (a[i] + b[i] + r[1][i] + r[3][i]);
      tapOf(1, s.leftTap[1], a), tapOf(3, s.leftTap[3], b);
      for (int i = 0; i < m; ++i) right[done + i] = 0.5f * (a[i] + b[i] + r[0][i] + r[2][i]);
    } else {
      alignas(16) float c[kFxChunkFrames], d[kFxChunkFrames];
      tapOf(0, s.leftTap[0], a), tapOf(1, s.leftTap[1], b), tapOf(2, s.leftTap[2], c), tapOf(3, s.leftTap[3], d);
      fxvec::halfSum4(left + done, a, b, c, d, m);
      tapOf(0, s.rightTap[0], a), tapOf(1, s.rightTap[1], b), tapOf(2, s.rightTap[2], c), tapOf(3, s.rightTap[3], d);
      fxvec::halfSum4(right + done, a, b, c, d, m);
    }
    done += m;
  }
  fxSnapTiny(s.lp[0], s.lp[1], s.lp[2], s.lp[3]);
  AllPassRun(s.allPassLine[2], s.allPass[2], s.allPassCoeff[2], left, n);
  AllPassRun(s.allPassLine[3], s.allPass[3], s.allPassCoeff[3], right, n);
  if (m_variant.earlyReflections) {
    // The pre-delay line holds the equalised input before its delay: the reflections are
    // measured from the input and do not move with the pre-delay. Frame i's reflection k
    // lies n - i + R_k back from the chunk's last write.
    const auto& line = s.preDelayLine;
    alignas(16) float a[kFxChunkFrames], b[kFxChunkFrames];
    line.copyOut(line.writePos - uint32_t(n) - s.reflection[0], a, n);
    line.copyOut(line.writePos - uint32_t(n) - s.reflection[2], b, n);
    fxvec::scaleMulAdd2(left, s.reverbLevel, left, s.reflectionGain[0], a, s.reflectionGain[2], b, n);
    line.copyOut(line.writePos - uint32_t(n) - s.reflection[1], a, n);
    line.copyOut(line.writePos - uint32_t(n) - s.reflection[3], b, n);
    fxvec::scaleMulAdd2(right, s.reverbLevel, right, s.reflectionGain[1], a, s.reflectionGain[3], b, n);
  }
  fxvec::wetOut(outL, lanes.gain, left, lanes.fade, n);
  fxvec::wetOut(outR, lanes.gain, right, lanes.fade, n);
}

}  // namespace audio
