#include "audio/fx/CFx008Dsp.h"

#include <cmath>

#include "audio/fx/FxParamRange.h"
#include "audio/fx/FxWriteSet.h"

namespace audio {
namespace {

const SFxParamRange kBandType{0.0f, 11.0f, 0.0f};
const SFxParamRange kTrim{-24.0f, 0.0f, 0.0f};
const SFxParamRange kBandGain{-18.0f, 18.0f, 0.0f};

const float kCentres[CFx008Dsp::kLayouts][CFx008Dsp::kBands] = {
    {80, 220, 500, 1000, 2500, 6300, 16000},     {120, 320, 630, 1200, 3200, 8000, 18000},
    {63, 180, 550, 1200, 3200, 7500, 18000},     {80, 120, 420, 1500, 3000, 6500, 10000},
    {160, 320, 750, 1500, 3000, 6000, 12000},    {120, 250, 500, 1000, 2000, 4000, 8000},
    {80, 120, 160, 250, 320, 500, 630},          {63, 120, 250, 500, 1000, 2000, 4000},
    {800, 1000, 1200, 1600, 2500, 3200, 4000},   {320, 500, 800, 1200, 2000, 3200, 5000},
    {5000, 6300, 8000, 10000, 12500, 16000, 18000}, {1000, 2000, 4000, 6300, 8000, 12500, 16000},
};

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

CFx008Dsp::SState Template() {
  CFx008Dsp::SState s{};
  s.bands[0].b0 = 1.0f;
  return s;
}

}  // namespace

float CFx008Dsp::layoutCentre(int layout, int band) {
  return kCentres[layout < 0 ? 0 : (layout >= kLayouts ? kLayouts - 1 : layout)][band % kBands];
}

CFx008Dsp::CFx008Dsp(SFxWorkBuffer* buffer, uint32_t queueSets)
    : CFxDsp(buffer, queueSets), m_state(fxClassState<SState>(workBuffer())) {
  takeDefaults();
}

void CFx008Dsp::takeDefaults() {
  m_params[0] = kBandType.normalisedDefault();
  m_params[1] = kTrim.normalisedDefault();
  for (int b = 0; b < kBands; ++b) {
    m_params[2 + b] = kBandGain.normalisedDefault();
    m_bands[b] = SFxEqBand{kEqPeaking, kLowShelf, layoutCentre(0, b), 1.0f, 0.0f};
  }
  m_layout = 0;
}

void CFx008Dsp::process(const float* const* inputs, const SFxStereoOut* outputs, int frames,
                        int index) {
  const float* in = inputs[index];
  const SFxStereoOut out = outputs[index];
  const SFxCommonArea& a = common();
  SState& s = *m_state;
  for (int i = 0; i < frames; ++i) {
    beginFrame(uint32_t(i));
    const float xin = laneInput(in[i]);
    const float x = clampFinite(xin, -1.0f, 1.0f);
    const float w = a.lanes[kLaneDryWet];
    out.left[i] = finishFrame(xin, w * s.channel[0].tick(s.bands, s.trim, x));
    out.right[i] = finishFrame(xin, w * s.channel[1].tick(s.bands, s.trim, x));
  }
}

void CFx008Dsp::writeBand(int band, int offset) {
  CFxWriteSet set(*this);
  set.addStruct(&m_state->bands[band], fxEqBandCoeffs(m_bands[band], common().sampleRate));
  set.queue(offset);
}

float CFx008Dsp::setParam(int id, int offset, float v) {
  if (id < kParamClassFirst) return CFxDsp::setParam(id, offset, v);
  if (id > kParamLast || std::isnan(v)) return v;
  m_params[id - kParamClassFirst] = v;
  if (id == kParamBandType) {
    const int32_t layout = saturatingTrunc(kBandType.map(v));
    m_layout = layout < 0 ? 0 : (layout >= kLayouts ? kLayouts - 1 : layout);
    // All seven bands as one set: no block runs half the old layout.
    CFxWriteSet set(*this);
    for (int b = 0; b < kBands; ++b) {
      m_bands[b].cutoff = layoutCentre(m_layout, b);
      set.addStruct(&m_state->bands[b], fxEqBandCoeffs(m_bands[b], common().sampleRate));
    }
    set.queue(offset);
  } else if (id == kParamTrim) {
    queueFloatChange(offset, &m_state->trim, std::pow(10.0f, kTrim.map(v) / 20.0f));
  } else {
    const int band = id - kParamBand1Gain;
    m_bands[band].gainDb = kBandGain.map(v);
    writeBand(band, offset);
  }
  return v;
}

float CFx008Dsp::getParam(int id) const {
  if (id < kParamClassFirst) return CFxDsp::getParam(id);
  return id <= kParamLast ? m_params[id - kParamClassFirst] : 0.0f;
}

float CFx008Dsp::getDefaultParam(int id) const {
  if (id < kParamClassFirst) return CFxDsp::getDefaultParam(id);
  if (id == kParamBandType) return kBandType.normalisedDefault();
  if (id == kParamTrim) return kTrim.normalisedDefault();
  return id <= kParamLast ? kBandGain.normalisedDefault() : 0.0f;
}

void CFx008Dsp::setSampleRate(float fs) {
  CFxDsp::setSampleRate(fs);
  for (int b = 0; b < kBands; ++b) writeBand(b, 0);
}

void CFx008Dsp::reset() {
  CFxDsp::reset();
  for (TFxEqChannel<kBands>& ch : m_state->channel) ch = TFxEqChannel<kBands>{};
}

void CFx008Dsp::applyModulationNow() {
  CFxDsp::applyModulationNow();
  m_state = restartFxClassState(workBuffer(), Template());
  reset();
}

void CFx008Dsp::attachWorkBuffer(SFxWorkBuffer* buffer) {
  CFxDsp::attachWorkBuffer(buffer);
  m_state = fxClassState<SState>(workBuffer());
  takeDefaults();
}

SFxConvTable CFx008Dsp::conversionTable() const {
  return SFxConvTable{kRows, int(sizeof kRows / sizeof kRows[0])};
}

}  // namespace audio
