#include "audio/fx/CFx016Dsp.h"

#include <cmath>
#include <cstring>

#include "audio/fx/FxBlock.h"
#include "audio/fx/FxConversions.h"
#include "audio/fx/FxDelayLaws.h"
#include "audio/fx/FxDryWetLaw.h"
#include "audio/fx/FxModulatedRead.h"

namespace audio {
namespace {

constexpr float kDryWetDefault = 70.0f;  // on -100..100
constexpr int kDryLane = 0;

// LFOPhase in 10-degree steps, the shelves in 0.5 dB, EQTrim as 0..100, BPM as the tempo,
// BPMTimes as times - 1, BPMBaseNote as the index itself.
const SFxConvRow kRows[] = {
    {kConvByte, 0, 0xff, 0, 0, -1, 1.0f / 229, 34, "LFOFreq"},
    {kConvByte, 1, 0xff, 0, 128, 115, 1.0f / 230, 17, "CmnDMod0Amount(FreqAmt)"},
    {kConvByte, 2, 0xff, 0, 0, 0, 1.0f / 140, 39, "LPreDelayTime"},
    {kConvByte, 3, 0xff, 0, 0, 0, 1.0f / 140, 40, "RPreDelayTime"},
    {kConvByte, 4, 0xff, 0, 0, 0, 1.0f / 100, 41, "Depth"},
    {kConvByte, 5, 0xff, 0, 128, 100, 1.0f / 200, 21, "CmnDMod1Amount(DptAmt)"},
    {kConvByte, 6, 0xff, 0, 128, 30, 1.0f / 60, 44, "HEQGain"},
    {kConvByte, 7, 0xff, 0, 128, 100, 1.0f / 200, 1, "CmnDryWet"},
    {kConvByte, 8, 0xff, 0, 0, 0, 1.0f / 28, 4, "CmnDryWetDModSource"},
    {kConvByte, 9, 0xff, 0, 128, 100, 1.0f / 200, 5, "CmnDryWetDModAmount"},
    {kConvByte, 10, 0xfc, 2, 32, 30, 1.0f / 60, 43, "LEQGain"},
    {kConvWord, 10, 0x3e0, 5, 0, 0, 1.0f / 28, 20, "CmnDMod1Source"},
    {kConvByte, 11, 0x1f, 0, 0, 0, 1.0f / 28, 16, "CmnDMod0Source"},
    {kConvByte, 12, 0x7e, 1, 32, 18, 1.0f / 36, 33, "LFOPhase"},
    {kConvFlag, 12, 0x01, 0, 0, 0, 1.0f, 32, "LFOWaveform"},
    {kConvByte, 13, 0xfe, 1, 0, 0, 1.0f / 100, 42, "EQTrim"},
    {kConvFlag, 13, 0x01, 0, 0, 0, 1.0f, 35, "BPMMIDISync"},
    {kConvByte, 14, 0xff, 0, 0, -39, 1.0f / 201, 36, "BPM"},
    {kConvPlaceholder, 15, 0x80, 0, 0, 0, 0.0f, 255, ""},
    {kConvByte, 15, 0x78, 3, 0, 0, 1.0f / 15, 38, "BPMTimes"},
    {kConvByte, 15, 0x07, 0, 0, -2, 1.0f / 7, 37, "BPMBaseNote"},
};

}  // namespace

const SFxParamRange CFx016Dsp::kRanges[kCount] = {
    {0, 1, 0},     {-180, 180, 180}, {1, 230, 50},  {0, 1, 0},    {39, 240, 39},
    {2, 9, 6},     {1, 16, 4},       {0, 140, 25},  {0, 140, 20}, {0, 100, 40},
    {-24, 0, 0},   {-15, 15, 0},     {-15, 15, 0}};

CFx016Dsp::CFx016Dsp(SFxWorkBuffer* buffer, uint32_t queueSets)
    : CFxParamDsp(buffer, queueSets, kFirst, kCount, kRanges,
                  normaliseParam(kDryWetDefault, -100.0f, 100.0f),
                  fxConvTable(kRows)) {
  useRateLaw(kParamLFOFreq);
  restartState();
  deriveAll();
}

void CFx016Dsp::restartState() { std::memset(&st(), 0, sizeof(SFx016State)); }

void CFx016Dsp::writeDelays(int offset) {
  const float fs = common().sampleRate;
  const float d[2] = {fxDelayTimeSamples(value(kParamLPreDelayTime), fs),
                      fxDelayTimeSamples(value(kParamRPreDelayTime), fs)};
  queueFloatChange(offset, st().preDelay, d, 2);
}

void CFx016Dsp::writeDepth(int offset) {
  queueFloatChange(offset, &st().depth, fxDepthSamples(value(kParamDepth), common().sampleRate));
}

void CFx016Dsp::writeShelves(int offset) {
  const SFxShelfPair p =
      fxShelfPairDesign(value(kParamLEQGain), value(kParamHEQGain), common().sampleRate);
  queueFloatChange(offset, &st().shelves.low.b0, &p.low.b0, 6);
}

void CFx016Dsp::deriveAll() {
  queueWordChange(0, &st().triangle, paramSwitch(m_normalised[0]) ? 0u : 0xFFFFFFFFu);
  queueWordChange(0, &st().lfo.offsetR, fxLfoPhaseOffset(value(kParamLFOPhase)));
  queueFloatChange(0, &st().trim, fxDbToGain(value(kParamEQTrim)));
  writeRate(0);
  writeDelays(0);
  writeDepth(0);
  writeShelves(0);
  applyModulation(0);
}

float CFx016Dsp::setClassParam(int id, int offset, float v) {
  switch (id) {
    case kParamLFOWaveform:
      queueWordChange(offset, &st().triangle, paramSwitch(v) ? 0u : 0xFFFFFFFFu);
      return paramSwitch(v) ? 1.0f : 0.0f;
    case kParamLFOPhase:
      queueWordChange(offset, &st().lfo.offsetR, fxLfoPhaseOffset(value(id)));
      return v;
    case kParamLPreDelayTime:
    case kParamRPreDelayTime:
      writeDelays(offset);
      return v;
    case kParamDepth:
      writeDepth(offset);
      return v;
    case kParamEQTrim:
      queueFloatChange(offset, &st().trim, fxDbToGain(value(id)));
      return v;
    default:
      writeShelves(offset);
      return v;
  }
}

void CFx016Dsp::applyModulation(int offset) {
  fxWriteDryWet(*this, EFxDryWetLaw::kBipolar, kDryLane, offset);
}

void CFx016Dsp::reset() {
  CFxDsp::reset();
  SFx016State& s = st();
  std::memset(s.ring.data, 0, sizeof s.ring.data);
  s.lfo.phase = 0;
  s.eq = SFxShelfPairState{};
}

void CFx016Dsp::advanceCounters(uint32_t frames) {
  SFx016State& s = st();
  s.ring.writePos += frames;
  s.lfo.phase += s.lfo.increment * frames;
}

// The longest read (50 ms pre-delay and 10 ms depth) and the shelves settling.
float CFx016Dsp::tailSeconds() const { return 0.06f + 0.1f; }

void CFx016Dsp::process(const float* const* inputs, const SFxStereoOut* outputs, int frames,
                        int index) {
  const float* in = inputs[index];
  const SFxStereoOut out = outputs[index];
  SFx016State& s = st();
  const SFxCommonArea& a = common();
  for (int i = 0; i < frames; ++i) {
    beginFrame(uint32_t(i));
    const float x = fxClampInput(in[i] * a.lanes[kLaneInput]) * s.trim;
    s.ring.write(fxShelfPairTick(s.shelves, s.eq, x));
    fxLfoStep(s.lfo);
    const bool triangle = s.triangle != 0;
    const float bl = fxLfoShape(fxLfoPhaseValue(s.lfo.phase), triangle);
    const float br = fxLfoShape(fxLfoPhaseValue(s.lfo.phase + s.lfo.offsetR), triangle);
    const float yl = fxModulatedRead(s.ring, s.preDelay[0] + s.depth * bl);
    const float yr = fxModulatedRead(s.ring, s.preDelay[1] + s.depth * br);
    const float g = a.lanes[kLaneDryWet] * a.lanes[kLaneOutput];
    const float fade = 1.0f - a.lanes[kLaneMute];
    out.left[i] = fxWetOut(g, yl, fade);
    out.right[i] = fxWetOut(g, yr, fade);
    stepClassLanes();
  }
  fxSnapTinyState(s.eq);
}

}  // namespace audio
