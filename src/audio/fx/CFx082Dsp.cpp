/*
 * Feeds an overdrive straight into a two-tap delay, in a fixed order. setClassParam passes each
 * value to the drive or the delay settings, and writeStages queues the coefficients of both stages
 * as one set for the work buffer. The drive's output level goes through a class lane instead and
 * is read again for every sample. With no routing to switch, the state needs neither an order flag
 * nor samples kept between the stages.
 */
#include "audio/fx/CFx082Dsp.h"

#include <cstring>

namespace audio {
namespace {

const SFxParamRange kRanges[] = {
    {0.0f, 1.0f, 0.0f},       {1.0f, 100.0f, 50.0f},      {0.0f, 50.0f, 10.0f},
    {20.0f, 1000.0f, 100.0f}, {-18.0f, 18.0f, 12.0f},     {20.0f, 10000.0f, 3400.0f},
    {0.0f, 60.0f, 5.0f},      {-18.0f, 18.0f, 3.0f},      {20.0f, 13000.0f, 11000.0f},
    {0.0f, 60.0f, 35.0f},     {-18.0f, 18.0f, -13.0f},    {0.0f, 138.0f, 105.0f},
    {0.0f, 100.0f, 30.0f},    {0.0f, 138.0f, 100.0f},     {-100.0f, 100.0f, 20.0f},
    {20.0f, 20001.0f, 20001.0f}, {0.0f, 100.0f, 50.0f},
};

// The masks leave no bit of bytes 0 to 15 free, counting the lower-numbered byte of a word row as
// the upper one. Delay times get seven bits and a scale of 1/123, so code 123 is full scale;
// CFx069Dsp.cpp covers the same 0 to 138 range with eight bits and 1/138. Its delay rows can't be
// copied here.
const SFxConvRow kRows[] = {
    {kConvByte, 0, 0xFC, 2, 0, 1, 1.0f / 63.0f, 37, "kParamEQMid1Cutoff"},
    {kConvWord, 0, 0x03F0, 4, 32, 18, 1.0f / 36.0f, 36, "kParamEQLowGain"},
    {kConvWord, 1, 0x0FC0, 6, 0, 0, 1.0f / 49.0f, 35, "kParamEQLowCutoff"},
    {kConvByte, 2, 0x3F, 0, 0, 0, 1.0f / 50.0f, 34, "kParamOutputLevel"},
    {kConvByte, 3, 0xFE, 1, 0, 1, 1.0f / 99.0f, 33, "kParamDrive"},
    {kConvFlag, 3, 0x01, 0, 0, 0, 1.0f, 32, "kParamHiGainOn"},
    {kConvByte, 4, 0xFE, 1, 64, 50, 1.0f / 100.0f, 46, "kParamDFeedback"},
    {kConvWord, 4, 0x01F0, 4, 0, 0, 1.0f / 25.0f, 44, "kParamDTap1Level"},
    {kConvWord, 5, 0x0FE0, 5, 0, 0, 1.0f / 123.0f, 45, "kParamDTap2DelayTime"},
    {kConvWord, 6, 0x1FC0, 6, 0, 0, 1.0f / 123.0f, 43, "kParamDTap1DelayTime"},
    {kConvByte, 7, 0x3F, 0, 32, 18, 1.0f / 36.0f, 42, "kParamEQMid2Gain"},
    {kConvByte, 8, 0xFC, 2, 0, 0, 1.0f / 55.0f, 40, "kParamEQMid2Cutoff"},
    {kConvWord, 8, 0x03F0, 4, 32, 18, 1.0f / 36.0f, 39, "kParamEQMid1Gain"},
    {kConvByte, 9, 0x0F, 0, 0, 0, 1.0f / 15.0f, 38, "kParamEQMid1Q"},
    {kConvByte, 10, 0xF8, 3, 0, 0, 1.0f / 28.0f, 16, "kParamCmnDMod0Source(ODlvl)"},
    {kConvWord, 10, 0x07C0, 6, 0, 0, 1.0f / 28.0f, 4, "kParamCmnDryWetDModSource"},
    {kConvByte, 11, 0x3F, 0, 0, 0, 1.0f / 50.0f, 48, "kParamMtDelayWetDry"},
    {kConvByte, 12, 0xFE, 1, 64, 50, 1.0f / 100.0f, 17, "kParamCmnDMod0Amount(ODlvl)"},
    {kConvWord, 12, 0x01FE, 1, 128, 100, 1.0f / 200.0f, 5, "kParamCmnDryWetDModAmount"},
    {kConvWord, 13, 0x01FC, 2, 0, 0, 1.0f / 100.0f, 1, "kParamCmnDryWet"},
    {kConvInverseWord, 14, 0x03F0, 4, 0, 0, 1.0f / 50.0f, 47, "kParamHighDamp"},
    {kConvByte, 15, 0x0F, 0, 0, 0, 1.0f / 15.0f, 41, "kParamEQMid2Q"},
};

constexpr int kLevelLane = 1;

}  // namespace

CFx082Dsp::CFx082Dsp(SFxWorkBuffer* buffer, uint32_t queueSets)
    : CFxChainDsp(buffer, queueSets, kRanges, kParamLast - kParamClassFirst + 1,
                  fxConvTable(kRows)) {
  // m_drive is a member and is built only after the base class, so it is handed over here and not
  // in the initialiser list. deriveAll relies on it for the level.
  useDriveLevel(m_drive, kLevelLane);
  restartState();
  deriveAll();
}

void CFx082Dsp::restartState() { std::memset(&st(), 0, sizeof(SState)); }

void CFx082Dsp::writeStages(int offset) {
  SState& s = st();
  CFxWriteSet set(*this);
  // The coefficients depend on the sample rate, so they have to be derived again whenever fs()
  // changes.
  m_drive.write(set, s.drive, fs());
  m_delay.write(set, s.delay, fs());
  set.queue(offset);
}

void CFx082Dsp::deriveAll() {
  writeStages(0);
  writeDriveLevel(0);
}

float CFx082Dsp::setClassParam(int id, int offset, float v) {
  const float x = value(id);
  if (id <= kParamEQMid2Gain) {
    m_drive.set(id - kParamHiGainOn, x);
    // The level is stored in the drive settings first, then sent through the lane; the early
    // return avoids queueing both stages for a change of level.
    if (id == kParamOutputLevel) {
      writeDriveLevel(offset);
      return v;
    }
  } else {
    // Delay settings count from the first tap's time: kParamHighDamp is 47 - 43 = 4. The enum
    // order from there on therefore has to follow the order of the delay's own indices.
    m_delay.set(id - kParamDTap1DelayTime, x);
  }
  writeStages(offset);
  return id == kParamHiGainOn ? (paramSwitch(v) ? 1.0f : 0.0f) : v;
}

void CFx082Dsp::process(const float* const* inputs, const SFxStereoOut* outputs, int frames,
                        int index) {
  const SFxCommonArea& a = common();
  SState& s = st();
  runChain(inputs[index], outputs[index], frames, [&](float x) {
    const float d = s.drive.tick(x, a.classLanes[kLevelLane]);
    // The distorted sample is passed on in the same frame, so this chain adds no one-sample lag
    // between its stages.
    return s.delay.tickDampedLoop(d, d);
  });
}

void CFx082Dsp::reset() {
  CFxDsp::reset();
  // Clears the histories of both stages and leaves the settings objects alone, so the parameters
  // keep their values.
  st().drive.clear();
  st().delay.clear();
}

}  // namespace audio
