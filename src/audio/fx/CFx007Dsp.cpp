#include "audio/fx/CFx007Dsp.h"

#include <cmath>

#include "audio/fx/FxParamRange.h"
#include "audio/fx/FxWriteSet.h"

namespace audio {
namespace {

const SFxParamRange kRanges[] = {
    {-24.0f, 0.0f, 0.0f},       {0.0f, 1.0f, 0.0f},     {0.0f, 1.0f, 0.0f},
    {20.0f, 1000.0f, 80.0f},    {0.5f, 10.0f, 1.0f},    {-18.0f, 18.0f, 0.0f},
    {50.0f, 10000.0f, 1000.0f}, {0.5f, 10.0f, 1.0f},    {-18.0f, 18.0f, 0.0f},
    {300.0f, 10000.0f, 6300.0f}, {0.5f, 10.0f, 1.0f},   {-18.0f, 18.0f, 0.0f},
    {500.0f, 20000.0f, 16000.0f}, {0.5f, 10.0f, 1.0f},  {-18.0f, 18.0f, 0.0f},
};

constexpr float kMaxBandDb = 18.0f;

const SFxConvRow kRows[] = {
    {kConvByte, 0, 0xFE, 1, 64, 36, 1.0f / 72.0f, 37, "Band1Gain"},
    {kConvWord, 0, 0x01FC, 2, 0, 0, 1.0f / 95.0f, 36, "Band1Q"},
    {kConvWord, 1, 0x03F0, 4, 32, 18, 1.0f / 36.0f, 17, "kParamCmnDMod0Amount"},
    {kConvWord, 2, 0x0F80, 7, 0, 0, 1.0f / 28.0f, 16, "kParamCmnDMod0Source"},
    {kConvByte, 3, 0x7F, 0, 0, 0, 1.0f / 100.0f, 32, "Trim"},
    {kConvByte, 4, 0xF8, 3, 0, 0, 1.0f / 28.0f, 4, "kParamCmnDryWetDModSource"},
    {kConvWord, 4, 0x07F0, 4, 0, 0, 1.0f / 97.0f, 41, "Band3Cutoff"},
    {kConvWord, 5, 0x0FE0, 5, 64, 36, 1.0f / 72.0f, 40, "Band2Gain"},
    {kConvWord, 6, 0x1FC0, 6, 0, 0, 1.0f / 95.0f, 39, "Band2Q"},
    {kConvByte, 7, 0x3F, 0, 0, 0, 1.0f / 49.0f, 35, "Band1Cutoff"},
    {kConvByte, 8, 0xFF, 0, 0, 0, 1.0f / 199.0f, 38, "Band2Cutoff"},
    {kConvByte, 9, 0xFE, 1, 0, 0, 1.0f / 95.0f, 42, "Band3Q"},
    {kConvFlag, 9, 0x01, 0, 0, 0, 1.0f, 33, "Band1Type"},
    {kConvByte, 10, 0xFE, 1, 64, 36, 1.0f / 72.0f, 43, "Band3Gain"},
    {kConvFlag, 10, 0x01, 0, 0, 0, 1.0f, 34, "Band4Type"},
    {kConvByte, 11, 0xFF, 0, 0, 0, 1.0f / 195.0f, 44, "Band4Cutoff"},
    {kConvByte, 12, 0xFF, 0, 0, 0, 1.0f / 95.0f, 45, "Band4Q"},
    {kConvByte, 13, 0xFF, 0, 128, 36, 1.0f / 72.0f, 46, "Band4Gain"},
    {kConvByte, 14, 0xFF, 0, 0, 0, 1.0f / 100.0f, 1, "kParamCmnDryWet"},
    {kConvByte, 15, 0xFF, 0, 128, 100, 1.0f / 200.0f, 5, "kParamCmnDryWetDModAmount"},
};

CFx007Dsp::SState Template() {
  CFx007Dsp::SState s{};
  s.bands[0].b0 = 1.0f;
  return s;
}

}  // namespace

CFx007Dsp::CFx007Dsp(SFxWorkBuffer* buffer, uint32_t queueSets)
    : CFxDsp(buffer, queueSets), m_state(fxClassState<SState>(workBuffer())) {
  takeDefaults();
}

void CFx007Dsp::takeDefaults() {
  for (int i = 0; i <= kParamLast - kParamClassFirst; ++i)
    m_params[i] = kRanges[i].normalisedDefault();
  const float cutoffs[kBands] = {80.0f, 1000.0f, 6300.0f, 16000.0f};
  for (int b = 0; b < kBands; ++b)
    m_bands[b] = SFxEqBand{kEqPeaking, b == 0 ? kLowShelf : kHighShelf, cutoffs[b], 1.0f, 0.0f};
}

void CFx007Dsp::process(const float* const* inputs, const SFxStereoOut* outputs, int frames,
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

float CFx007Dsp::band2Db() const {
  const SFxCommonArea& a = common();
  const float amount = lerpParam(a.dmodAmount[0], -kMaxBandDb, kMaxBandDb);
  return clampFinite(m_bands[1].gainDb + amount * a.dmodEffective[0], -kMaxBandDb, kMaxBandDb);
}

void CFx007Dsp::writeBand(int band, int offset) {
  SFxEqBand b = m_bands[band];
  if (band == 1) b.gainDb = band2Db();
  CFxWriteSet set(*this);
  set.addStruct(&m_state->bands[band], fxEqBandCoeffs(b, common().sampleRate));
  set.queue(offset);
}

float CFx007Dsp::setParam(int id, int offset, float v) {
  if (id < kParamClassFirst) {
    const float r = CFxDsp::setParam(id, offset, v);
    if (id >= kParamCmnDMod0Source && id <= kParamCmnDMod0Value) writeBand(1, offset);
    return r;
  }
  if (id > kParamLast || std::isnan(v)) return v;
  m_params[id - kParamClassFirst] = v;
  const float value = kRanges[id - kParamClassFirst].map(v);
  if (id == kParamTrim) {
    queueFloatChange(offset, &m_state->trim, std::pow(10.0f, value / 20.0f));
    return v;
  }
  if (id == kParamBand1Type || id == kParamBand4Type) {
    const int band = id == kParamBand1Type ? 0 : 3;
    m_bands[band].kind = valueToIndex(2, 0, v) == 1 ? kEqShelf : kEqPeaking;
    writeBand(band, offset);
    return v;
  }
  const int band = (id - kParamBand1Cutoff) / 3;
  switch ((id - kParamBand1Cutoff) % 3) {
    case 0: m_bands[band].cutoff = value; break;
    case 1: m_bands[band].q = value; break;
    default: m_bands[band].gainDb = value; break;
  }
  writeBand(band, offset);
  return v;
}

float CFx007Dsp::getParam(int id) const {
  if (id < kParamClassFirst) return CFxDsp::getParam(id);
  return id <= kParamLast ? m_params[id - kParamClassFirst] : 0.0f;
}

float CFx007Dsp::getDefaultParam(int id) const {
  if (id == kParamCmnDMod0Source) return 6.0f / 27.0f;  // DMod source 6 moves band 2
  if (id < kParamClassFirst) return CFxDsp::getDefaultParam(id);
  return id <= kParamLast ? kRanges[id - kParamClassFirst].normalisedDefault() : 0.0f;
}

void CFx007Dsp::setSampleRate(float fs) {
  CFxDsp::setSampleRate(fs);
  for (int b = 0; b < kBands; ++b) writeBand(b, 0);
}

void CFx007Dsp::reset() {
  CFxDsp::reset();
  for (TFxEqChannel<kBands>& ch : m_state->channel) ch = TFxEqChannel<kBands>{};
}

void CFx007Dsp::applyModulationNow() {
  CFxDsp::applyModulationNow();
  m_state = restartFxClassState(workBuffer(), Template());
  reset();
}

void CFx007Dsp::attachWorkBuffer(SFxWorkBuffer* buffer) {
  CFxDsp::attachWorkBuffer(buffer);
  m_state = fxClassState<SState>(workBuffer());
  takeDefaults();
}

SFxConvTable CFx007Dsp::conversionTable() const {
  return SFxConvTable{kRows, int(sizeof kRows / sizeof kRows[0])};
}

}  // namespace audio
