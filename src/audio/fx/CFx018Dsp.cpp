/*
 * Writes one input plus fed-back tap 1 into a single ring, then mixes four modulated reads of it
 * to stereo. Settings reach process() by three routes: the tap values go through the change queue,
 * the feedback gain goes through a class lane that stepClassLanes advances, and the LFO increment
 * is stored directly. deriveAll fills all three from the parameters and has to run after
 * restartState. All taps share one LFO phase, so their sweeps differ in depth but not in timing.
 */
#include "audio/fx/CFx018Dsp.h"

#include <cmath>
#include <cstring>

#include "audio/fx/FxBlock.h"
#include "audio/fx/FxConversions.h"
#include "audio/fx/FxDelayLoop.h"
#include "audio/fx/FxDryWetLaw.h"
#include "audio/fx/FxLfo.h"
#include "audio/fx/FxModulatedRead.h"

namespace audio {
namespace {

constexpr float kDryWetDefault = 50.0f;  // on 0..100
constexpr int kFeedbackLane = 0;
constexpr int kDryLane = 1;  // class lane 0 carries the feedback
// Scales a full feedback of plus or minus 1 to just below unity, so the loop still dies away.
constexpr float kLoopCeiling = 0.999969482f;
// Left and right gains of a tap always add up to 0.75 times its level: 0.375 each in the centre,
// 0.75 on one side at full pan.
constexpr float kPanGain = 0.375f;

// Tap times and LFOFreq are stored as value + 1; the DryWet DMod source shares the five
// bits of DMod slot 0's.
const SFxConvRow kRows[] = {
    {kConvByte, 0, 0xff, 0, 128, 100, 1.0f / 200, 49, "Tap1Feedback"},
    {kConvByte, 1, 0xff, 0, 128, 100, 1.0f / 200, 17, "CmnDMod0Amount(FBAmt)"},
    {kConvByte, 2, 0xff, 0, 128, 100, 1.0f / 200, 5, "CmnDryWetDModAmount"},
    {kConvByte, 3, 0xf0, 4, 8, 6, 1.0f / 12, 36, "Tap1Pan"},
    {kConvByte, 3, 0x0f, 0, 8, 6, 1.0f / 12, 48, "Tap4Pan"},
    {kConvByte, 4, 0xf0, 4, 8, 6, 1.0f / 12, 40, "Tap2Pan"},
    {kConvByte, 4, 0x0f, 0, 8, 6, 1.0f / 12, 44, "Tap3Pan"},
    {kConvWord, 5, 0x3f80, 7, 0, 0, 1.0f / 100, 1, "CmnDryWet"},
    {kConvByte, 6, 0x7c, 2, 0, 0, 1.0f / 28, 16, "CmnDMod0Source"},
    {kConvByte, 6, 0x7c, 2, 0, 0, 1.0f / 28, 4, "CmnDryWetDModSource"},
    {kConvWord, 6, 0x3e0, 5, 0, 0, 1.0f / 30, 39, "Tap2Level"},
    {kConvByte, 7, 0x1f, 0, 0, 0, 1.0f / 30, 43, "Tap3Level"},
    {kConvByte, 8, 0xf8, 3, 0, 0, 1.0f / 30, 35, "Tap1Level"},
    {kConvWord, 8, 0x7f0, 4, 0, -1, 1.0f / 126, 37, "Tap2Time"},
    {kConvWord, 9, 0xf80, 7, 0, 0, 1.0f / 30, 38, "Tap2Depth"},
    {kConvByte, 10, 0x7c, 2, 0, 0, 1.0f / 30, 42, "Tap3Depth"},
    {kConvWord, 10, 0x3e0, 5, 0, 0, 1.0f / 30, 34, "Tap1Depth"},
    {kConvByte, 11, 0x1f, 0, 0, 0, 1.0f / 30, 46, "Tap4Depth"},
    {kConvByte, 12, 0xf8, 3, 0, 0, 1.0f / 30, 47, "Tap4Level"},
    {kConvWord, 12, 0x7e0, 5, 0, -1, 1.0f / 62, 32, "LFOFreq"},
    {kConvWord, 13, 0x1fc0, 6, 0, -1, 1.0f / 126, 41, "Tap3Time"},
    {kConvWord, 14, 0x3f80, 7, 0, -1, 1.0f / 126, 33, "Tap1Time"},
    {kConvByte, 15, 0x7f, 0, 0, -1, 1.0f / 126, 45, "Tap4Time"},
};

}  // namespace

// LFOFreq first, then one line per tap as time, depth, level and pan, and the feedback last. The
// tapTime to tapPan helpers and setClassParam count on this stride of four.
const SFxParamRange CFx018Dsp::kRanges[kCount] = {
    {0, 62, 41},
    {0, 126, 99}, {0, 30, 5},  {0, 30, 10}, {-6, 6, -6},
    {0, 126, 79}, {0, 30, 5},  {0, 30, 10}, {-6, 6, 6},
    {0, 126, 19}, {0, 30, 15}, {0, 30, 30}, {-6, 6, -3},
    {0, 126, 19}, {0, 30, 15}, {0, 30, 30}, {-6, 6, 3},
    {-100, 100, 20}};

CFx018Dsp::CFx018Dsp(SFxWorkBuffer* buffer, uint32_t queueSets)
    : CFxParamDsp(buffer, queueSets, kFirst, kCount, kRanges,
                  normaliseParam(kDryWetDefault, 0.0f, 100.0f),
                  fxConvTable(kRows)) {
  // The clear must come first: writeRate stores the increment straight into the state, and a later
  // clear would leave the LFO standing still.
  restartState();
  deriveAll();
}

void CFx018Dsp::restartState() { std::memset(&st(), 0, sizeof(SFx018State)); }

// Turns the step into Hz with a coarser grid as the rate rises: 0 gives 0.02, 39 gives 0.8, 40
// gives 0.9, 51 gives 2, 52 gives 3 and 62 gives 13.
float CFx018Dsp::rateHz() const {
  const float f = value(kParamLFOFreq);
  if (f < 40.0f) return 0.02f + 0.02f * f;
  if (f < 52.0f) return 0.9f + 0.1f * (f - 40.0f);
  return f - 49.0f;
}

// Steps of 1 ms, then 5 ms, then 10 ms: 0 gives 1 ms, 49 gives 50, 79 gives 200, 99 gives 300 and
// 126 gives 570.
float CFx018Dsp::tapMs(float t) {
  if (t < 49.0f) return t + 1.0f;
  if (t < 99.0f) return 50.0f + 5.0f * (t - 49.0f);
  return 300.0f + 10.0f * (t - 99.0f);
}

// Samples at any rate (15 ms at 32 kHz for the top step).
float CFx018Dsp::tapDepthSamples(float step) {
  // The segments join at steps 12 and 24 and get steeper each time: 12 gives 68.6 samples, 15
  // gives 102.9, 24 gives 205.7 and 30 gives 480.
  const double d = double(step) / 30.0;
  if (d < 0.4) return float(d * 1200.0 / 7.0);
  if (d < 0.8) return float((480.0 + 2400.0 * (d - 0.4)) / 7.0);
  return float((1440.0 + 9600.0 * (d - 0.8)) / 7.0);
}

float CFx018Dsp::feedbackGain() const {
  const float amount = lerpParam(common().dmodAmount[0], -100.0f, 100.0f);
  const float f = value(kParamTap1Feedback) / 100.0f + amount * common().dmodEffective[0] * 0.01f;
  return clampFinite(f, -1.0f, 1.0f) * kLoopCeiling;
}

// Not queued: the new rate takes over at the next frame.
void CFx018Dsp::writeRate() { st().increment = fxLfoIncrement(rateHz(), common().sampleRate); }

void CFx018Dsp::writeFeedback(int offset) {
  writeClassLaneTarget(kFeedbackLane, feedbackGain(), offset);
}

// Queues all the values of tap n, counted from 0, whichever of its parameters changed. Level 10
// with pan -6 gives 0.375 * 2 / 3 = 0.25 on the left and 0 on the right.
void CFx018Dsp::writeTap(int n, int offset) {
  SFx018State& s = st();
  const float level = value(tapLevel(n)) / 30.0f, pan = value(tapPan(n)) / 6.0f;
  // The longest time, 570 ms, is 109441 samples at 192 kHz. With the largest depth of 480 that
  // still fits the ring of 131072, so a longer time or a higher rate needs a new check.
  queueFloatChange(offset, &s.baseDelay[n],
                   1.0f + common().sampleRate * 0.001f * tapMs(value(tapTime(n))));
  queueFloatChange(offset, &s.depth[n], tapDepthSamples(value(tapDepth(n))));
  queueFloatChange(offset, &s.gainL[n], kPanGain * (1.0f - pan) * level);
  queueFloatChange(offset, &s.gainR[n], kPanGain * (1.0f + pan) * level);
}

void CFx018Dsp::deriveAll() {
  writeRate();
  writeFeedback(0);
  for (int n = 0; n < 4; ++n) writeTap(n, 0);
  applyModulation(0);
}

// The feedback is the one class setting that reads DMod slot 0, so changes to that slot end here.
void CFx018Dsp::commonParamChanged(int id, int offset) {
  if (id >= kParamCmnDMod0Source && id <= kParamCmnDMod0Value) writeFeedback(offset);
}

// The feedback has to be caught before the division: its id 49 would give tap 4, one past the
// arrays. The ids in between map by whole fours, for example 40, Tap2Pan, to (40 - 33) / 4 = 1.
float CFx018Dsp::setClassParam(int id, int offset, float v) {
  if (id == kParamLFOFreq) writeRate();
  else if (id == kParamTap1Feedback) writeFeedback(offset);
  else writeTap((id - kParamTap1Time) / 4, offset);
  return v;
}

void CFx018Dsp::applyModulation(int offset) {
  fxWriteDryWet(*this, EFxDryWetLaw::kUnipolar, kDryLane, offset);
}

void CFx018Dsp::reset() {
  CFxDsp::reset();
  SFx018State& s = st();
  std::memset(s.ring.data, 0, sizeof s.ring.data);
  s.phase = 0;
  // Left in place, the last read would enter the cleared line as an echo of the old sound.
  s.lastTap1 = 0.0f;
}

void CFx018Dsp::advanceCounters(uint32_t frames) {
  SFx018State& s = st();
  s.ring.writePos += frames;
  // The product wraps at 2^32 like single steps would, so the phase matches that of the same
  // number of processed frames.
  s.phase += s.increment * frames;
}

// Tap 1's loop (its longest read plus the frame of the feedback path) repeated until it is
// 120 dB down, and the longest tap once more.
float CFx018Dsp::tailSeconds() const {
  const float fs = common().sampleRate;
  // Takes the modulation amount at full strength instead of the source's present value, so the
  // tail also covers a later move of the source. Feedback 20 with an amount of -50 counts as 0.7.
  const float amount = std::fabs(lerpParam(common().dmodAmount[0], -1.0f, 1.0f));
  const float g = std::fmin(std::fabs(value(kParamTap1Feedback) / 100.0f) + amount, 1.0f);
  const SFx018State& s = state();
  float longest = 0.0f;
  for (int n = 0; n < 4; ++n) longest = std::fmax(longest, s.baseDelay[n] + s.depth[n]);
  const float loop = s.baseDelay[0] + s.depth[0] + 2.0f;
  return fxFeedbackTail(g * kLoopCeiling, uint32_t(loop), fs) + longest / fs;
}

void CFx018Dsp::process(const float* const* inputs, const SFxStereoOut* outputs, int frames,
                        int index) {
  const float* in = inputs[index];
  const SFxStereoOut out = outputs[index];
  SFx018State& s = st();
  const SFxCommonArea& a = common();
  for (int i = 0; i < frames; ++i) {
    beginFrame(uint32_t(i));
    // Stepped before the feedback lane is read below, so each frame uses the lane's new value.
    stepClassLanes();
    const float x = fxClampInput(in[i] * a.lanes[kLaneInput]);
    // lastTap1 still holds the previous frame's read, because the taps are read only after this
    // write.
    const float u = x + a.classLanes[kFeedbackLane] * s.lastTap1;
    s.ring.write(u > 1.0f ? 1.0f : (u < -1.0f ? -1.0f : u));
    s.phase += s.increment;
    const float m = fxLfoShape(fxLfoPhaseValue(s.phase), true);
    float l = 0.0f, r = 0.0f;
    for (int n = 0; n < 4; ++n) {
      const float y = fxModulatedRead(s.ring, s.baseDelay[n] + s.depth[n] * m);
      // Taken before level and pan, so tap 1 keeps feeding the line even when its own level is 0.
      if (n == 0) s.lastTap1 = y;
      l += s.gainL[n] * y;
      r += s.gainR[n] * y;
    }
    const float g = a.lanes[kLaneDryWet] * a.lanes[kLaneOutput];
    const float fade = 1.0f - a.lanes[kLaneMute];
    out.left[i] = fxWetOut(g, l, fade);
    out.right[i] = fxWetOut(g, r, fade);
  }
}

}  // namespace audio
