/*
 * Runs a seven-band equaliser whose centre frequencies come from a table of layouts, leaving only
 * the gains and the trim to be set by hand. A layout change replaces the seven cutoffs and queues
 * their coefficients together; a gain change touches one section. Gains stay in m_bands across
 * layout changes, so a curve moves to the new centres with its shape kept.
 */
#include "audio/fx/CFx008Dsp.h"

#include <cmath>

#include "audio/fx/FxParamRange.h"
#include "audio/fx/FxWriteSet.h"

namespace audio {
namespace {

constexpr SFxParamRange kBandType{0.0f, 11.0f, 0.0f};
constexpr SFxParamRange kTrim{-24.0f, 0.0f, 0.0f};
constexpr SFxParamRange kBandGain{-18.0f, 18.0f, 0.0f};
constexpr SFxParamRange kRanges[] = {kBandType, kTrim,     kBandGain, kBandGain, kBandGain,
                                     kBandGain, kBandGain, kBandGain, kBandGain};
// setParam finds a row by id, so a parameter added without its range must fail to build.
static_assert(sizeof kRanges / sizeof kRanges[0] == CFx008Dsp::kParamLast - kParamClassFirst + 1,
              "a range row a parameter");

const float kCentres[CFx008Dsp::kLayouts][CFx008Dsp::kBands] = {
    {80, 220, 500, 1000, 2500, 6300, 16000},     {120, 320, 630, 1200, 3200, 8000, 18000},
    {63, 180, 550, 1200, 3200, 7500, 18000},     {80, 120, 420, 1500, 3000, 6500, 10000},
    {160, 320, 750, 1500, 3000, 6000, 12000},    {120, 250, 500, 1000, 2000, 4000, 8000},
    {80, 120, 160, 250, 320, 500, 630},          {63, 120, 250, 500, 1000, 2000, 4000},
    {800, 1000, 1200, 1600, 2500, 3200, 4000},   {320, 500, 800, 1200, 2000, 3200, 5000},
    {5000, 6300, 8000, 10000, 12500, 16000, 18000}, {1000, 2000, 4000, 6300, 8000, 12500, 16000},
};

// Band n has id 33 + n, so band 1 is 34 and band 7 is 40, matching kParamBand1Gain and kParamLast.
#define GEQ_BAND(n, byte) \
  {kConvByte, byte, 0xFF, 0, 128, 36, 1.0f / 72.0f, uint8_t(33 + n), "Band" #n "Gain"}
const SFxConvRow kRows[] = {
    {kConvByte, 0, 0xFF, 0, 0, 0, 1.0f / 11.0f, 32, "BandType"},
    {kConvByte, 1, 0xFF, 0, 0, 0, 1.0f / 100.0f, 33, "Trim"},
    GEQ_BAND(1, 2), GEQ_BAND(2, 3), GEQ_BAND(3, 4), GEQ_BAND(4, 5),
    GEQ_BAND(5, 6), GEQ_BAND(6, 7), GEQ_BAND(7, 8),
    {kConvByte, 9, 0xFF, 0, 0, 0, 1.0f / 100.0f, 1, "kParamCmnDryWet"},
    {kConvByte, 10, 0xFF, 0, 0, 0, 1.0f / 28.0f, 4, "kParamCmnDryWetDModSource"},
    {kConvByte, 11, 0xFF, 0, 128, 100, 1.0f / 200.0f, 5, "kParamCmnDryWetDModAmount"},
};
#undef GEQ_BAND

}  // namespace

// A layout out of range takes the nearest row, and a band past the last wraps round to the first.
float CFx008Dsp::layoutCentre(int layout, int band) {
  return kCentres[layout < 0 ? 0 : (layout >= kLayouts ? kLayouts - 1 : layout)][band % kBands];
}

CFx008Dsp::CFx008Dsp(SFxWorkBuffer* buffer, uint32_t queueSets)
    : TFxEqDsp(buffer, queueSets, kParamLast - kParamClassFirst + 1, kRanges, fxConvTable(kRows)) {
  takeDefaults();
}

void CFx008Dsp::takeDefaults() {
  takeParamDefaults();
  // The shelf side is only a filler here, as this class sets no kind but peaking.
  for (int b = 0; b < kBands; ++b) {
    m_bands[b] = SFxEqBand{kEqPeaking, kLowShelf, layoutCentre(0, b), 1.0f, 0.0f};
  }
  m_layout = 0;
}

float CFx008Dsp::setParam(int id, int offset, float v) {
  if (id < kParamClassFirst) return CFxDsp::setParam(id, offset, v);
  if (!storeParam(id, v)) return v;
  if (id == kParamBandType) {
    // Truncates, so 0.5 gives 5.5 and picks layout 5, and the last layout needs the very top of
    // the range. The clamp keeps the index inside kCentres.
    const int32_t layout = saturatingTrunc(kBandType.map(v));
    m_layout = layout < 0 ? 0 : (layout >= kLayouts ? kLayouts - 1 : layout);
    // All seven bands as one set: no block runs half the old layout.
    CFxWriteSet set(*this);
    for (int b = 0; b < kBands; ++b) {
      m_bands[b].cutoff = layoutCentre(m_layout, b);
      set.addStruct(&m_state->bands[b], fxEqBandCoeffs(bandDesign(b), common().sampleRate));
    }
    set.queue(offset);
  } else if (id == kParamTrim) {
    writeTrim(kTrim.map(v), offset);
  } else {
    // Only the gain ids are left here: 34 gives band 0 and 40 gives band 6.
    const int band = id - kParamBand1Gain;
    m_bands[band].gainDb = kBandGain.map(v);
    writeBand(band, offset);
  }
  return v;
}

}  // namespace audio
