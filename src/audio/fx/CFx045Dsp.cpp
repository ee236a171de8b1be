/*
 * Runs a two-channel delay fed by one input, with a longer feedback path and an extra output tap
 * per channel. Taps 0 and 2 belong to the left and right channel, feed back and are heard at full
 * level; taps 1 and 3 are only heard, at the Tap1 level. Setters keep plain values in members, and
 * the queue functions turn these plus the modulation into record or lane changes at a frame
 * offset. process then works from the record, the lanes and the interleaved delay memory alone.
 */
#include "audio/fx/CFx045Dsp.h"

#include <cmath>
#include <cstring>

#include "audio/fx/FxBlock.h"
#include "audio/fx/FxConversions.h"
#include "audio/fx/FxDryWetLaw.h"
#include "audio/fx/FxDelayLoop.h"

namespace audio {
namespace {

constexpr int kFirst = 32, kCount = 9;
constexpr int kMaxMs = 680;
const SFxParamRange kRanges[kCount] = {
    {0, 3, 0},          // 32 Mode
    {0, 680, 350},      // 33 Tap1DelayTime
    {0, 680, 500},      // 34 Tap2DelayTime
    {-100, 100, 20},    // 35 FeedbackTap2
    {0, 100, 30},       // 36 Tap1Level
    {20, 20001, 20001}, // 37 HighDamping
    {1, 5300, 1},       // 38 LowDamping
    {-100, 100, 0},     // 39 InputLevelDMod
    {-100, 100, 100},   // 40 Spread
};

// Both routings start as own-channel and all four masks are set; the rest is zero, including the
// tap gains, delays and write count.
const CFx045Dsp::SRecord kInitial = [] {
  CFx045Dsp::SRecord r{};
  r.fbSame[0] = r.fbSame[1] = r.outSame[0] = r.outSame[1] = -1;
  for (uint32_t& m : r.mask) m = CFx045Dsp::kMask;
  return r;
}();

constexpr float k6800 = 1.0f / 6800.0f;
const SFxConvRow kRows[] = {
    {kConvByte, 0, 0xff, 0, 128, 100, 1.0f / 200, 35, "kParamFeedbackTap2"},
    {kConvByte, 1, 0xff, 0, 128, 100, 1.0f / 200, 17, "kParamCmnDMod0Amnt(Tap2)"},
    {kConvByte, 2, 0xff, 0, 128, 100, 1.0f / 200, 40, "kParamSpread"},
    {kConvByte, 3, 0xff, 0, 128, 100, 1.0f / 200, 25, "kParamCmnDMod2Amnt(Sprd)"},
    {kConvByte, 4, 0xff, 0, 128, 100, 1.0f / 200, 5, "kParamCmnDryWetDModAmount"},
    {kConvByte, 5, 0xff, 0, 128, 100, 1.0f / 200, 39, "kParamInputLevelDMod"},
    {kConvByte, 6, 0x0c, 2, 0, 0, 1.0f / 3, 32, "kParamMode"},
    {kConvWord, 6, 0x3e0, 5, 0, 0, 1.0f / 28, 20, "kParamCmnDMod1Source"},
    {kConvByte, 7, 0x1f, 0, 0, 0, 1.0f / 28, 4, "kParamCmnDryWetDModSource"},
    {kConvByte, 8, 0xf8, 3, 0, 0, 1.0f / 28, 16, "kParamCmnDMod0Source"},
    {kConvWord, 8, 0x7f0, 4, 0, 0, 1.0f / 100, 36, "kParamTap1Level"},
    {kConvWord, 9, 0xfe0, 5, 0, 0, 1.0f / 100, 1, "kParamCmnDryWet"},
    {kConvWord, 10, 0x1fff, 0, 0, 0, k6800, 33, "kParamTap1DelayTime"},
    {kConvByte, 12, 0xf8, 3, 0, 0, 1.0f / 28, 24, "kParamCmnDMod2Source"},
    {kConvWord, 12, 0x7f0, 4, 0, 0, 1.0f / 100, 38, "kParamLowDamping"},
    {kConvInverseWord, 13, 0xfe0, 5, 0, 0, 1.0f / 100, 37, "kParamHighDamping"},
    {kConvWord, 14, 0x1fff, 0, 0, 0, k6800, 34, "kParamTap2DelayTime"},
};


}  // namespace

CFx045Dsp::CFx045Dsp(SFxWorkBuffer* buffer, uint32_t queueSets)
    : CFxClassParamsDsp(buffer, queueSets, kFirst, kCount, kRanges, fxConvTable(kRows)) {
  // restartRecord writes through m_state, so the pointer has to be fetched first.
  m_state = fxClassState<SState>(workBuffer());
  restartRecord();
  setDefaults();
}

void CFx045Dsp::restartRecord() { m_state->r = kInitial; }

void CFx045Dsp::setDefaults() {
  takeParamDefaults();
  // Entries 0 and 2 hold the Tap2 time and entries 1 and 3 the Tap1 time, matching the defaults in
  // kRanges.
  m_tapMs[0] = m_tapMs[2] = 500;
  m_tapMs[1] = m_tapMs[3] = 350;
  m_feedback = 0.2f;
  m_inputDepth = 0.0f;
  m_highHz = 20001.0f;
  m_lowHz = 1.0f;
  m_spread = 1.0f;
}

void CFx045Dsp::attachWorkBuffer(SFxWorkBuffer* buffer) {
  CFxDsp::attachWorkBuffer(buffer);
  // The cached pointer refers to the old buffer until it is fetched again, which must wait until
  // the base has taken the new one.
  m_state = fxClassState<SState>(workBuffer());
  restartRecord();
  setDefaults();
}

void CFx045Dsp::queueTaps(int offset) {
  SRecord& r = m_state->r;
  const float fs = common().sampleRate;
  // One write set for all four taps, so both channels move on the same frame.
  CFxWriteSet set(*this);
  for (int k = 0; k < 4; ++k)
    set.add(&r.d[k], fxMsToSamples(float(m_tapMs[k]), kMaxMs, fs, kMask));
  set.queue(offset);
}

void CFx045Dsp::queueFeedback(int offset) {
  writeClassLaneTarget(2, fxFeedbackTarget(m_feedback, common().dmodAmount[0],
                                           common().dmodEffective[0]), offset);
}

void CFx045Dsp::queueInputGain(int offset) {
  writeClassLaneTarget(0, fxInputLevelGain(dmodSource(1), m_inputDepth,
                                           common().dmodEffective[1], 0.0f), offset);
}

void CFx045Dsp::queueSpread(int offset) {
  const float a = lerpParam(common().dmodAmount[2], -100.0f, 100.0f);
  // With m_spread 0.5, an amount of 0.75 gives a = 50, and full modulation adds 0.5 for a result
  // of 1. The clamp keeps the output cross-fade from overshooting.
  float s = m_spread + common().dmodEffective[2] * 0.01f * a;
  clampParam(&s, 0.0f, 1.0f);
  const float pair[2] = {s, s};
  queueFloatChange(offset, m_state->r.spread, pair, 2);
}

void CFx045Dsp::queueDamping(int offset) {
  fxQueueLoopDamping(*this, m_state->r.a, m_state->r.c, 2, m_highHz, m_lowHz, offset);
}

float CFx045Dsp::setParam(int id, int offset, float v) {
  // NaN is turned away before it can be stored or reach the mode comparisons.
  if (std::isnan(v)) return v;
  if (id < kFirst) {
    const float stored = CFxDsp::setParam(id, offset, v);
    // The base has to take the new value first, since these functions read the modulation amounts
    // and sources back from it. Slot 0 drives feedback, slot 1 input level and slot 2 spread.
    if (id >= 16 && id <= 18) queueFeedback(offset);
    else if (id >= 20 && id <= 22) queueInputGain(offset);
    else if (id >= 24 && id <= 26) queueSpread(offset);
    return stored;
  }
  if (!storeParam(id, v)) return v;
  const float value = range(id).value(v);
  SRecord& r = m_state->r;
  switch (id) {
    case 32: {
      // Mode 0 keeps feedback and Tap1 output in their own channel, 1 crosses only the feedback, 2
      // only the output and 3 both. Values between modes act as the next higher one, so 0.5
      // behaves as 1.
      const uint32_t fbOwn = (value <= 0.0f || (value > 1.0f && value <= 2.0f)) ? ~0u : 0u;
      const uint32_t outOwn = value <= 1.0f ? ~0u : 0u;
      CFxWriteSet(*this).add(&r.fbSame[0], fbOwn).add(&r.fbSame[1], fbOwn)
          .add(&r.outSame[0], outOwn).add(&r.outSame[1], outOwn).queue(offset);
      break;
    }
    case 33:
    case 34: {
      const int32_t ms = valueToIndex(kMaxMs + 1, 0, v);
      // Tap1 is stored at the odd indices and Tap2 at the even ones, each time once per channel.
      const int first = id == 33 ? 1 : 0;
      m_tapMs[first] = m_tapMs[first + 2] = ms;
      const uint32_t n = fxMsToSamples(float(ms), kMaxMs, common().sampleRate, kMask);
      CFxWriteSet(*this).add(&r.d[first], n).add(&r.d[first + 2], n).queue(offset);
      break;
    }
    case 35:
      m_feedback = value / 100.0f;
      queueFeedback(offset);
      break;
    case 36:
      // The range is 0 to 100 percent, so the normalised v already is the gain: the default 30 is
      // 0.3.
      CFxWriteSet(*this).add(&r.gain[1], v).add(&r.gain[3], v).queue(offset);
      break;
    case 37:
      m_highHz = value;
      queueDamping(offset);
      break;
    case 38:
      m_lowHz = value;
      queueDamping(offset);
      break;
    case 39:
      m_inputDepth = value / 100.0f;
      queueInputGain(offset);
      break;
    default:  // 40
      // Maps -100..100 to 0..1, so 0 lands on 0.5.
      m_spread = (value + 100.0f) / 200.0f;
      queueSpread(offset);
      break;
  }
  return v;
}

float CFx045Dsp::getDefaultParam(int id) const {
  if (id == kParamCmnDryWet) return 0.5f;
  return CFxClassParamsDsp::getDefaultParam(id);
}

void CFx045Dsp::setTempo(int offset, float bpm) {
  CFxDsp::setTempo(offset, bpm);
  queueTaps(offset);
}

void CFx045Dsp::applyModulation(int offset) {
  fxWriteDryWet(*this, EFxDryWetLaw::kUnipolar, 1, offset);
}

void CFx045Dsp::setSampleRate(float fs) {
  // Comes first because the tap lengths below are computed from the rate it sets.
  CFxDsp::setSampleRate(fs);
  queueTaps(0);
  queueFeedback(0);
  queueInputGain(0);
  queueDamping(0);
}

void CFx045Dsp::reset() {
  CFxDsp::reset();
  SRecord& r = m_state->r;
  std::memset(r.lp, 0, sizeof r.lp);
  std::memset(r.hp, 0, sizeof r.hp);
  std::memset(r.fb, 0, sizeof r.fb);
  std::memset(m_state->memory, 0, sizeof m_state->memory);
  // The record starts with these gains at 0 and no parameter sets them, so the feedback taps are
  // heard only after a reset.
  r.gain[0] = r.gain[2] = 1.0f;
}

void CFx045Dsp::applyModulationNow() {
  CFxDsp::applyModulationNow();
  // Restarting the record zeroes the tap gains, so reset must come after it to bring the feedback
  // taps back to 1.
  restartRecord();
  reset();
}

float CFx045Dsp::tailSeconds() const {
  const float fs = common().sampleRate;
  // Evaluates the feedback at both modulation extremes, 1 and -1, and keeps the larger magnitude,
  // so the tail covers whatever the source does.
  const float gain = fxFeedbackTarget(m_feedback, common().dmodAmount[0], 1.0f);
  const float gain2 = fxFeedbackTarget(m_feedback, common().dmodAmount[0], -1.0f);
  const float g = std::fmax(std::fabs(gain), std::fabs(gain2));
  // Uses the full 680 ms, not the current times, so a later change of delay does not outgrow the
  // estimate; at 48 kHz it is 32640 samples.
  const uint32_t longest = fxMsToSamples(kMaxMs, kMaxMs, fs, kMask);
  return fxFeedbackTail(g, longest, fs) + float(longest) / fs;
}

void CFx045Dsp::process(const float* const* inputs, const SFxStereoOut* outputs, int frames,
                        int index) {
  const float* in = inputs[index];
  const SFxStereoOut out = outputs[index];
  SRecord& r = m_state->r;
  float* mem = m_state->memory;
  const SFxCommonArea& a = common();
  for (int i = 0; i < frames; ++i) {
    beginFrame(uint32_t(i));
    stepClassLanes();
    const float x = fxClampInput(laneInput(in[i]));
    const float g = a.lanes[kLaneDryWet] * a.lanes[kLaneOutput];
    const float fade = 1.0f - a.lanes[kLaneMute];
    const float f = a.classLanes[2], gx = a.classLanes[0] * x;
    // fb holds the tap values of the previous frame, so the loop lasts one sample longer than the
    // tap delay and stays computable at a delay of 0.
    const float uL = f * (r.fbSame[0] ? r.fb[0] : r.fb[1]) + gx;
    const float uR = f * (r.fbSame[1] ? r.fb[1] : r.fb[0]) + gx;
    const float yL = fxDampTick(uL, r.a[0], r.c[0], r.lp[0], r.hp[0]);
    const float yR = fxDampTick(uR, r.a[1], r.c[1], r.lp[1], r.hp[1]);
    const uint32_t w = r.writeCount & r.mask[0];
    // Written before the taps are read, so a delay of 0 returns the current sample. Left uses even
    // slots and right odd ones; w - d may wrap below zero, and the mask brings it back into the
    // ring.
    mem[2 * w] = yL;
    mem[2 * w + 1] = yR;
    const float t0 = mem[2 * ((w - r.d[0]) & r.mask[0])];
    const float t2 = mem[2 * ((w - r.d[2]) & r.mask[2]) + 1];
    const float t1 = mem[2 * ((w - r.d[1]) & r.mask[1])];
    const float t3 = mem[2 * ((w - r.d[3]) & r.mask[3]) + 1];
    r.fb[0] = t0;
    r.fb[1] = t2;
    // A and B are the left and right mixes; the routing flag decides whether Tap1 comes from the
    // own channel or the other.
    const float A = r.gain[0] * t0 + (r.outSame[0] ? r.gain[1] * t1 : r.gain[3] * t3);
    const float B = r.gain[2] * t2 + (r.outSame[1] ? r.gain[3] * t3 : r.gain[1] * t1);
    // Spread 1 puts A left and B right, 0.5 puts their mean on both sides and 0 swaps them.
    out.left[i] = fxWetOut(g, (B + (A - B) * r.spread[0]), fade);
    out.right[i] = fxWetOut(g, (A + (B - A) * r.spread[1]), fade);
    r.writeCount += 1;
  }
}

}  // namespace audio
