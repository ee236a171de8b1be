/*
 * Sends one input through two chains of four first-order all-pass stages and returns the end of
 * each chain one frame late. The sweep depth travels through a class lane that process steps at
 * the top of the frame, while the other class settings arrive through the change queue. From the
 * LFO, the lane and the manual value process makes one coefficient per channel, used by its four
 * stages alike. The stage array carries both the audio history and the feedback, so the output is
 * taken before the cascade overwrites it.
 */
#include "audio/fx/CFx023Dsp.h"

#include <cmath>
#include <cstring>

#include "audio/fx/FxBlock.h"
#include "audio/fx/FxConversions.h"
#include "audio/fx/FxDampedFeedback.h"
#include "audio/fx/FxDelayLoop.h"
#include "audio/fx/FxDryWetLaw.h"

namespace audio {
namespace {

constexpr float kDryWetDefault = 50.0f;  // on -100..100
constexpr int kSweepLane = 0;
constexpr int kDryLane = 1;  // class lane 0 carries the sweep depth

// HighDamp is stored as 100 minus its normalised value in per cent.
const SFxConvRow kRows[] = {
    {kConvByte, 0, 0xff, 0, 128, 100, 1.0f / 200, 33, "LFOShape"},
    {kConvByte, 1, 0xff, 0, 0, -1, 1.0f / 229, 35, "LFOFreq"},
    {kConvByte, 2, 0xff, 0, 0, 0, 1.0f / 28, 16, "CmnDMod0Source"},
    {kConvByte, 3, 0xff, 0, 128, 115, 1.0f / 230, 17, "CmnDMod0Amount(FreqAmt)"},
    {kConvByte, 4, 0xff, 0, 0, 0, 1.0f / 100, 40, "Manual"},
    {kConvByte, 5, 0xff, 0, 0, 0, 1.0f / 100, 41, "Depth"},
    {kConvByte, 6, 0xff, 0, 0, 0, 1.0f / 28, 20, "CmnDMod1Source"},
    {kConvByte, 7, 0xff, 0, 128, 100, 1.0f / 200, 21, "CmnDMod1Amount(DpthAmt)"},
    {kConvByte, 8, 0xff, 0, 128, 100, 1.0f / 200, 42, "Feedback"},
    {kConvByte, 9, 0xff, 0, 128, 100, 1.0f / 200, 1, "CmnDryWet"},
    {kConvByte, 10, 0xff, 0, 0, 0, 1.0f / 28, 4, "CmnDryWetDModSource"},
    {kConvByte, 11, 0xff, 0, 128, 100, 1.0f / 200, 5, "CmnDryWetDModAmount"},
    {kConvByte, 12, 0x7e, 1, 32, 18, 1.0f / 36, 34, "LFOPhase"},
    {kConvFlag, 12, 0x01, 0, 0, 0, 1.0f, 32, "LFOWaveform"},
    {kConvInverseByte, 13, 0xfe, 1, 0, 0, 1.0f / 100, 43, "HighDamp"},
    {kConvFlag, 13, 0x01, 0, 0, 0, 1.0f, 36, "BPMMIDISync"},
    {kConvByte, 14, 0xff, 0, 0, -39, 1.0f / 201, 37, "BPM"},
    {kConvPlaceholder, 15, 0x80, 0, 0, 0, 0.0f, 255, ""},
    {kConvByte, 15, 0x78, 3, 0, 0, 1.0f / 15, 39, "BPMTimes"},
    {kConvByte, 15, 0x07, 0, 0, -2, 1.0f / 7, 38, "BPMBaseNote"},
};

}  // namespace

const SFxParamRange CFx023Dsp::kRanges[kCount] = {
    {0, 1, 0},     {-100, 100, -50}, {-180, 180, 90}, {1, 230, 35},     {0, 1, 0},
    {39, 240, 39}, {2, 9, 6},        {1, 16, 1},      {0, 100, 90},     {0, 100, 30},
    {-100, 100, 40}, {0, 20001, 20001}};

// deriveAll and the rate law rely on virtual functions. They are called here because the base
// constructor could not yet reach this class's overrides.
CFx023Dsp::CFx023Dsp(SFxWorkBuffer* buffer, uint32_t queueSets)
    : CFxParamDsp(buffer, queueSets, kFirst, kCount, kRanges,
                  normaliseParam(kDryWetDefault, -100.0f, 100.0f),
                  fxConvTable(kRows)) {
  useRateLaw(kParamLFOFreq);
  restartState();
  deriveAll();
}

void CFx023Dsp::restartState() { std::memset(&st(), 0, sizeof(SFx023State)); }

// Zeroes the audio history but leaves the LFO phase and the queued settings; reset sets the phase
// itself.
void CFx023Dsp::clearRunning() {
  SFx023State& s = st();
  std::memset(s.stage, 0, sizeof s.stage);
  s.damped[0] = s.damped[1] = 0.0f;
  s.coef[0] = s.coef[1] = 0.0f;
}

// Three segments: 2/7 at 0.4, 6/7 at 0.8, 2 at 1.
float CFx023Dsp::sweepDepth() const {
  // The stored amount becomes -100..100, and the 0.01 brings it to the scale of the normalised
  // depth. A depth of 0.3 with amount +50 and a source at 1 gives 0.8, hence a sweep of 6/7.
  const float amount = lerpParam(common().dmodAmount[1], -100.0f, 100.0f);
  const float s = clampFinite(m_normalised[kParamDepth - kFirst] +
                                  amount * common().dmodEffective[1] * 0.01f, 0.0f, 1.0f);
  // The pieces meet at their borders: at 0.4 both 5 x 0.4 / 7 and (10 x 0.4 - 2) / 7 are 2/7, so
  // the curve has no jump. Changing one piece means changing its neighbour.
  if (s < 0.4f) return 5.0f * s / 7.0f;
  if (s < 0.8f) return 10.0f * s / 7.0f - 2.0f / 7.0f;
  return 40.0f * s / 7.0f - 26.0f / 7.0f;
}

void CFx023Dsp::writeSweep(int offset) { writeClassLaneTarget(kSweepLane, sweepDepth(), offset); }

void CFx023Dsp::deriveAll() {
  const float fs = common().sampleRate;
  SFx023State& s = st();
  // Index 0 is the waveform because kFirst is its id; a parameter placed ahead of it would break
  // this.
  queueWordChange(0, &s.triangle, paramSwitch(m_normalised[0]) ? 0u : ~0u);
  queueFloatChange(0, &s.bend, value(kParamLFOShape) / 100.0f);
  queueWordChange(0, &s.lfo.offsetR, fxLfoPhaseOffset(value(kParamLFOPhase)));
  writeRate(0);
  queueFloatChange(0, &s.manual, clampFinite(m_normalised[kParamManual - kFirst], 0.0f, 1.0f));
  writeSweep(0);
  queueFloatChange(0, &s.feedback, fxFeedbackGain(value(kParamFeedback)));
  queueFloatChange(0, &s.dampCoef, fxDampCoefficient(value(kParamHighDamp), fs));
  applyModulation(0);
}

void CFx023Dsp::commonParamChanged(int id, int offset) {
  // Ids 20 and 21 are the source and amount of DMod slot 1, which sweepDepth reads.
  if (id >= 20 && id <= 22) writeSweep(offset);
}

float CFx023Dsp::setClassParam(int id, int offset, float v) {
  SFx023State& s = st();
  switch (id) {
    case kParamLFOWaveform:
      queueWordChange(offset, &s.triangle, paramSwitch(v) ? 0u : ~0u);
      return paramSwitch(v) ? 1.0f : 0.0f;
    case kParamLFOShape:
      queueFloatChange(offset, &s.bend, value(id) / 100.0f);
      return v;
    case kParamLFOPhase:
      queueWordChange(offset, &s.lfo.offsetR, fxLfoPhaseOffset(value(id)));
      return v;
    case kParamManual:
      queueFloatChange(offset, &s.manual, clampFinite(v, 0.0f, 1.0f));
      return v;
    case kParamDepth:
      writeSweep(offset);
      return v;
    case kParamFeedback:
      queueFloatChange(offset, &s.feedback, fxFeedbackGain(value(id)));
      return v;
    case kParamHighDamp:
      queueFloatChange(offset, &s.dampCoef, fxDampCoefficient(value(id), common().sampleRate));
      return v;
    default:  // the rate law's five are the base's
      return v;
  }
}

void CFx023Dsp::applyModulation(int offset) {
  fxWriteDryWet(*this, EFxDryWetLaw::kBipolar, kDryLane, offset);
}

void CFx023Dsp::reset() {
  CFxDsp::reset();
  clearRunning();
  st().lfo.phase = 0;
}

void CFx023Dsp::advanceCounters(uint32_t frames) {
  SFx023State& s = st();
  s.lfo.phase += s.lfo.increment * frames;
}

// The feedback loop (one frame through the cascade) and the stages' own ringing.
float CFx023Dsp::tailSeconds() const {
  return fxFeedbackTail(state().feedback, 64, common().sampleRate) + 0.5f;
}

void CFx023Dsp::process(const float* const* inputs, const SFxStereoOut* outputs, int frames,
                        int index) {
  const float* in = inputs[index];
  const SFxStereoOut out = outputs[index];
  SFx023State& s = st();
  const SFxCommonArea& a = common();
  for (int i = 0; i < frames; ++i) {
    beginFrame(uint32_t(i));
    stepClassLanes();
    const float x = fxClampInput(in[i] * a.lanes[kLaneInput]);
    const float g = a.lanes[kLaneDryWet] * a.lanes[kLaneOutput];
    const float fade = 1.0f - a.lanes[kLaneMute];
    fxLfoStep(s.lfo);
    const bool triangle = s.triangle != 0;
    const float sweep = a.classLanes[kSweepLane];
    float* y[2] = {out.left, out.right};
    for (int ch = 0; ch < 2; ++ch) {
      // The return is the cascade's output of the previous frame.
      y[ch][i] = fxWetOut(g, s.stage[4][ch], fade);
      const uint32_t phase = ch ? s.lfo.phase + s.lfo.offsetR : s.lfo.phase;
      // Bent the other way than the delays' sweep: B (1 + k (1 - B)).
      const float m = fxLfoBend(fxLfoShape(fxLfoPhaseValue(phase), triangle), -s.bend);
      // With sweep 0.2 and manual 0.9, m = 1 gives -0.7 and m = -1 gives -1.1, held at -1. Beyond
      // +-1 the pole of a stage would leave the unit circle and its output would grow.
      const float c = clampFinite(m * sweep - s.manual, -1.0f, 1.0f);
      s.coef[ch] = c;
      // One-pole low-pass on the cascade's last output: at dampCoef 0.25, a state of 0.4 and an
      // output of 0.8 give 0.7. A coefficient of 0 passes the feedback undamped.
      s.damped[ch] = s.dampCoef * s.damped[ch] + (1.0f - s.dampCoef) * s.stage[4][ch];
      float u = x + s.feedback * s.damped[ch];
      // Limits what the feedback can build up in the loop: 0.8 + 0.5 x 0.6 = 1.1 goes in as 1.
      u = u > 1.0f ? 1.0f : (u < -1.0f ? -1.0f : u);
      // (c + z^-1) / (1 + c z^-1) per stage, each fed the stage before it.
      float inPrev = s.stage[0][ch];
      s.stage[0][ch] = u;
      for (int k = 1; k < 5; ++k) {
        // stage[k - 1] already holds this frame's value and stage[k] still the last one's, so k
        // must rise. From silence with c = 0.5, an input of 1 leaves 0.5, 0.25, 0.125 and 0.0625
        // in the stages.
        const float yk = inPrev + c * (s.stage[k - 1][ch] - s.stage[k][ch]);
        inPrev = s.stage[k][ch];
        s.stage[k][ch] = yk;
      }
    }
  }
  for (auto& st2 : s.stage) fxSnapTiny(st2[0], st2[1]);
  fxSnapTiny(s.damped[0], s.damped[1]);
}

}  // namespace audio
