/*
 * Reads one mono delay ring with three voices whose delays are swept by a slow and a fast triangle
 * LFO, and shares them out to stereo. The voices sit a quarter cycle apart: the first goes left,
 * the third right and the second to both sides. Speed sets both LFO rates, depth scales the whole
 * sweep, and shimmer sets the weight of the fast LFO. These values are queued into SFx019State by
 * deriveAll and the parameter handlers, while the slow weight and the phase offsets are fixed and
 * come from restartState and reset.
 */
#include "audio/fx/CFx019Dsp.h"

#include <cmath>
#include <cstring>

#include "audio/fx/FxBlock.h"
#include "audio/fx/FxConversions.h"
#include "audio/fx/FxDryWetLaw.h"
#include "audio/fx/FxLfo.h"
#include "audio/fx/FxModulatedRead.h"

namespace audio {
namespace {

constexpr float kDryWetDefault = 50.0f;  // on 0..100
constexpr int kDryLane = 0;
constexpr float kBaseDelaySeconds = 0.0200000014f;
constexpr float kSlowHzPerStep = 0.01f * 0.5f;         // 0.25 Hz at speed 50
constexpr float kFastHzPerStep = 0.233333349f * 0.5f;  // 5.83 Hz at speed 50
constexpr float kSlowWeight = 0.5f;
// Each side sums two voices, so the pair peaks at 1.4 times a single full-scale voice before the
// dry/wet and output gains.
constexpr float kVoiceGain = 0.699999988f;
// A quarter of the 32-bit phase, which makes 90 degrees.
constexpr uint32_t kQuarter = 0x40000000u;

const SFxConvRow kRows[] = {
    {kConvByte, 0, 0xff, 0, 0, -1, 1.0f / 99, 32, "LFOFreq"},
    {kConvByte, 1, 0xff, 0, 0, 0, 1.0f / 28, 16, "CmnDMod0Source"},
    {kConvByte, 2, 0xff, 0, 128, 100, 1.0f / 200, 17, "CmnDMod0Amount(SpdAmt)"},
    {kConvByte, 3, 0xff, 0, 0, 0, 1.0f / 100, 33, "kParamDepth"},
    {kConvByte, 4, 0xff, 0, 0, 0, 1.0f / 28, 20, "CmnDMod1Source"},
    {kConvByte, 5, 0xff, 0, 128, 100, 1.0f / 200, 21, "CmnDMod1Amount(DpthAmt)"},
    {kConvByte, 6, 0xff, 0, 0, 0, 1.0f / 100, 34, "kParamShimmer"},
    {kConvByte, 7, 0xff, 0, 0, 0, 1.0f / 100, 1, "CmnDryWet"},
    {kConvByte, 8, 0xff, 0, 0, 0, 1.0f / 28, 4, "CmnDryWetDModSource"},
    {kConvByte, 9, 0xff, 0, 128, 100, 1.0f / 200, 5, "CmnDryWetDModAmount"},
};

}  // namespace

const SFxParamRange CFx019Dsp::kRanges[kCount] = {{1, 100, 50}, {0, 100, 50}, {0, 100, 50}};

CFx019Dsp::CFx019Dsp(SFxWorkBuffer* buffer, uint32_t queueSets)
    : CFxParamDsp(buffer, queueSets, kFirst, kCount, kRanges,
                  normaliseParam(kDryWetDefault, 0.0f, 100.0f),
                  fxConvTable(kRows)) {
  // Sets the fixed weight and offsets as well as clearing, and deriveAll does not write those, so
  // neither call can be dropped.
  restartState();
  deriveAll();
}

void CFx019Dsp::restartState() {
  std::memset(&st(), 0, sizeof(SFx019State));
  SFx019State& s = st();
  s.slowWeight = kSlowWeight;
  // Unsigned wrap gives 0xC0000000, three quarters of a cycle ahead, which equals a quarter
  // behind.
  s.offsetA = 0u - kQuarter;
  s.offsetB = kQuarter;
}

// The modulation range is 115 here, wider than the 100 used for depth. Speed 50 with the full
// amount and a source of 0.5 reaches 107.5 and is held at 100; the lower limit of 1 keeps both
// LFOs moving.
float CFx019Dsp::speed() const {
  const float amount = lerpParam(common().dmodAmount[0], -115.0f, 115.0f);
  return clampFinite(value(kParamLFOFreq) + amount * common().dmodEffective[0], 1.0f, 100.0f);
}

// The segment is that of the set depth; the modulated depth is evaluated on it.
float CFx019Dsp::depthSamples() const {
  const float depth = value(kParamDepth);
  const float amount = lerpParam(common().dmodAmount[1], -100.0f, 100.0f);
  const float d = clampFinite(depth + amount * common().dmodEffective[1], 0.0f, 100.0f);
  // g is in samples at 48 kHz. The segments meet at 171.4 for depth 40 and 514.3 for depth 80, and
  // 100 gives 1200. Staying on the set depth's segment can turn the result negative: a set depth
  // of 80 modulated down to 60 gives (14400 - 15600) / 7 = -171.4, which flips the sweep.
  float g;
  if (depth < 40.0f) g = d * (30.0f / 7.0f);
  else if (depth < 80.0f) g = (60.0f * d - 1200.0f) / 7.0f;
  else g = (240.0f * d - 15600.0f) / 7.0f;
  // Scales to the running rate, so a depth lasts the same time at any rate: 1200 samples at 48 kHz
  // are 25 ms.
  return common().sampleRate * g / 48000.0f;
}

// Both rates come from one speed, so their ratio stays at about 23.3: speed 100 gives 0.5 Hz and
// 11.67 Hz.
void CFx019Dsp::writeRates(int offset) {
  const float fs = common().sampleRate, f = speed();
  queueWordChange(offset, &st().slowIncrement, fxLfoIncrement(kSlowHzPerStep * f, fs));
  queueWordChange(offset, &st().fastIncrement, fxLfoIncrement(kFastHzPerStep * f, fs));
}

void CFx019Dsp::writeDepth(int offset) { queueFloatChange(offset, &st().depth, depthSamples()); }

void CFx019Dsp::deriveAll() {
  // Depends on the sample rate alone, so no parameter handler writes it again.
  queueFloatChange(0, &st().baseDelay, common().sampleRate * kBaseDelaySeconds);
  // Shimmer 100 gives a weight of 0.1, a fifth of the slow LFO's 0.5. setClassParam repeats this
  // factor, so the two must change together.
  queueFloatChange(0, &st().fastWeight, value(kParamShimmer) * 0.001f);
  writeRates(0);
  writeDepth(0);
  applyModulation(0);
}

// DMod slot 0 drives the speed and slot 1 the depth; ids outside both slots change nothing here.
void CFx019Dsp::commonParamChanged(int id, int offset) {
  if (id >= kParamCmnDMod0Source && id <= kParamCmnDMod0Value) writeRates(offset);
  if (id >= 20 && id <= 22) writeDepth(offset);
}

float CFx019Dsp::setClassParam(int id, int offset, float v) {
  switch (id) {
    case kParamLFOFreq: writeRates(offset); break;
    case kParamDepth: writeDepth(offset); break;
    // Three class ids exist, so this case is shimmer; a fourth parameter would need its own case
    // above.
    default: queueFloatChange(offset, &st().fastWeight, value(id) * 0.001f); break;
  }
  return v;
}

void CFx019Dsp::applyModulation(int offset) {
  fxWriteDryWet(*this, EFxDryWetLaw::kUnipolar, kDryLane, offset);
}

void CFx019Dsp::reset() {
  CFxDsp::reset();
  SFx019State& s = st();
  std::memset(s.ring.data, 0, sizeof s.ring.data);
  // Both LFOs restart together, so each reset gives the same sweep from its first frame.
  s.slowPhase = s.fastPhase = 0;
  s.slowWeight = kSlowWeight;
  s.offsetA = 0u - kQuarter;
  s.offsetB = kQuarter;
}

// Moves the write position and both phases as if these frames had been processed; the ring
// contents are not touched.
void CFx019Dsp::advanceCounters(uint32_t frames) {
  SFx019State& s = st();
  s.ring.writePos += frames;
  s.slowPhase += s.slowIncrement * frames;
  s.fastPhase += s.fastIncrement * frames;
}

// The longest read: 20 ms and 25 ms of modulation.
float CFx019Dsp::tailSeconds() const { return 0.05f; }

void CFx019Dsp::process(const float* const* inputs, const SFxStereoOut* outputs, int frames,
                        int index) {
  const float* in = inputs[index];
  const SFxStereoOut out = outputs[index];
  SFx019State& s = st();
  const SFxCommonArea& a = common();
  for (int i = 0; i < frames; ++i) {
    beginFrame(uint32_t(i));
    s.ring.write(fxClampInput(in[i] * a.lanes[kLaneInput]));
    s.slowPhase += s.slowIncrement;
    s.fastPhase += s.fastIncrement;
    // Applies the same offset to both LFOs. It reads the phases by reference, so it has to be
    // called after they were stepped for this frame.
    auto sweep = [&s](uint32_t o) {
      return s.slowWeight * fxLfoShape(fxLfoPhaseValue(s.slowPhase + o), true) +
             s.fastWeight * fxLfoShape(fxLfoPhaseValue(s.fastPhase + o), true);
    };
    const float v1 = fxModulatedRead(s.ring, s.baseDelay + s.depth * sweep(0));
    const float v2 = fxModulatedRead(s.ring, s.baseDelay + s.depth * sweep(s.offsetA));
    const float v3 = fxModulatedRead(s.ring, s.baseDelay + s.depth * sweep(s.offsetB));
    const float g = a.lanes[kLaneDryWet] * a.lanes[kLaneOutput] * kVoiceGain;
    const float fade = 1.0f - a.lanes[kLaneMute];
    // The shared second voice ties the sides together, while the first and third, half a cycle
    // apart, give the width.
    out.left[i] = fxWetOut(g, v1 + v2, fade);
    out.right[i] = fxWetOut(g, v2 + v3, fade);
    stepClassLanes();
  }
}

}  // namespace audio
