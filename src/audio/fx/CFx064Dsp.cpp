/*
 * Chains a compressor and an amp simulator in either order. Most settings go through writeStages,
 * which queues compressor, voicing and routing as one set, but the compressor's output level
 * travels separately as the target of a class lane. The audio loop combines both and keeps each
 * stage's last output in the state for the next sample.
 */
#include "audio/fx/CFx064Dsp.h"

#include <cstring>

namespace audio {
namespace {

const SFxParamRange kRanges[] = {
    {1.0f, 100.0f, 50.0f}, {0.1f, 500.0f, 2.1f},  {0.0f, 100.0f, 10.0f}, {-24.0f, 0.0f, 0.0f},
    {-15.0f, 15.0f, 0.0f}, {-15.0f, 15.0f, 0.0f}, {0.0f, 2.0f, 0.0f},    {0.0f, 1.0f, 0.0f},
};

const SFxConvRow kRows[] = {
    {kConvByte, 0, 0xFF, 0, 128, 100, 1.0f / 200.0f, 5, "kParamCmnDryWetDModAmount"},
    {kConvFlag, 1, 0x80, 0, 0, 0, 1.0f, 39, "kParamRouting"},
    {kConvByte, 1, 0x7F, 0, 0, 0, 1.0f / 100.0f, 34, "kParamCompOutputLevel"},
    {kConvByte, 2, 0xC0, 6, 0, 0, 1.0f / 2.0f, 38, "kParamAmpType"},
    {kConvWord, 2, 0x3F80, 7, 0, 1, 1.0f / 99.0f, 33, "kParamAttack"},
    {kConvByte, 3, 0x7F, 0, 0, 1, 1.0f / 99.0f, 32, "kParamSensitivity"},
    {kConvWord, 6, 0x0F80, 7, 0, 0, 1.0f / 28.0f, 4, "kParamCmnDryWetDModSource"},
    {kConvByte, 7, 0x7F, 0, 0, 0, 1.0f / 100.0f, 1, "kParamCmnDryWet"},
    {kConvByte, 8, 0xFF, 0, 0, 0, 1.0f / 100.0f, 35, "kParamEQTrim"},
    {kConvByte, 9, 0xFF, 0, 128, 15, 1.0f / 30.0f, 36, "kParamPreLEQGain"},
    {kConvByte, 10, 0xFF, 0, 128, 15, 1.0f / 30.0f, 37, "kParamPreHEQGain"},
};

// Shared by the writers of the level target and the audio loop, which must use the same lane.
constexpr int kLevelLane = 1;

}  // namespace

CFx064Dsp::CFx064Dsp(SFxWorkBuffer* buffer, uint32_t queueSets)
    : CFxChainDsp(buffer, queueSets, kRanges, kParamLast - kParamClassFirst + 1,
                  fxConvTable(kRows)) {
  restartState();
  deriveAll();
}

// Must run before deriveAll, whose values it would otherwise wipe.
void CFx064Dsp::restartState() { std::memset(&st(), 0, sizeof(SState)); }

void CFx064Dsp::writeStages(int offset) {
  SState& s = st();
  CFxWriteSet set(*this);
  m_comp.write(set, s.comp, fs());
  set.addStruct(&s.voicing, fxAmpVoicing(m_ampType));
  set.add(&s.compFirst, paramSwitch(normalised(kParamRouting)) ? kChainFlagOn : 0);
  set.queue(offset);
}

void CFx064Dsp::deriveAll() {
  writeStages(0);
  // Percent to factor: the default 10 becomes 0.1.
  writeClassLaneTarget(kLevelLane, value(kParamCompOutputLevel) * 0.01f, 0);
}

float CFx064Dsp::setClassParam(int id, int offset, float v) {
  const float x = value(id);
  switch (id) {
    case kParamCompOutputLevel:
      // Returns early because the level is not part of what writeStages queues.
      writeClassLaneTarget(kLevelLane, x * 0.01f, offset);
      return v;
    case kParamAmpType: m_ampType = fxAmpType(x); break;
    case kParamRouting:
      writeStages(offset);
      return paramSwitch(v) ? 1.0f : 0.0f;
    // Offsets 0, 1, 3, 4 and 5 arrive here; 2 is the output level, handled above.
    default: m_comp.set(id - kParamSensitivity, x); break;
  }
  writeStages(offset);
  return v;
}

void CFx064Dsp::process(const float* const* inputs, const SFxStereoOut* outputs, int frames,
                        int index) {
  const SFxCommonArea& a = common();
  SState& s = st();
  runChain(inputs[index], outputs[index], frames, [&](float x) {
    // Read anew for each sample, so a lane moving within the block is followed.
    const float level = a.classLanes[kLevelLane];
    return fxChainSeries(
        s.compFirst != 0, x, s.compOut, s.ampOut,
        [&](float u) { return fxChainCompressEq(s.comp, u, level); },
        [&](float u) { return 2.0f * s.amp.tick(s.voicing, u); });
  });
}

void CFx064Dsp::reset() {
  CFxChainDsp::reset();
  SState& s = st();
  s.comp.clear();
  s.amp = SFxAmpChannel{};
  // The held outputs feed the second stage, so leftovers would sound in the first sample after a
  // reset.
  s.compOut = s.ampOut = 0.0f;
}

}  // namespace audio
