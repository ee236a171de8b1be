/*
 * Turns normalised parameters into the settings of a four-section equaliser and queues the
 * sections they touch. setParam stores the value, maps it through the range table, updates one
 * entry of m_bands and calls writeBand; bandDesign gives the settings a section is designed from.
 * The modulation of DMod slot 0 is added only there, so a change of that slot goes to the base
 * class first and the second section is rewritten after it.
 */
#include "audio/fx/CFx007Dsp.h"

#include <cmath>

#include "audio/fx/FxParamRange.h"
#include "audio/fx/FxWriteSet.h"

namespace audio {
namespace {

// Minimum, maximum and default, one row an id from 32 up: trim, two type switches, then cutoff, Q
// and gain for four bands. The defaults must agree with what takeDefaults puts into m_bands.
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

}  // namespace

CFx007Dsp::CFx007Dsp(SFxWorkBuffer* buffer, uint32_t queueSets)
    : TFxEqDsp(buffer, queueSets, kParamLast - kParamClassFirst + 1, kRanges, fxConvTable(kRows)) {
  // Taken here because a virtual call made while the base class is being constructed would not
  // reach this override.
  takeDefaults();
}

void CFx007Dsp::takeDefaults() {
  takeParamDefaults();
  const float cutoffs[kBands] = {80.0f, 1000.0f, 6300.0f, 16000.0f};
  for (int b = 0; b < kBands; ++b)
    m_bands[b] = SFxEqBand{kEqPeaking, b == 0 ? kLowShelf : kHighShelf, cutoffs[b], 1.0f, 0.0f};
}

float CFx007Dsp::band2Db() const {
  const SFxCommonArea& a = common();
  // The amount 0..1 maps to -18..18 dB and is scaled by the slot's effective value. Amount 0.75 is
  // 9 dB, at an effective 0.5 it adds 4.5 dB, and a band set to 15 dB then stops at 18 instead of
  // 19.5.
  const float amount = lerpParam(a.dmodAmount[0], -kMaxBandDb, kMaxBandDb);
  return clampFinite(m_bands[1].gainDb + amount * a.dmodEffective[0], -kMaxBandDb, kMaxBandDb);
}

SFxEqBand CFx007Dsp::bandDesign(int band) const {
  // Works on a copy: were the modulated gain stored in m_bands, the next change of the slot would
  // add to it again.
  SFxEqBand b = m_bands[band];
  if (band == 1) b.gainDb = band2Db();
  return b;
}

float CFx007Dsp::setParam(int id, int offset, float v) {
  if (id < kParamClassFirst) {
    const float r = CFxDsp::setParam(id, offset, v);
    if (id >= kParamCmnDMod0Source && id <= kParamCmnDMod0Value) writeBand(1, offset);
    return r;
  }
  if (!storeParam(id, v)) return v;
  const float value = range(id).map(v);
  if (id == kParamTrim) {
    writeTrim(value, offset);
    return v;
  }
  if (id == kParamBand1Type || id == kParamBand4Type) {
    const int band = id == kParamBand1Type ? 0 : 3;
    m_bands[band].kind = valueToIndex(2, 0, v) == 1 ? kEqShelf : kEqPeaking;
    writeBand(band, offset);
    return v;
  }
  // The band ids run in threes from kParamBand1Cutoff, 35. Id 41 is 6 past it, so band index 2 and
  // remainder 0, the third band's cutoff. A new id inside this run would shift the bands after it.
  const int band = (id - kParamBand1Cutoff) / 3;
  switch ((id - kParamBand1Cutoff) % 3) {
    case 0: m_bands[band].cutoff = value; break;
    case 1: m_bands[band].q = value; break;
    default: m_bands[band].gainDb = value; break;
  }
  writeBand(band, offset);
  return v;
}

float CFx007Dsp::getDefaultParam(int id) const {
  if (id == kParamCmnDMod0Source) return 6.0f / 27.0f;  // DMod source 6 moves band 2
  return TFxEqDsp::getDefaultParam(id);
}

}  // namespace audio
