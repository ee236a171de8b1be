#include "audio/fx/CFxParamDsp.h"

#include <cmath>

#include "audio/fx/FxLfo.h"

namespace audio {

CFxParamDsp::CFxParamDsp(SFxWorkBuffer* buffer, uint32_t queueSets, int first, int count,
                         const SFxParamRange* ranges, float dryWetDefault,
                         SFxConvTable table)
    : CFxDsp(buffer, queueSets),
      m_normalised{},
      m_ranges(ranges),
      m_first(first),
      m_count(count),
      m_dryWetDefault(dryWetDefault),
      m_table(table) {
  for (int i = 0; i < count; ++i) m_normalised[i] = ranges[i].normalisedDefault();
}

float CFxParamDsp::setParam(int id, int offset, float v) {
  const bool rateLaw = m_rateFreqId >= 0;
  if (id < kParamClassFirst) {
    const float r = CFxDsp::setParam(id, offset, v);
    if (rateLaw && id >= kParamCmnDMod0Source && id <= kParamCmnDMod0Value) writeRate(offset);
    commonParamChanged(id, offset);
    return r;
  }
  if (!ownParam(id) || std::isnan(v)) return v;
  m_normalised[id - m_first] = v;
  if (rateLaw && id >= m_rateFreqId && id < m_rateFreqId + 5) {
    writeRate(offset);
    return fxLfoRateParamResult(id - m_rateFreqId, v);
  }
  return setClassParam(id, offset, v);
}

float CFxParamDsp::getParam(int id) const {
  if (id < kParamClassFirst) return CFxDsp::getParam(id);
  return ownParam(id) ? m_normalised[id - m_first] : 0.0f;
}

float CFxParamDsp::getDefaultParam(int id) const {
  if (id == kParamCmnDryWet) return m_dryWetDefault;
  if (id < kParamClassFirst) return CFxDsp::getDefaultParam(id);
  return ownParam(id) ? m_ranges[id - m_first].normalisedDefault() : 0.0f;
}

void CFxParamDsp::setSampleRate(float fs) {
  CFxDsp::setSampleRate(fs);
  deriveAll();
}

// The record and its running state (lines, histories) from the template, then the lanes.
void CFxParamDsp::applyModulationNow() {
  CFxDsp::applyModulationNow();
  restartState();
  deriveAll();
  CFxDsp::reset();
}

void CFxParamDsp::attachWorkBuffer(SFxWorkBuffer* buffer) {
  CFxDsp::attachWorkBuffer(buffer);
  restartState();
  deriveAll();
}

float CFxParamDsp::rateLawHz(int freqId) const {
  return fxLfoRateHz(fxLfoRateFromParams(&m_normalised[freqId - m_first]), common());
}

void CFxParamDsp::writeRate(int offset) {
  if (m_rateFreqId < 0) return;
  queueWordChange(offset, rateIncrement(),
                  fxLfoIncrement(rateLawHz(m_rateFreqId), common().sampleRate));
}

void CFxParamDsp::setTempo(int offset, float bpm) {
  CFxDsp::setTempo(offset, bpm);
  writeRate(offset);
}

}  // namespace audio
