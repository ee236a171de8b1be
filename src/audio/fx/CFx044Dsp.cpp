/*
 * Gives the stereo delay base its parameter table, its delay times in whole milliseconds and the
 * handling of the three parameters it does not cover: stereo/cross switch, times and spread.
 * setOwnParam queues each change at its frame offset, and tapSamples converts the kept
 * milliseconds at the current sample rate.
 */
#include "audio/fx/CFx044Dsp.h"

#include "audio/fx/FxConversions.h"

namespace audio {
namespace {

constexpr int kMaxMs = 680;
const SFxParamRange kRanges[] = {
    {0, 1, 0},        {0, 680, 300},      {0, 680, 300}, {-100, 100, 15}, {-100, 100, 15},
    {20, 20001, 20001}, {1, 5300, 1}, {-100, 100, 0}, {-50, 50, 50},
};
const CFxStereoDelayDsp::SLayout kLayout = {kRanges, 9, {35, 36}, 37, 38, 39, false};

constexpr float kTenths = 1.0f / 6800;
// Ids 16 and 20 read the same bits, so a stored program gives both feedback modulations one
// source. Times are stored in tenths of a millisecond: 3000 / 6800 equals 300 / 680.
const SFxConvRow kRows[] = {
    {kConvByte, 0, 0xff, 0, 128, 100, 1.0f / 200, 35, "kParamLeftFeedback"},
    {kConvByte, 1, 0xff, 0, 128, 100, 1.0f / 200, 36, "kParamRightFeedback"},
    {kConvByte, 2, 0xff, 0, 128, 100, 1.0f / 200, 17, "kParamCmnDMod0Amnt(LFB)"},
    {kConvByte, 3, 0xff, 0, 128, 100, 1.0f / 200, 21, "kParamCmnDMod1Amnt(RFB)"},
    {kConvByte, 4, 0xff, 0, 128, 100, 1.0f / 200, 5, "kParamCmnDryWetDModAmount"},
    {kConvByte, 5, 0xff, 0, 128, 100, 1.0f / 200, 25, "kParamCmnDMod2Amnt(InLvL)"},
    {kConvWord, 6, 0xf80, 7, 0, 0, 1.0f / 28, 24, "kParamCmnDMod2Source"},
    {kConvByte, 7, 0x7f, 0, 0, 0, 1.0f / 100, 38, "kParamLowDamping"},
    {kConvFlag, 8, 0x80, 0, 0, 0, 1.0f, 32, "kParamStereoOrCross"},
    {kConvByte, 8, 0x7c, 2, 0, 0, 1.0f / 28, 16, "kParamCmnDMod0Source"},
    {kConvByte, 8, 0x7c, 2, 0, 0, 1.0f / 28, 20, "kParamCmnDMod1Source"},
    {kConvWord, 8, 0x3e0, 5, 0, 0, 1.0f / 28, 4, "kParamCmnDryWetDModSource"},
    {kConvInverseWord, 9, 0x1fc0, 6, 0, 0, 1.0f / 100, 37, "kParamHighDamping"},
    {kConvWord, 10, 0x3f80, 7, 64, 50, 1.0f / 100, 40, "kParamSpread"},
    {kConvByte, 11, 0x7f, 0, 0, 0, 1.0f / 100, 1, "kParamCmnDryWet"},
    {kConvTriple, 12, 0xfffc0, 6, 0, 0, kTenths, 34, "kParamRightDelayTime"},
    {kConvWord, 14, 0x3fff, 0, 0, 0, kTenths, 33, "kParamLeftDelayTime"},
};

}  // namespace

CFx044Dsp::CFx044Dsp(SFxWorkBuffer* buffer, uint32_t queueSets)
    : CFxStereoDelayDsp(buffer, queueSets, kTypeTag, kLayout, fxConvTable(kRows)) {
  setOwnDefaults();
}

void CFx044Dsp::setOwnDefaults() { m_ms[0] = m_ms[1] = 300; }

float CFx044Dsp::setOwnParam(int id, int offset, float v) {
  SRecord& r = rec();
  switch (id) {
    case 32: {
      // Switch off gives all ones, on gives zero. Both channels go into one write set so that they
      // change together.
      const uint32_t same = paramSwitch(v) ? 0u : ~0u;
      CFxWriteSet(*this).add(&r.same[0], same).add(&r.same[1], same).queue(offset);
      const float stored = paramSwitch(v) ? 1.0f : 0.0f;
      keepParam(id, stored);
      return stored;
    }
    case 33:
    case 34: {
      const int k = id - 33;
      // There are 681 steps for 0 to 680 ms. m_ms is set before the tap is queued because
      // tapSamples works from it. A v of 0.4413 becomes 300 ms, and 300 / 680 = 0.4412 is what is
      // kept and returned.
      m_ms[k] = valueToIndex(kMaxMs + 1, 0, v);
      queueTap(k, offset);
      const float stored = float(m_ms[k]) / float(kMaxMs);
      keepParam(id, stored);
      return stored;
    }
    default: {  // 40, spread
      // Maps -50..50 to 0..1, so 0 gives 0.5 and the default 50 gives 1.
      const float s = (kRanges[id - 32].value(v) + 50.0f) * 0.01f;
      const float pair[2] = {s, s};
      queueFloatChange(offset, r.spread, pair, 2);
      return v;
    }
  }
}

uint32_t CFx044Dsp::tapSamples(int k) const {
  return fxMsToSamples(float(m_ms[k]), kMaxMs, common().sampleRate, kMask);
}

}  // namespace audio
