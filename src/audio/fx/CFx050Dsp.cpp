/*
 * Supplies the left and right tap times of a stereo delay from note values, multiples, a BPM and a
 * fine adjustment. setOwnParam stores a setting and queues the taps it affects at the given
 * offset, while tapSamples computes a length from the stored fields. Feedback, damping and input
 * level go to the base class through the layout.
 */
#include "audio/fx/CFx050Dsp.h"

#include <cmath>

#include "audio/fx/FxConversions.h"

namespace audio {
namespace {

// Indexed by id - 32; left and right neighbour each other here, unlike a grouping by side.
const SFxParamRange kRanges[] = {
    {39, 240, 39},  {2, 9, 2},      {2, 9, 2},      {1, 16, 3},         {1, 16, 3},
    {-2.5f, 2.5f, 0}, {-2.5f, 2.5f, 0}, {-100, 100, 15}, {-100, 100, 15}, {20, 20001, 20001},
    {1, 5300, 1},   {-100, 100, 0},
};
const CFxStereoDelayDsp::SLayout kLayout = {kRanges, 12, {39, 40}, 41, 42, 43, true};

// The step counts mirror kRanges: the time adjustment has 500 steps over -2.5 to 2.5, so one step
// is 0.01 %.
const SFxConvRow kRows[] = {
    {kConvByte, 0, 0xff, 0, 128, 100, 1.0f / 200, 39, "kParamLeftFeedback"},
    {kConvByte, 1, 0xff, 0, 128, 100, 1.0f / 200, 40, "kParamRightFeedback"},
    {kConvByte, 2, 0xff, 0, 128, 100, 1.0f / 200, 17, "kParamCmnDMod0Amnt(LFb)"},
    {kConvByte, 3, 0xff, 0, 128, 100, 1.0f / 200, 21, "kParamCmnDMod1Amnt(RFb)"},
    {kConvByte, 4, 0xff, 0, 0, -39, 1.0f / 201, 32, "BPM"},
    {kConvPlaceholder, 5, 0x80, 0, 0, 0, 0.0f, 255, "(reserved 5.7)"},
    {kConvByte, 5, 0x78, 3, 0, 0, 1.0f / 15, 35, "kParamLDelayTimes"},
    {kConvByte, 5, 0x07, 0, 0, 0, 1.0f / 7, 33, "kParamLDelayBaseNote"},
    {kConvPlaceholder, 6, 0x80, 0, 0, 0, 0.0f, 255, "(reserved 6.7)"},
    {kConvByte, 6, 0x78, 3, 0, 0, 1.0f / 15, 36, "kParamRDelayTimes"},
    {kConvByte, 6, 0x07, 0, 0, 0, 1.0f / 7, 34, "kParamRDelayBaseNote"},
    {kConvByte, 7, 0xff, 0, 128, 100, 1.0f / 200, 43, "kParamInputLevelDMod"},
    {kConvByte, 8, 0xff, 0, 128, 100, 1.0f / 200, 5, "kParamCmnDryWetDModAmount"},
    {kConvPlaceholder, 9, 0x80, 0, 0, 0, 0.0f, 255, "(reserved 9.7)"},
    {kConvByte, 9, 0x7f, 0, 0, 0, 1.0f / 100, 1, "kParamCmnDryWet"},
    {kConvWord, 10, 0xff80, 7, 256, 250, 1.0f / 500, 37, "kParamLDelayTimeAdjust"},
    {kConvInverseByte, 11, 0x7f, 0, 0, 0, 1.0f / 100, 41, "kParamHighDamping"},
    {kConvWord, 12, 0xff80, 7, 256, 250, 1.0f / 500, 38, "kParamRDelayTimeAdjust"},
    {kConvByte, 13, 0x7f, 0, 0, 0, 1.0f / 100, 42, "kParamLowDamping"},
    {kConvByte, 14, 0x7c, 2, 0, 0, 1.0f / 28, 4, "kParamCmnDryWetDModSource"},
    {kConvWord, 14, 0x3e0, 5, 0, 0, 1.0f / 28, 24, "kParamCmnDMod2Source"},
    {kConvByte, 15, 0x1f, 0, 0, 0, 1.0f / 28, 16, "kParamCmnDMod0Source"},
};

}  // namespace

CFx050Dsp::CFx050Dsp(SFxWorkBuffer* buffer, uint32_t queueSets)
    : CFxStereoDelayDsp(buffer, queueSets, kTypeTag, kLayout, fxConvTable(kRows)) {
  setOwnDefaults();
}

// These values equal the defaults in kRanges, with the adjustment already held as a fraction.
void CFx050Dsp::setOwnDefaults() {
  m_bpm = 39.0f;
  m_note[0] = m_note[1] = 2;
  m_multiple[0] = m_multiple[1] = 3;
  m_adjust[0] = m_adjust[1] = 0.0f;
}

float CFx050Dsp::setOwnParam(int id, int offset, float v) {
  float stored = v;
  switch (id) {
    case 32:
      m_bpm = std::nearbyint(kRanges[0].value(v));  // whole BPM, as stored
      // The BPM is shared, so both taps are queued; the other settings touch one side only.
      queueTaps(offset);
      return v;
    case 33:
    case 34:
      m_note[id - 33] = valueToIndex(8, 2, v);
      // The note is snapped to one of eight indexes and handed back normalised, so index 5 becomes
      // 3/7. Notes and multiples then reach keepParam below with the snapped value; BPM and
      // adjustment return v unchanged before it.
      stored = float(m_note[id - 33] - 2) / 7.0f;
      queueTap(id - 33, offset);
      break;
    case 35:
    case 36:
      m_multiple[id - 35] = valueToIndex(16, 1, v);
      stored = float(m_multiple[id - 35] - 1) / 15.0f;
      queueTap(id - 35, offset);
      break;
    default:  // 37, 38
      // Percent becomes a fraction, 2.5 to 0.025. The clamp bounds what tapSamples adds to the
      // rate.
      m_adjust[id - 37] = clampFinite(kRanges[id - 32].value(v), -2.5f, 2.5f) / 100.0f;
      queueTap(id - 37, offset);
      return v;
  }
  keepParam(id, stored);
  return stored;
}

uint32_t CFx050Dsp::tapSamples(int k) const {
  const float fs = common().sampleRate;
  const float bpm = m_bpm < 40.0f ? common().tempo : m_bpm;
  // The adjustment is applied by scaling the sample rate: at 32000 Hz, +2.5 % passes 32800, which
  // lengthens the tap by the same proportion.
  return fxNoteSamples(m_note[k], bpm, float(m_multiple[k]), fs + m_adjust[k] * fs, kMask);
}

}  // namespace audio
