#pragma once
// Base of the classes whose own parameters are a run of normalised values with a range row
// each: it keeps the values, answers getParam and getDefaultParam for them, and rebuilds
// the class's state record on a new sample rate, restart or work buffer through the class's
// restartState (the record from its template) and deriveAll (every change queued anew).
#include <cstdint>

#include "audio/fx/CFxDsp.h"
#include "audio/fx/FxParamRange.h"

namespace audio {

class CFxParamDsp : public CFxDsp {
 public:
  static constexpr int kMaxClassParams = 32;  // IDs 32..63

  float getParam(int id) const override;
  float getDefaultParam(int id) const override;
  void setSampleRate(float fs) override;
  void applyModulationNow() override;
  void attachWorkBuffer(SFxWorkBuffer* buffer) override;

 protected:
  // Values first..first + count - 1 start at their rows' defaults; dryWetDefault is the
  // class's normalised CmnDryWet default. The class calls restartState and deriveAll itself.
  CFxParamDsp(SFxWorkBuffer* buffer, uint32_t queueSets, int first, int count,
              const SFxParamRange* ranges, float dryWetDefault);

  virtual void restartState() = 0;
  virtual void deriveAll() = 0;

  bool ownParam(int id) const { return id >= m_first && id < m_first + m_count; }
  float value(int id) const { return m_ranges[id - m_first].value(m_normalised[id - m_first]); }
  float normalised(int id) const { return m_normalised[id - m_first]; }
  // The LFO rate law's five values from its LFOFreq on: the rate and the LFO's increment.
  float rateLawHz(int freqId) const;
  uint32_t rateLawIncrement(int freqId) const;

  float m_normalised[kMaxClassParams];

 private:
  const SFxParamRange* m_ranges;
  int m_first, m_count;
  float m_dryWetDefault;
};

}  // namespace audio
