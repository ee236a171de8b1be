/*
 * Keeps a class's normalised values in an array at slot id - first and passes reads of IDs below
 * the class range to CFxDsp. Storing a value has no effect on the sound by itself; the derived
 * class acts on it after storeParam returns true.
 */
#include "audio/fx/CFxClassParamsDsp.h"

#include <cmath>

namespace audio {

CFxClassParamsDsp::CFxClassParamsDsp(SFxWorkBuffer* buffer, uint32_t queueSets, int first,
                                     int count, const SFxParamRange* ranges, SFxConvTable table)
    : CFxDsp(buffer, queueSets),
      m_normalised{},
      m_ranges(ranges),
      m_first(first),
      m_count(count),
      m_table(table) {
  takeParamDefaults();
}

bool CFxClassParamsDsp::storeParam(int id, float v) {
  if (!ownParam(id) || std::isnan(v)) return false;
  m_normalised[id - m_first] = v;
  return true;
}

void CFxClassParamsDsp::takeParamDefaults() {
  // The count has to stay within kMaxClassParams, the size of the array.
  for (int i = 0; i < m_count; ++i) m_normalised[i] = m_ranges[i].normalisedDefault();
}

float CFxClassParamsDsp::getParam(int id) const {
  if (id < kParamClassFirst) return CFxDsp::getParam(id);
  return ownParam(id) ? m_normalised[id - m_first] : 0.0f;
}

float CFxClassParamsDsp::getDefaultParam(int id) const {
  if (id < kParamClassFirst) return CFxDsp::getDefaultParam(id);
  return ownParam(id) ? m_ranges[id - m_first].normalisedDefault() : 0.0f;
}

}  // namespace audio
