/*
 * Turns one input into a stereo chorus: process() splits each frame into two bands, writes the
 * high band plus the last damped read into one delay ring per channel, and adds the new damped
 * reads to the undelayed bands. Parameter changes reach it as coefficients that setClassParam and
 * commonParamChanged queue into SFx017State with a frame offset. deriveAll recomputes the
 * coefficients from the stored values, so it has to follow restartState, which zeroes coefficients
 * and history alike. reset clears the history and leaves the coefficients alone.
 */
#include "audio/fx/CFx017Dsp.h"

#include <cmath>
#include <cstring>

#include "audio/fx/FxBlock.h"
#include "audio/fx/FxConversions.h"
#include "audio/fx/FxDampedFeedback.h"
#include "audio/fx/FxDelayLaws.h"
#include "audio/fx/FxDelayLoop.h"
#include "audio/fx/FxDryWetLaw.h"
#include "audio/fx/FxModulatedRead.h"

namespace audio {
namespace {

constexpr float kDryWetDefault = 100.0f;  // on 0..100
constexpr int kDryLane = 0;
// Slightly under 1/100, so a feedback of plus or minus 100 becomes plus or minus 0.99996943 and
// stays below unity gain.
constexpr float kPercent = 0.0099996943f;

// LFOPhase in 20-degree steps; HighDamp as 100 minus its normalised value in per cent.
const SFxConvRow kRows[] = {
    {kConvInverseByte, 0, 0xfe, 1, 0, 0, 1.0f / 100, 43, "HighDamp"},
    {kConvWord, 0, 0x1fc, 2, 0, -1, 1.0f / 99, 41, "SplitPoint"},
    {kConvWord, 1, 0x3f8, 3, 0, 0, 1.0f / 100, 40, "Depth"},
    {kConvWord, 2, 0x7c0, 6, 0, 0, 1.0f / 28, 16, "CmnDMod0Source"},
    {kConvByte, 3, 0x3e, 1, 16, 9, 1.0f / 18, 33, "LFOPhase"},
    {kConvFlag, 3, 0x01, 0, 0, 0, 1.0f, 32, "LFOWaveform"},
    {kConvByte, 4, 0xff, 0, 128, 100, 1.0f / 200, 5, "CmnDryWetDModAmount"},
    {kConvByte, 5, 0xf8, 3, 0, 0, 1.0f / 28, 4, "CmnDryWetDModSource"},
    {kConvWord, 5, 0x7f0, 4, 0, 0, 1.0f / 100, 45, "HighLevel"},
    {kConvWord, 6, 0xfe0, 5, 0, 0, 1.0f / 100, 44, "LowLevel"},
    {kConvByte, 7, 0x1f, 0, 0, 0, 1.0f / 28, 20, "CmnDMod1Source"},
    {kConvByte, 8, 0xff, 0, 0, -1, 1.0f / 229, 34, "LFOFreq"},
    {kConvByte, 9, 0xff, 0, 128, 115, 1.0f / 230, 17, "CmnDMod0Amount(FreqAmt)"},
    {kConvByte, 10, 0xff, 0, 0, 0, 1.0f / 140, 39, "PreDelayTime"},
    {kConvByte, 11, 0xff, 0, 128, 100, 1.0f / 200, 21, "CmnDMod1Amount(DptAmt)"},
    {kConvByte, 12, 0xff, 0, 128, 100, 1.0f / 200, 42, "Feedback"},
    {kConvByte, 13, 0xfe, 1, 0, 0, 1.0f / 100, 1, "CmnDryWet"},
    {kConvFlag, 13, 0x01, 0, 0, 0, 1.0f, 35, "BPMMIDISync"},
    {kConvByte, 14, 0xff, 0, 0, -39, 1.0f / 201, 36, "BPM"},
    {kConvPlaceholder, 15, 0x80, 0, 0, 0, 0.0f, 255, ""},
    {kConvByte, 15, 0x78, 3, 0, 0, 1.0f / 15, 38, "BPMTimes"},
    {kConvByte, 15, 0x07, 0, 0, -2, 1.0f / 7, 37, "BPMBaseNote"},
};

}  // namespace

// Rows follow the parameter ids from kFirst, so they have to move with the enum: the tenth, {1,
// 100, 40}, is SplitPoint, id 41.
const SFxParamRange CFx017Dsp::kRanges[kCount] = {
    {0, 1, 0},      {-180, 180, 80}, {1, 230, 50},  {0, 1, 0},       {39, 240, 39},
    {2, 9, 6},      {1, 16, 1},      {0, 140, 100}, {0, 100, 50},    {1, 100, 40},
    {-100, 100, 0}, {20, 20001, 20001}, {0, 100, 80}, {0, 100, 80}};

CFx017Dsp::CFx017Dsp(SFxWorkBuffer* buffer, uint32_t queueSets)
    : CFxParamDsp(buffer, queueSets, kFirst, kCount, kRanges,
                  normaliseParam(kDryWetDefault, 0.0f, 100.0f),
                  fxConvTable(kRows)) {
  // Has to precede deriveAll, which calls writeRate.
  useRateLaw(kParamLFOFreq);
  // Both calls are made here because virtual calls from a base constructor would not reach this
  // class's overrides. The clear goes first, as it zeroes the fields deriveAll sets.
  restartState();
  deriveAll();
}

void CFx017Dsp::restartState() { std::memset(&st(), 0, sizeof(SFx017State)); }

// Three segments: -0.995 at 1, -0.80 at 40, -0.40 at 80, 0 at 100. It does not depend on
// the sample rate, so the split frequency scales with it.
float CFx017Dsp::splitCoefficient(float s) {
  // Neighbouring segments meet to within about 0.001, so a sweep across a boundary makes no
  // audible jump in c. A value of 60 takes the middle one: 0.6006 - 1.2002 = -0.5996.
  if (s <= 40.0f) return 0.00500503555f * s - 1.0f;
  if (s <= 80.0f) return 0.0100100711f * s - 1.20020139f;
  return 0.0200201422f * s - 2.00201416f;
}

// DMod slot 1 moves the depth in per cent points: a set depth of 50 with the amount at +100 and a
// source of 0.3 gives 80. The sum is held to 0..100, and the set depth is passed along with it, so
// the result depends on both.
float CFx017Dsp::depthSamples() const {
  const float depth = value(kParamDepth);
  const float amount = lerpParam(common().dmodAmount[1], -100.0f, 100.0f);
  const float d = clampFinite((depth + amount * common().dmodEffective[1]) * 0.01f, 0.0f, 1.0f);
  return fxDepthSamplesOnSegment(100.0f * d, depth, common().sampleRate);
}

void CFx017Dsp::writeDepth(int offset) { queueFloatChange(offset, &st().depth, depthSamples()); }

// Queues three floats from lowGain onwards in one call, so lowGain, highGain and wetGain must stay
// adjacent and in this order in SFx017State. With HighLevel 80 and a negative feedback, highGain
// is about 0.8 and wetGain about -0.8; zero feedback counts as positive.
void CFx017Dsp::writeGains(int offset) {
  const float high = value(kParamHighLevel) * kPercent;
  const float g[3] = {value(kParamLowLevel) * kPercent, high,
                      value(kParamFeedback) < 0.0f ? -high : high};
  queueFloatChange(offset, &st().lowGain, g, 3);
}

void CFx017Dsp::deriveAll() {
  const float fs = common().sampleRate;
  SFx017State& s = st();
  // The switch is inverted: on stores 0 for the sine, off stores all ones, which the signed field
  // reads as -1 for the triangle.
  queueWordChange(0, &s.triangle, paramSwitch(m_normalised[0]) ? 0u : ~0u);
  queueWordChange(0, &s.lfo.offsetR, fxLfoPhaseOffset(value(kParamLFOPhase)));
  writeRate(0);
  queueFloatChange(0, &s.preDelay, fxDelayTimeSamples(value(kParamPreDelayTime), fs));
  writeDepth(0);
  queueFloatChange(0, &s.splitCoef, splitCoefficient(value(kParamSplitPoint)));
  queueFloatChange(0, &s.feedback, value(kParamFeedback) * kPercent);
  queueFloatChange(0, &s.dampCoef, fxDampCoefficient(value(kParamHighDamp), fs));
  writeGains(0);
  applyModulation(0);
}

// Ids 20 to 22 are DMod slot 1, which depthSamples reads, so a change there moves the depth
// although no class parameter changed.
void CFx017Dsp::commonParamChanged(int id, int offset) {
  if (id >= 20 && id <= 22) writeDepth(offset);
}

// v is the normalised value, while most cases read value(id) in the parameter's own units and so
// rely on the new value being stored before the call. The result is v itself, except that the
// waveform snaps to 0 or 1.
float CFx017Dsp::setClassParam(int id, int offset, float v) {
  const float fs = common().sampleRate;
  SFx017State& s = st();
  switch (id) {
    case kParamLFOWaveform:
      queueWordChange(offset, &s.triangle, paramSwitch(v) ? 0u : ~0u);
      return paramSwitch(v) ? 1.0f : 0.0f;
    case kParamLFOPhase:
      queueWordChange(offset, &s.lfo.offsetR, fxLfoPhaseOffset(value(id)));
      return v;
    case kParamPreDelayTime:
      queueFloatChange(offset, &s.preDelay, fxDelayTimeSamples(value(id), fs));
      return v;
    case kParamDepth:
      writeDepth(offset);
      return v;
    case kParamSplitPoint:
      queueFloatChange(offset, &s.splitCoef, splitCoefficient(value(id)));
      return v;
    case kParamFeedback:
      queueFloatChange(offset, &s.feedback, value(id) * kPercent);
      // The sign of the feedback decides the sign of wetGain, so the gains have to be queued again
      // too.
      writeGains(offset);
      return v;
    case kParamHighDamp:
      queueFloatChange(offset, &s.dampCoef, fxDampCoefficient(value(id), fs));
      return v;
    case kParamLowLevel:
    case kParamHighLevel:
      writeGains(offset);
      return v;
    default:  // the rate law's five are the base's
      return v;
  }
}

void CFx017Dsp::applyModulation(int offset) {
  fxWriteDryWet(*this, EFxDryWetLaw::kUnipolar, kDryLane, offset);
}

// Clears the audio history and restarts the LFO. The queued coefficients survive, so no deriveAll
// is needed afterwards, and the write positions can stay where they are because the rings hold
// zeros throughout.
void CFx017Dsp::reset() {
  CFxDsp::reset();
  SFx017State& s = st();
  for (int ch = 0; ch < 2; ++ch) {
    std::memset(s.ring[ch].data, 0, sizeof s.ring[ch].data);
    s.damped[ch] = 0.0f;
  }
  s.low = s.high = s.xPrev = 0.0f;
  s.lfo.phase = 0;
}

// Moves the ring positions and the LFO phase on by a number of frames without computing audio. The
// unsigned product wraps at 2^32 just as repeated additions of the increment would, so a long skip
// lands on the same phase.
void CFx017Dsp::advanceCounters(uint32_t frames) {
  SFx017State& s = st();
  s.ring[0].writePos += frames;
  s.ring[1].writePos += frames;
  s.lfo.phase += s.lfo.increment * frames;
}

// The loop (longest read) until 120 dB down, the crossover's pole settling.
float CFx017Dsp::tailSeconds() const {
  const SFx017State& s = state();
  // The depth can be negative, so its magnitude gives the longest read. The added 2 more than
  // covers the fraction lost in the cast to whole frames.
  const float loop = s.preDelay + std::fabs(s.depth) + 2.0f;
  return fxFeedbackTail(s.feedback, uint32_t(loop), common().sampleRate) + 0.05f;
}

void CFx017Dsp::process(const float* const* inputs, const SFxStereoOut* outputs, int frames,
                        int index) {
  const float* in = inputs[index];
  const SFxStereoOut out = outputs[index];
  SFx017State& s = st();
  const SFxCommonArea& a = common();
  for (int i = 0; i < frames; ++i) {
    beginFrame(uint32_t(i));
    const float x = fxClampInput(in[i] * a.lanes[kLaneInput]);
    const double halfSum = (double(x) + s.xPrev) / 2.0, halfDiff = (double(x) - s.xPrev) / 2.0;
    const float c = s.splitCoef;
    // Both bands share the denominator 1 + c/z, and their numerators add up to the same
    // expression, so low + high gives back x apart from rounding. With a constant input of 1, low
    // settles at 1 and high at 0. xPrev may change only after both lines have used it.
    s.low = float((1.0 + c) * halfSum - double(c) * s.low);
    s.high = float((1.0 - c) * halfDiff - double(c) * s.high);
    s.xPrev = x;
    // Stepped once per frame, outside the channel loop, so left and right keep a fixed phase
    // distance.
    fxLfoStep(s.lfo);
    const bool triangle = s.triangle != 0;
    const float g = a.lanes[kLaneDryWet] * a.lanes[kLaneOutput];
    const float fade = 1.0f - a.lanes[kLaneMute];
    const float dry = s.highGain * s.high + s.lowGain * s.low;
    float* y[2] = {out.left, out.right};
    for (int ch = 0; ch < 2; ++ch) {
      // The feedback takes the damped read of the previous frame.
      float w = s.high + s.feedback * s.damped[ch];
      // Bounds what enters the ring to -1 up to the largest float below 1, so that a feedback near
      // unity cannot build up without limit.
      w = w > 0.99999994f ? 0.99999994f : (w < -1.0f ? -1.0f : w);
      s.ring[ch].write(w);
      // The unsigned sum wraps at 2^32, one full LFO cycle, so an offset past the end of the cycle
      // folds back to its start.
      const uint32_t phase = ch ? s.lfo.phase + s.lfo.offsetR : s.lfo.phase;
      const float read = fxModulatedRead(
          s.ring[ch], s.preDelay + s.depth * fxLfoShape(fxLfoPhaseValue(phase), triangle));
      // One-pole low-pass whose two weights add up to 1, so damping does not raise the loop gain
      // at any dampCoef from 0 to below 1. With a coefficient of 0.25, a step from 0 to 1 gives
      // 0.75 on the first frame. The result is heard now and fed back on the next frame.
      s.damped[ch] = s.dampCoef * s.damped[ch] + (1.0f - s.dampCoef) * read;
      y[ch][i] = fxWetOut(g, dry + s.wetGain * s.damped[ch], fade);
    }
    stepClassLanes();
  }
  // These recursive values only decay geometrically once the input stops, so they are snapped
  // here, once per block instead of once per frame.
  fxSnapTiny(s.low, s.high, s.damped[0], s.damped[1]);
}

}  // namespace audio
