/*
 * Supplies the L/C/R delay base with the parameter table, stored-program rows and tap lengths of a
 * version timed in milliseconds. Tap times are kept in m_tapMs and turned into samples by
 * tapSamples at the current sample rate, so they need no rewriting when the rate changes.
 */
#include "audio/fx/CFx043Dsp.h"

#include <cmath>

namespace audio {
namespace {

constexpr float kMaxMs = 1360.0f;
const SFxParamRange kRanges[] = {
    {0, 1360, 600},  {0, 50, 50},  {0, 1360, 1000},     {0, 50, 50},  {0, 1360, 400},
    {0, 50, 50},     {-100, 100, 10}, {20, 20001, 20001}, {1, 5300, 1}, {-100, 100, 0},
    {0, 50, 50},
};
const CFxLcrDelayDsp::SLayout kLayout = {kRanges, 11, {33, 35, 37}, 38, 39, 40, 41, 42};

constexpr float kMs = 1.0f / 1360;
// Mask and shift cut out fields narrower than a word: 0xfff0 with shift 4 keeps 12 bits, enough
// for 1360.
const SFxConvRow kRows[] = {
    {kConvByte, 0, 0xff, 0, 128, 100, 1.0f / 200, 38, "kParamFeedback"},
    {kConvWord, 1, 0xfff0, 4, 0, 0, kMs, 34, "kParamCDelayTime"},
    {kConvWord, 2, 0xfff, 0, 0, 0, kMs, 32, "kParamLDelayTime"},
    {kConvByte, 4, 0xff, 0, 128, 100, 1.0f / 200, 17, "kParamCmnDMod0Amount"},
    {kConvWord, 5, 0xfff0, 4, 0, 0, kMs, 36, "kParamRDelayTime"},
    {kConvWord, 6, 0xfc0, 6, 0, 0, 1.0f / 50, 35, "kParamCDelayLevel"},
    {kConvByte, 7, 0x3f, 0, 0, 0, 1.0f / 50, 33, "kParamLDelayLevel"},
    {kConvByte, 8, 0xff, 0, 128, 100, 1.0f / 200, 21, "kParamCmnDMod1Amount"},
    {kConvByte, 9, 0xfc, 2, 0, 0, 1.0f / 50, 42, "kParamSpread"},
    {kConvInverseWord, 9, 0x3f8, 3, 0, 0, 1.0f / 100, 39, "kParamHighDamp"},
    {kConvWord, 10, 0x7c0, 6, 0, 0, 1.0f / 28, 16, "kParamCmnDMod0Source"},
    {kConvByte, 11, 0x3f, 0, 0, 0, 1.0f / 50, 37, "kParamRDelayLevel"},
    {kConvByte, 12, 0xff, 0, 128, 100, 1.0f / 200, 5, "kParamCmnDryWetDModAmount"},
    {kConvByte, 13, 0xf8, 3, 0, 0, 1.0f / 28, 4, "kParamCmnDryWetDModSource"},
    {kConvWord, 13, 0x7f0, 4, 0, 0, 1.0f / 100, 1, "kParamCmnDryWet"},
    {kConvWord, 14, 0xf80, 7, 0, 0, 1.0f / 28, 20, "kParamCmnDMod1Source"},
    {kConvByte, 15, 0x7f, 0, 0, 0, 1.0f / 100, 40, "kParamLowDamp"},
};

}  // namespace

CFx043Dsp::CFx043Dsp(SFxWorkBuffer* buffer, uint32_t queueSets)
    : CFxLcrDelayDsp(buffer, queueSets, kTypeTag, kLineMask, kLayout, fxConvTable(kRows)) {
  // m_tapMs has no initialiser and tapSamples reads it, so the defaults must be in place before
  // the taps are written.
  setTapDefaults();
  writeTaps();
}

void CFx043Dsp::setTapDefaults() {
  m_tapMs[0] = 600.0f;
  m_tapMs[1] = 1000.0f;
  m_tapMs[2] = 400.0f;
}

// Ids 32, 34 and 36 map to taps 0, 1 and 2; the odd ids between them are levels and fall through.
// A v of 0.3333 is 453.3 ms and is kept as 453, but the caller gets v back unrounded.
float CFx043Dsp::setTapParam(int id, float v) {
  if (id == 32 || id == 34 || id == 36) {
    m_tapMs[(id - 32) / 2] = std::nearbyint(kRanges[id - 32].value(v));  // whole ms, as stored
    writeTaps();
  }
  return v;
}

uint32_t CFx043Dsp::tapSamples(int k) const {
  // At 48 kHz the full 1360 ms is 65280 samples, just inside the mask of 65535.
  return fxMsToSamples(m_tapMs[k], kMaxMs, common().sampleRate, kLineMask);
}

}  // namespace audio
