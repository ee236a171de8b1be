/*
 * Feeds one input into two modulated delay lines, one per output side, each fed back on itself
 * through its own damping state. The setters turn parameter values into samples, gains and phase
 * words and put them in the change queue; process reads the results from the state block frame by
 * frame. deriveAll queues the whole set at offset 0, setClassParam just the value that changed. In
 * a frame the line is first written, using the previous frame's read, and then read at the delay
 * the LFO sets.
 */
#include "audio/fx/CFx020Dsp.h"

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

constexpr float kDryWetDefault = -50.0f;  // on -100..100: the wet signal inverted
constexpr int kDryLane = 0;

// HighDamp is stored as 100 minus its normalised value in per cent; byte 8 carries nothing.
const SFxConvRow kRows[] = {
    {kConvByte, 0, 0xff, 0, 0, 0, 1.0f / 140, 32, "kParamDelayTime"},
    {kConvByte, 1, 0xff, 0, 128, 100, 1.0f / 200, 34, "kParamLFOShape"},
    {kConvByte, 2, 0xff, 0, 0, -1, 1.0f / 229, 36, "kParamLFOFreq"},
    {kConvByte, 3, 0xff, 0, 0, 0, 1.0f / 28, 16, "CmnDMod0Source"},
    {kConvByte, 4, 0xff, 0, 128, 115, 1.0f / 230, 17, "CmnDMod0Amount(FreqAmt)"},
    {kConvByte, 5, 0xff, 0, 0, 0, 1.0f / 100, 41, "kParamDepth"},
    {kConvByte, 6, 0xff, 0, 128, 100, 1.0f / 200, 42, "kParamFeedback"},
    {kConvInverseByte, 7, 0xff, 0, 0, 0, 1.0f / 100, 43, "kParamHighDamp"},
    {kConvByte, 9, 0xff, 0, 128, 100, 1.0f / 200, 1, "CmnDryWet"},
    {kConvByte, 10, 0xff, 0, 0, 0, 1.0f / 28, 4, "CmnDryWetDModSource"},
    {kConvByte, 11, 0xff, 0, 128, 100, 1.0f / 200, 5, "CmnDryWetDModAmount"},
    {kConvByte, 12, 0x7e, 1, 32, 18, 1.0f / 36, 35, "LFOPhase"},
    {kConvFlag, 12, 0x01, 0, 0, 0, 1.0f, 33, "LFOWaveform"},
    {kConvFlag, 13, 0xff, 0, 0, 0, 1.0f, 37, "BPMMIDISync"},
    {kConvByte, 14, 0xff, 0, 0, -39, 1.0f / 201, 38, "BPM"},
    {kConvPlaceholder, 15, 0x80, 0, 0, 0, 0.0f, 255, ""},
    {kConvByte, 15, 0x78, 3, 0, 0, 1.0f / 15, 40, "BPMTimes"},
    {kConvByte, 15, 0x07, 0, 0, -2, 1.0f / 7, 39, "BPMBaseNote"},
};

}  // namespace

// Rows stand in enum order from kParamDelayTime, since a parameter is found at its id minus
// kFirst. A new id needs its row at the same place.
const SFxParamRange CFx020Dsp::kRanges[kCount] = {
    {0, 140, 0},   {0, 1, 0},     {-100, 100, -50}, {-180, 180, 180}, {1, 230, 25},
    {0, 1, 0},     {39, 240, 39}, {2, 9, 6},        {1, 16, 1},       {0, 100, 50},
    {-100, 100, -50}, {20, 20001, 20001}};

CFx020Dsp::CFx020Dsp(SFxWorkBuffer* buffer, uint32_t queueSets)
    : CFxParamDsp(buffer, queueSets, kFirst, kCount, kRanges,
                  normaliseParam(kDryWetDefault, -100.0f, 100.0f),
                  fxConvTable(kRows)) {
  useRateLaw(kParamLFOFreq);
  restartState();
  deriveAll();
}

void CFx020Dsp::restartState() { std::memset(&st(), 0, sizeof(SFx020State)); }

void CFx020Dsp::deriveAll() {
  const float fs = common().sampleRate;
  SFx020State& s = st();
  queueFloatChange(0, &s.baseDelay, fxDelayTimeSamples(value(kParamDelayTime), fs));
  // The switch is inverted on its way in: off gives all ones, which reads as -1 (triangle), and on
  // gives 0 (sine).
  queueWordChange(0, &s.triangle, paramSwitch(m_normalised[kParamLFOWaveform - kFirst]) ? 0u : ~0u);
  queueFloatChange(0, &s.bend, value(kParamLFOShape) / 100.0f);
  queueWordChange(0, &s.lfo.offsetR, fxLfoPhaseOffset(value(kParamLFOPhase)));
  writeRate(0);
  queueFloatChange(0, &s.depth, fxDepthSamples(value(kParamDepth), fs));
  queueFloatChange(0, &s.feedback, fxFeedbackGain(value(kParamFeedback)));
  queueFloatChange(0, &s.dampCoef, fxDampCoefficient(value(kParamHighDamp), fs));
  applyModulation(0);
}

