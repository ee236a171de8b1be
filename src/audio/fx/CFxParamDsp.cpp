/*
 * Turns parameter, tempo and sample rate changes into queued changes of a class's state. Common
 * IDs go to the base and then to the class's hook; class IDs are stored first, then go to the LFO
 * rate law or to setClassParam. A new rate, restart or buffer ends with everything derived again
 * from the stored values.
 */
#include "audio/fx/CFxParamDsp.h"

#include "audio/fx/FxLfo.h"

namespace audio {

CFxParamDsp::CFxParamDsp(SFxWorkBuffer* buffer, uint32_t queueSets, int first, int count,
                         const SFxParamRange* ranges, float dryWetDefault,
                         SFxConvTable table)
    : CFxClassParamsDsp(buffer, queueSets, first, count, ranges, table),
      m_dryWetDefault(dryWetDefault) {}

float CFxParamDsp::setParam(int id, int offset, float v) {
  const bool rateLaw = m_rateFreqId >= 0;
  if (id < kParamClassFirst) {
    const float r = CFxDsp::setParam(id, offset, v);
    // The base has taken the DMod value by now, so the increment follows the new one.
    if (rateLaw && id >= kParamCmnDMod0Source && id <= kParamCmnDMod0Value) writeRate(offset);
    commonParamChanged(id, offset);
    return r;
  }
  if (!storeParam(id, v)) return v;
  // With the law's first ID at 40, IDs 40 to 44 end here and do not reach setClassParam.
  if (rateLaw && id >= m_rateFreqId && id < m_rateFreqId + 5) {
    writeRate(offset);
    return fxLfoRateParamResult(id - m_rateFreqId, v);
  }
  return setClassParam(id, offset, v);
}

float CFxParamDsp::getDefaultParam(int id) const {
  if (id == kParamCmnDryWet) return m_dryWetDefault;
  return CFxClassParamsDsp::getDefaultParam(id);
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
  return fxLfoRateHz(fxLfoRateFromParams(&normalised(freqId)), common());
}

void CFxParamDsp::writeRate(int offset) {
  // setTempo comes here for classes without the law too, whose rateIncrement may be null.
  if (m_rateFreqId < 0) return;
  queueWordChange(offset, rateIncrement(),
                  fxLfoIncrement(rateLawHz(m_rateFreqId), common().sampleRate));
}

void CFxParamDsp::setTempo(int offset, float bpm) {
  CFxDsp::setTempo(offset, bpm);
  writeRate(offset);
}

}  // namespace audio
