/*
 * Chains a compressor with EQ and a two-tap delay, in either order. setClassParam sorts each id
 * into the compressor settings, the delay settings, the level lane or the routing flag, and
 * writeStages then queues both stages' coefficients and the flag as one set. process works from
 * the SState in the work buffer and the level lane, not from the settings objects. The audio
 * history lives in that same SState, which is why reset clears its parts one by one instead of
 * calling restartState.
 */
#include "audio/fx/CFx069Dsp.h"

#include <cstring>

namespace audio {
namespace {

const SFxParamRange kRanges[] = {
    {1.0f, 100.0f, 50.0f},  {0.1f, 500.0f, 2.1f},   {0.0f, 100.0f, 10.0f},
    {-24.0f, 0.0f, 0.0f},   {-15.0f, 15.0f, 0.0f},  {-15.0f, 15.0f, 0.0f},
    {0.0f, 138.0f, 105.0f}, {0.0f, 100.0f, 30.0f},  {0.0f, 138.0f, 100.0f},
    {-100.0f, 100.0f, 20.0f}, {20.0f, 20001.0f, 20001.0f}, {0.0f, 100.0f, 50.0f},
    {0.0f, 1.0f, 0.0f},
};

// Signed parameters are stored around a centre code: for the EQ gains, code 128 gives (128 - 128 +
// 15) / 30 = 0.5, the middle of -15 to 15. The ids are literal numbers, so a change to the enum
// order means changing this table and kRanges with it.
const SFxConvRow kRows[] = {
    {kConvWord, 0, 0x07C0, 6, 0, 0, 1.0f / 28.0f, 4, "kParamCmnDryWetDModSource"},
    {kConvFlag, 1, 0x20, 0, 0, 0, 1.0f, 44, "kParamRouting"},
    {kConvWord, 1, 0x1FC0, 6, 0, 0, 1.0f / 100.0f, 34, "kParamOutputLevel"},
    {kConvWord, 2, 0x3F80, 7, 0, -1, 1.0f / 99.0f, 33, "kParamAttack"},
    {kConvByte, 3, 0x7F, 0, 0, -1, 1.0f / 99.0f, 32, "kParamSensitivity"},
    {kConvByte, 4, 0x7F, 0, 0, 0, 1.0f / 100.0f, 39, "kParamDTap1Level"},
    {kConvInverseByte, 5, 0x7F, 0, 0, 0, 1.0f / 100.0f, 42, "kParamHighDamp"},
    {kConvByte, 6, 0x7F, 0, 0, 0, 1.0f / 100.0f, 43, "kParamMtDelayWetDry"},
    {kConvByte, 7, 0x7F, 0, 0, 0, 1.0f / 100.0f, 1, "kParamCmnDryWet"},
    {kConvByte, 8, 0x7F, 0, 0, 0, 1.0f / 100.0f, 35, "kParamEQTrim"},
    {kConvByte, 9, 0xFF, 0, 128, 15, 1.0f / 30.0f, 36, "kParamPreLEQGain"},
    {kConvByte, 10, 0xFF, 0, 128, 15, 1.0f / 30.0f, 37, "kParamPreHEQGain"},
    {kConvByte, 12, 0xFF, 0, 0, 0, 1.0f / 138.0f, 38, "kParamDTap1DelayTime"},
    {kConvByte, 13, 0xFF, 0, 0, 0, 1.0f / 138.0f, 40, "kParamDTap2DelayTime"},
    {kConvByte, 14, 0xFF, 0, 128, 100, 1.0f / 200.0f, 41, "kParamDFeedback"},
    {kConvByte, 15, 0xFF, 0, 128, 100, 1.0f / 200.0f, 5, "kParamCmnDryWetDModAmount"},
};

constexpr int kLevelLane = 1;

}  // namespace

CFx069Dsp::CFx069Dsp(SFxWorkBuffer* buffer, uint32_t queueSets)
    : CFxChainDsp(buffer, queueSets, kRanges, kParamLast - kParamClassFirst + 1,
                  fxConvTable(kRows)) {
  restartState();
  deriveAll();
}

void CFx069Dsp::restartState() { std::memset(&st(), 0, sizeof(SState)); }

void CFx069Dsp::writeStages(int offset) {
  SState& s = st();
  CFxWriteSet set(*this);
  m_comp.write(set, s.comp, fs());
  m_delay.write(set, s.delay, fs());
  // The switch is taken from the stored normalised value, so setClassParam needs no settings
  // object for it. It shares the set, and so the offset, with the coefficients of both stages.
  set.add(&s.delayFirst, paramSwitch(normalised(kParamRouting)) ? kChainFlagOn : 0);
  set.queue(offset);
}

void CFx069Dsp::deriveAll() {
  writeStages(0);
  // The percentage becomes a linear gain: 30 is written as 0.3.
  writeClassLaneTarget(kLevelLane, value(kParamOutputLevel) * 0.01f, 0);
}

float CFx069Dsp::setClassParam(int id, int offset, float v) {
  const float x = value(id);
  switch (id) {
    case kParamOutputLevel:
      writeClassLaneTarget(kLevelLane, x * 0.01f, offset);
      return v;
    case kParamRouting:
      writeStages(offset);
      return paramSwitch(v) ? 1.0f : 0.0f;
    default:
      // Each settings object counts from zero in enum order. kParamEQTrim gives 35 - 32 = 3 for
      // the compressor, whose index 2 is the output level handled above; kParamMtDelayWetDry gives
      // 43 - 38 = 5 for the delay.
      if (id < kParamDTap1DelayTime) m_comp.set(id - kParamSensitivity, x);
      else m_delay.set(id - kParamDTap1DelayTime, x);
      break;
  }
  writeStages(offset);
  return v;
}

void CFx069Dsp::process(const float* const* inputs, const SFxStereoOut* outputs, int frames,
                        int index) {
  const SFxCommonArea& a = common();
  SState& s = st();
  runChain(inputs[index], outputs[index], frames, [&](float x) {
    // Read inside the callback so that each sample sees the lane's current level; read outside, it
    // would stay fixed for the whole call.
    const float level = a.classLanes[kLevelLane];
    return fxChainSeries(
        s.delayFirst != 0, x, s.delayOut, s.compOut,
        [&](float u) { return s.delay.tickDampedLoop(u, u); },
        [&](float u) { return fxChainCompressEq(s.comp, u, level); });
  });
}

void CFx069Dsp::reset() {
  CFxDsp::reset();
  SState& s = st();
  s.comp.clear();
  s.delay.clear();
  s.compOut = s.delayOut = 0.0f;
}

void CFx069Dsp::advanceCounters(uint32_t frames) {
  // Moves the time positions by the given number of frames without computing audio. A stage that
  // gains another frame-driven position needs it added here.
  st().comp.counter += frames;
  st().delay.ring.writePos += frames;
}

}  // namespace audio
