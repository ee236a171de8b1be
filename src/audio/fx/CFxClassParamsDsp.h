#pragma once
// Base of the classes whose own parameters are a run of normalised values with a range row
// each: it keeps the values, answers getParam, getDefaultParam and the conversion table for
// them, and stores a class ID's set for the class to act on.
#include <cstdint>

#include "audio/fx/CFxDsp.h"
#include "audio/fx/FxParamRange.h"

namespace audio {

class CFxClassParamsDsp : public CFxDsp {
 public:
  static constexpr int kMaxClassParams = 32;  // IDs 32..63

  float getParam(int id) const override;
  float getDefaultParam(int id) const override;
  SFxConvTable conversionTable() const override { return m_table; }

 protected:
  // Values first..first + count - 1 start at their rows' defaults; table is the class's
  // packed settings' conversion table.
  CFxClassParamsDsp(SFxWorkBuffer* buffer, uint32_t queueSets, int first, int count,
                    const SFxParamRange* ranges, SFxConvTable table);

  bool ownParam(int id) const { return id >= m_first && id < m_first + m_count; }
  // Keeps v for an own ID; false, keeping nothing, for another ID or a NaN.
  bool storeParam(int id, float v);
  // Keeps what a set of an own ID came to (a switch's 1 or 0, a whole step).
  void keepParam(int id, float v) { m_normalised[id - m_first] = v; }
  // Every value back to its row's default.
  void takeParamDefaults();
  const SFxParamRange& range(int id) const { return m_ranges[id - m_first]; }
  float value(int id) const { return range(id).value(m_normalised[id - m_first]); }
  const float& normalised(int id) const { return m_normalised[id - m_first]; }

  float m_normalised[kMaxClassParams];

 private:
  const SFxParamRange* m_ranges;
  int m_first, m_count;
  SFxConvTable m_table;
};

}  // namespace audio
