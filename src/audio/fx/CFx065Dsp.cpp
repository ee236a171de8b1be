/*
 * Runs a compressor and an overdrive in series, in an order picked by a switch. Parameter changes
 * enter through setClassParam, which updates the stage settings and lets writeStages turn them
 * into coefficients queued for the work buffer, where process reads them. The two output levels
 * skip that path and travel in class lanes. Coefficients, signal history and the routing flag
 * share one SState, so restartState, which wipes all of it, has to be followed by deriveAll.
 */
#include "audio/fx/CFx065Dsp.h"

#include <cstring>

namespace audio {
namespace {

const SFxParamRange kRanges[] = {
    {1.0f, 100.0f, 50.0f},  {0.1f, 500.0f, 2.1f},     {0.0f, 100.0f, 10.0f},
    {0.0f, 1.0f, 0.0f},     {1.0f, 100.0f, 50.0f},    {0.0f, 50.0f, 10.0f},
    {20.0f, 1000.0f, 100.0f}, {-18.0f, 18.0f, 12.0f}, {20.0f, 10000.0f, 3400.0f},
    {0.0f, 60.0f, 5.0f},    {-18.0f, 18.0f, 3.0f},    {20.0f, 13000.0f, 11000.0f},
    {0.0f, 60.0f, 35.0f},   {-18.0f, 18.0f, -13.0f},  {0.0f, 1.0f, 0.0f},
};

// The number before the name is the parameter id and has to agree with the enum: 39 is
// kParamEQLowGain, the eighth entry counted from 32. Word rows straddle two bytes: with the
// lower-numbered byte on top, 0x01F8 at byte 0 takes the one bit that 0xFE leaves free there and
// the upper five bits of byte 1.
const SFxConvRow kRows[] = {
    {kConvByte, 0, 0xFE, 1, 0, 0, 1.0f / 100.0f, 1, "kParamCmnDryWet"},
    {kConvWord, 0, 0x01F8, 3, 32, 18, 1.0f / 36.0f, 39, "kParamEQLowGain"},
    {kConvWord, 1, 0x07E0, 5, 0, 0, 1.0f / 49.0f, 38, "kParamEQLowCutoff"},
    {kConvWord, 2, 0x1F80, 7, 0, 0, 1.0f / 50.0f, 37, "kParamOutputLevel"},
    {kConvByte, 3, 0x7F, 0, 0, 1, 1.0f / 99.0f, 36, "kParamDrive"},
    {kConvByte, 4, 0xFC, 2, 32, 18, 1.0f / 36.0f, 42, "kParamEQMid1Gain"},
    {kConvWord, 4, 0x03C0, 6, 0, 0, 1.0f / 15.0f, 41, "kParamEQMid1Q"},
    {kConvByte, 5, 0x3F, 0, 0, 1, 1.0f / 63.0f, 40, "kParamEQMid1Cutoff"},
    {kConvByte, 6, 0xFC, 2, 32, 18, 1.0f / 36.0f, 45, "kParamEQMid2Gain"},
    {kConvWord, 6, 0x03C0, 6, 0, 0, 1.0f / 15.0f, 44, "kParamEQMid2Q"},
    {kConvByte, 7, 0x3F, 0, 0, 0, 1.0f / 55.0f, 43, "kParamEQMid2Cutoff"},
    {kConvWord, 8, 0x0FE0, 5, 64, 50, 1.0f / 100.0f, 17, "kParamCmnDMod0Amount(ODlvl)"},
    {kConvByte, 9, 0x1F, 0, 0, 0, 1.0f / 28.0f, 16, "kParamCmnDMod0Source(ODlvl)"},
    {kConvByte, 11, 0x7F, 0, 0, 1, 1.0f / 99.0f, 32, "kParamSensitivity"},
    {kConvByte, 12, 0x1F, 0, 0, 0, 1.0f / 28.0f, 4, "kParamCmnDryWetDModSource"},
    {kConvFlag, 13, 0x80, 0, 0, 0, 1.0f, 35, "kParamHiGainOn"},
    {kConvByte, 13, 0x7F, 0, 0, -1, 1.0f / 99.0f, 33, "kParamAttack"},
    {kConvFlag, 14, 0x80, 0, 0, 0, 1.0f, 46, "kParamRouting"},
    {kConvByte, 14, 0x7F, 0, 0, 0, 1.0f / 100.0f, 34, "kParamCompOutputLevel"},
    {kConvByte, 15, 0xFF, 0, 128, 100, 1.0f / 200.0f, 5, "kParamCmnDryWetDModAmount"},
};

constexpr int kCompLevelLane = 1, kDriveLevelLane = 2;

}  // namespace

CFx065Dsp::CFx065Dsp(SFxWorkBuffer* buffer, uint32_t queueSets)
    : CFxChainDsp(buffer, queueSets, kRanges, kParamLast - kParamClassFirst + 1,
                  fxConvTable(kRows)) {
  // Registered before deriveAll, which already calls writeDriveLevel. The wipe also has to come
  // before deriveAll, or it would erase what that has put in the state.
  useDriveLevel(m_drive, kDriveLevelLane);
  restartState();
  deriveAll();
}

void CFx065Dsp::restartState() { std::memset(&st(), 0, sizeof(SState)); }

void CFx065Dsp::writeStages(int offset) {
  SState& s = st();
  CFxWriteSet set(*this);
  m_comp.write(set, s.comp, fs());
  m_drive.write(set, s.drive, fs());
  set.add(&s.compFirst, paramSwitch(normalised(kParamRouting)) ? kChainFlagOn : 0);
  set.queue(offset);
}

void CFx065Dsp::deriveAll() {
  writeStages(0);
  writeClassLaneTarget(kCompLevelLane, value(kParamCompOutputLevel) * 0.01f, 0);
  writeDriveLevel(0);
}

float CFx065Dsp::setClassParam(int id, int offset, float v) {
  // The new value is read from storage, so the caller has to store it before this call; v is the
  // normalised form, handed back unchanged except for switches, which snap to 0 or 1.
  const float x = value(id);
  switch (id) {
    case kParamSensitivity:
    case kParamAttack: m_comp.set(id - kParamSensitivity, x); break;
    case kParamCompOutputLevel:
      writeClassLaneTarget(kCompLevelLane, x * 0.01f, offset);
      return v;
    case kParamOutputLevel:
      // Drive settings are numbered from kParamHiGainOn, so this is index 37 - 35 = 2. The level
      // goes out through its lane, so no stage write is queued.
      m_drive.set(id - kParamHiGainOn, x);
      writeDriveLevel(offset);
      return v;
    case kParamRouting:
      writeStages(offset);
      return paramSwitch(v) ? 1.0f : 0.0f;
    default: m_drive.set(id - kParamHiGainOn, x); break;
  }
  writeStages(offset);
  return id == kParamHiGainOn ? (paramSwitch(v) ? 1.0f : 0.0f) : v;
}

void CFx065Dsp::process(const float* const* inputs, const SFxStereoOut* outputs, int frames,
                        int index) {
  const SFxCommonArea& a = common();
  SState& s = st();
  runChain(inputs[index], outputs[index], frames, [&](float x) {
    const float level = a.classLanes[kCompLevelLane], g = a.classLanes[kDriveLevelLane];
    // The flag puts the compressor first; the kept outputs and the two callables are passed in the
    // order compressor, drive whatever the routing.
    return fxChainSeries(
        s.compFirst != 0, x, s.compOut, s.driveOut,
        [&](float u) { return fxChainCompress(s.comp, u, level); },
        [&](float u) { return s.drive.tick(u, g); });
  });
}

void CFx065Dsp::reset() {
  CFxDsp::reset();
  SState& s = st();
  s.comp.clear();
  s.drive.clear();
  // A leftover sample here would still reach the second stage after the reset. compFirst is not
  // touched, so the routing survives.
  s.compOut = s.driveOut = 0.0f;
}

}  // namespace audio
