/*
 * Turns note values, multiples and a BPM into the three tap lengths of the delay, leaving levels,
 * feedback and filtering to the base class. setTapParam stores a snapped note or multiple and
 * calls writeTaps, and tapSamples computes a length from the stored fields. A tempo change takes
 * the same path. The fields must be set before writeTaps runs, as the constructor does.
 */
#include "audio/fx/CFx049Dsp.h"

#include <cmath>

#include "audio/fx/FxConversions.h"

namespace audio {
namespace {

// Indexed by id - 32, so the order must follow the parameter ids. From the third entry on, note,
// multiple and level repeat for L, C and R.
const SFxParamRange kRanges[] = {
    {39, 240, 39}, {0, 1, 0},  {2, 9, 2},  {1, 16, 3},      {0, 50, 20},       {2, 9, 8},
    {1, 16, 1},    {0, 50, 20}, {2, 9, 4}, {1, 16, 1},      {0, 50, 20},       {-100, 100, 10},
    {20, 20001, 20001}, {1, 5300, 1}, {-100, 100, 0}, {0, 50, 50},
};
const CFxLcrDelayDsp::SLayout kLayout = {kRanges, 16, {36, 39, 42}, 43, 44, 45, 46, 47};

// Scales must agree with kRanges: BPM spans 240 - 39 = 201 steps, hence 1/201, and a note index
// spans 9 - 2 = 7.
const SFxConvRow kRows[] = {
    {kConvByte, 0, 0xff, 0, 128, 100, 1.0f / 200, 43, "kParamFeedback(C Dly)"},
    {kConvPlaceholder, 1, 0x04, 0, 0, 0, 0.0f, 255, "(reserved 1.2)"},
    {kConvPlaceholder, 1, 0x02, 0, 0, 0, 0.0f, 255, "(reserved 1.1)"},
    {kConvWord, 1, 0x1e0, 5, 0, 0, 1.0f / 15, 41, "kParamRDelayTimes"},
    {kConvByte, 2, 0x1e, 1, 0, 0, 1.0f / 15, 38, "kParamCDelayTimes"},
    {kConvWord, 2, 0x1c0, 6, 0, 0, 1.0f / 7, 40, "kParamRDelayBaseNote"},
    {kConvByte, 3, 0x38, 3, 0, 0, 1.0f / 7, 37, "kParamCDelayBaseNote"},
    {kConvByte, 3, 0x07, 0, 0, 0, 1.0f / 7, 34, "kParamLDelayBaseNote"},
    {kConvByte, 4, 0xff, 0, 128, 100, 1.0f / 200, 17, "kParamCmnDMod0Amnt(FbAmt)"},
    {kConvByte, 5, 0xff, 0, 0, -39, 1.0f / 201, 32, "BPM"},
    {kConvByte, 6, 0xf0, 4, 0, 0, 1.0f / 15, 35, "kParamLDelayTimes"},
    {kConvWord, 6, 0xfc0, 6, 0, 0, 1.0f / 50, 39, "kParamCDelayLevel"},
    {kConvByte, 7, 0x3f, 0, 0, 0, 1.0f / 50, 36, "kParamLDelayLevel"},
    {kConvByte, 8, 0xff, 0, 128, 100, 1.0f / 200, 21, "kParamCmnDMod1Amount(InL)"},
    {kConvByte, 9, 0xfc, 2, 0, 0, 1.0f / 50, 47, "kParamSpread"},
    {kConvInverseWord, 9, 0x3f8, 3, 0, 0, 1.0f / 100, 44, "kParamHighDamp"},
    {kConvWord, 10, 0x7c0, 6, 0, 0, 1.0f / 28, 16, "kParamCmnDMod0Source"},
    {kConvByte, 11, 0x3f, 0, 0, 0, 1.0f / 50, 42, "kParamRDelayLevel"},
    {kConvByte, 12, 0xff, 0, 128, 100, 1.0f / 200, 5, "kParamCmnDryWetDModAmount"},
    {kConvByte, 13, 0xf8, 3, 0, 0, 1.0f / 28, 4, "kParamCmnDryWetDModSource"},
    {kConvWord, 13, 0x7f0, 4, 0, 0, 1.0f / 100, 1, "kParamCmnDryWet"},
    {kConvWord, 14, 0xf80, 7, 0, 0, 1.0f / 28, 20, "kParamCmnDMod1Source"},
    {kConvByte, 15, 0x7f, 0, 0, 0, 1.0f / 100, 45, "kParamLowDamp"},
};

}  // namespace

CFx049Dsp::CFx049Dsp(SFxWorkBuffer* buffer, uint32_t queueSets)
    : CFxLcrDelayDsp(buffer, queueSets, kTypeTag, kLineMask, kLayout, fxConvTable(kRows)) {
  // Called here because virtual calls made by the base constructor cannot reach this class's
  // overrides.
  setTapDefaults();
  writeTaps();
}

// Repeats the third column of kRanges; change both together.
void CFx049Dsp::setTapDefaults() {
  m_bpm = 39.0f;
  m_note[0] = 2, m_note[1] = 8, m_note[2] = 4;
  m_multiple[0] = 3, m_multiple[1] = 1, m_multiple[2] = 1;
}

float CFx049Dsp::setTapParam(int id, float v) {
  if (id == 32) {
    m_bpm = std::nearbyint(kRanges[0].value(v));  // whole BPM, as stored
    writeTaps();
    return v;
  }
  if (id < 34) return v;  // 33 is not used
  // Ids run in threes: 38 gives k = 1 and remainder 1, the C multiple. Ids past 42 would index
  // beyond the arrays.
  const int k = (id - 34) / 3;
  switch ((id - 34) % 3) {
    case 0:
      m_note[k] = valueToIndex(8, 2, v);
      writeTaps();
      // Returns the snapped value: index 8 gives 6/7.
      return float(m_note[k] - 2) / 7.0f;
    case 1:
      m_multiple[k] = valueToIndex(16, 1, v);
      writeTaps();
      return float(m_multiple[k] - 1) / 15.0f;
    default:
      return v;
  }
}

uint32_t CFx049Dsp::tapSamples(int k) const {
  // BPM is whole, so only 39 falls below 40 and selects the processor's tempo.
  const float bpm = m_bpm < 40.0f ? common().tempo : m_bpm;
  return fxNoteSamples(m_note[k], bpm, float(m_multiple[k]), common().sampleRate, kLineMask);
}

void CFx049Dsp::setTempo(int offset, float bpm) {
  CFxDsp::setTempo(offset, bpm);
  writeTaps();
}

}  // namespace audio