// Derived values come from value(id), not from v, so v has to be stored before this is called. The
// result is the normalised value, with the waveform switch snapped to exactly 0 or 1.
float CFx020Dsp::setClassParam(int id, int offset, float v) {
  const float fs = common().sampleRate;
  SFx020State& s = st();
  switch (id) {
    case kParamDelayTime:
      queueFloatChange(offset, &s.baseDelay, fxDelayTimeSamples(value(id), fs));
      return v;
    case kParamLFOWaveform:
      queueWordChange(offset, &s.triangle, paramSwitch(v) ? 0u : ~0u);
      return paramSwitch(v) ? 1.0f : 0.0f;
    case kParamLFOShape:
      queueFloatChange(offset, &s.bend, value(id) / 100.0f);
      return v;
    case kParamLFOPhase:
      queueWordChange(offset, &s.lfo.offsetR, fxLfoPhaseOffset(value(id)));
      return v;
    case kParamDepth:
      queueFloatChange(offset, &s.depth, fxDepthSamples(value(id), fs));
      return v;
    case kParamFeedback:
      queueFloatChange(offset, &s.feedback, fxFeedbackGain(value(id)));
      return v;
    case kParamHighDamp:
      queueFloatChange(offset, &s.dampCoef, fxDampCoefficient(value(id), fs));
      return v;
    default:  // the rate law's five are the base's
      return v;
  }
}

void CFx020Dsp::applyModulation(int offset) {
  fxWriteDryWet(*this, EFxDryWetLaw::kBipolar, kDryLane, offset);
}

// Clears the sound and the LFO phase but keeps the queued settings and the write positions. A
// position may stay anywhere, because the data around it are all zero.
void CFx020Dsp::reset() {
  CFxDsp::reset();
  SFx020State& s = st();
  for (int ch = 0; ch < 2; ++ch) {
    std::memset(s.ring[ch].data, 0, sizeof s.ring[ch].data);
    s.lastRead[ch] = s.damped[ch] = 0.0f;
  }
  s.lfo.phase = 0;
}

void CFx020Dsp::advanceCounters(uint32_t frames) {
  SFx020State& s = st();
  s.ring[0].writePos += frames;
  s.ring[1].writePos += frames;
  // Unsigned arithmetic wraps, so the product lands where single steps would: an increment of
  // 0x40000000 over 5 frames moves the phase by 0x40000000.
  s.lfo.phase += s.lfo.increment * frames;
}

// The loop (longest read plus the frame of the feedback path) until 120 dB down.
float CFx020Dsp::tailSeconds() const {
  const SFx020State& s = state();
  // fabs covers a swing to either side. With a base delay of 320 and a depth of 64 samples the
  // loop is 386; the added 2 also keeps it above zero when both are 0.
  const float loop = s.baseDelay + std::fabs(s.depth) + 2.0f;
  return fxFeedbackTail(s.feedback, uint32_t(loop), common().sampleRate) + 0.01f;
}

void CFx020Dsp::process(const float* const* inputs, const SFxStereoOut* outputs, int frames,
                        int index) {
  const float* in = inputs[index];
  const SFxStereoOut out = outputs[index];
  SFx020State& s = st();
  const SFxCommonArea& a = common();
  for (int i = 0; i < frames; ++i) {
    beginFrame(uint32_t(i));
    const float x = fxClampInput(in[i] * a.lanes[kLaneInput]);
    fxLfoStep(s.lfo);
    const bool triangle = s.triangle != 0;
    const float g = a.lanes[kLaneDryWet] * a.lanes[kLaneOutput];
    const float fade = 1.0f - a.lanes[kLaneMute];
    float* y[2] = {out.left, out.right};
    for (int ch = 0; ch < 2; ++ch) {
      // The value read in the last frame goes back in here, so lastRead must not be refreshed
      // before the write. x is shared, while damped and lastRead belong to one channel.
      s.ring[ch].write(
          fxDampedFeedbackWrite(x, s.feedback, s.dampCoef, s.damped[ch], s.lastRead[ch]));
      // The right side reads the same LFO further on; the sum wraps, so 0xC0000000 plus 0x80000000
      // becomes 0x40000000.
      const uint32_t phase = ch ? s.lfo.phase + s.lfo.offsetR : s.lfo.phase;
      const float m = fxLfoBend(fxLfoShape(fxLfoPhaseValue(phase), triangle), s.bend);
      s.lastRead[ch] = fxModulatedRead(s.ring[ch], s.baseDelay + s.depth * m);
      y[ch][i] = fxWetOut(g, s.lastRead[ch], fade);
    }
    stepClassLanes();
  }
  fxSnapTiny(s.damped[0], s.damped[1]);
}

}  // namespace audio
