#include "audio/fx/CFxChainDsp.h"

#include <cmath>

#include "audio/fx/FxDryWetLaw.h"

namespace audio {

CFxChainDsp::CFxChainDsp(SFxWorkBuffer* buffer, uint32_t queueSets, const SFxParamRange* ranges,
                         int count, SFxConvTable table)
    : CFxDsp(buffer, queueSets),
      m_ranges(ranges),
      m_count(count < kChainMaxParams ? count : kChainMaxParams),
      m_table(table) {
  for (int i = 0; i < m_count; ++i) m_params[i] = m_ranges[i].normalisedDefault();
  takeDryWetDefault();
}

void CFxChainDsp::takeDryWetDefault() {
  area().dryWet = 1.0f;  // fully wet until a program says otherwise
  applyModulation(0);
}

float CFxChainDsp::setParam(int id, int offset, float v) {
  if (id < kParamClassFirst) {
    const float r = CFxDsp::setParam(id, offset, v);
    commonParamChanged(id, offset);
    return r;
  }
  if (id >= kParamClassFirst + m_count || std::isnan(v)) return v;
  m_params[id - kParamClassFirst] = v;
  return setClassParam(id, offset, v);
}

float CFxChainDsp::getParam(int id) const {
  if (id < kParamClassFirst) return CFxDsp::getParam(id);
  return id < kParamClassFirst + m_count ? m_params[id - kParamClassFirst] : 0.0f;
}

float CFxChainDsp::getDefaultParam(int id) const {
  if (id == kParamCmnDryWet) return 1.0f;
  if (id < kParamClassFirst) return CFxDsp::getDefaultParam(id);
  return id < kParamClassFirst + m_count ? m_ranges[id - kParamClassFirst].normalisedDefault()
                                         : 0.0f;
}

void CFxChainDsp::applyModulation(int offset) {
  fxWriteDryWet(*this, EFxDryWetLaw::kUnipolar, kChainDryLane, offset);
}

void CFxChainDsp::setSampleRate(float fs) {
  CFxDsp::setSampleRate(fs);
  applyModulation(0);  // the dry gain's lane input follows the new coefficient
  deriveAll(0);
}

void CFxChainDsp::applyModulationNow() {
  CFxDsp::applyModulationNow();
  restartState();
  deriveAll(0);
  reset();
}

void CFxChainDsp::attachWorkBuffer(SFxWorkBuffer* buffer) {
  CFxDsp::attachWorkBuffer(buffer);
  takeDryWetDefault();
  restartState();
  deriveAll(0);
}

}  // namespace audio
