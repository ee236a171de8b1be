#pragma once
// Base of the classes whose state follows from their own parameter values alone: it takes a
// set (a common ID, then the class's commonParamChanged; a class ID stored, then
// setClassParam), answers the class's CmnDryWet default, and rebuilds the class's state
// record on a new sample rate, restart or work buffer through the class's restartState (the
// record from its template) and deriveAll (every change queued anew). A class with the LFO rate law leaves its five values and the tempo to it.
#include <cstdint>

#include "audio/fx/CFxClassParamsDsp.h"

namespace audio {

class CFxParamDsp : public CFxClassParamsDsp {
 public:
  float setParam(int id, int offset, float v) override;
  float getDefaultParam(int id) const override;
  void setSampleRate(float fs) override;
  void applyModulationNow() override;
  void attachWorkBuffer(SFxWorkBuffer* buffer) override;
  void setTempo(int offset, float bpm) override;

 protected:
  // Values first..first + count - 1 start at their rows' defaults; dryWetDefault is the
  // class's normalised CmnDryWet default, table its packed settings' conversion table. The
  // class calls restartState and deriveAll itself.
  CFxParamDsp(SFxWorkBuffer* buffer, uint32_t queueSets, int first, int count,
              const SFxParamRange* ranges, float dryWetDefault, SFxConvTable table);

  virtual void restartState() = 0;
  virtual void deriveAll() = 0;
  // A class ID with its stored normalised value v: queue what follows; the result is what
  // setParam returns (switches give 1 or 0).
  virtual float setClassParam(int id, int offset, float v) = 0;
  // A common ID after the base has taken it (DMod slots move depths, levels, rates).
  virtual void commonParamChanged(int id, int offset) { (void)id; (void)offset; }

  // The LFO rate law's five values from freqId (LFOFreq) on, DMod slot 0 and the tempo
  // drive the increment word rateIncrement names.
  void useRateLaw(int freqId) { m_rateFreqId = freqId; }
  virtual uint32_t* rateIncrement() { return nullptr; }
  float rateLawHz(int freqId) const;
  void writeRate(int offset);

 private:
  float m_dryWetDefault;
  int m_rateFreqId = -1;  // none
};

}  // namespace audio
