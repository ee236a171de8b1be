#pragma once
// Effect number 6, overdrive and hi-gain: wah, hard and soft clip, amp EQ, direct mix and the
// speaker simulation, mono in, the same signal on both returns. DMod slot 0 switches the wah
// (momentary or latching), slot 1 moves its pedal, slot 2 the level. With the speaker
// simulation on the return carries the speaker cascade's output, off the amp EQ's.
#include "audio/fx/CFxClassParamsDsp.h"
#include "audio/fx/FxOverdriveCore.h"

namespace audio {

class CFx006Dsp : public CFxClassParamsDsp {
 public:
  enum : int {
    kParamWahOn = 32,
    kParamWahMomentary,
    kParamWahSweepRange,
    kParamHiGainOn,
    kParamDrive,
    kParamPreLowCut,
    kParamOutputLevel,
    kParamEQLowCutoff,
    kParamEQLowGain,
    kParamEQMid1Cutoff,
    kParamEQMid1Q,
    kParamEQMid1Gain,
    kParamEQMid2Cutoff,
    kParamEQMid2Q,
    kParamEQMid2Gain,
    kParamDirectMix,
    kParamSpeakerSimOn,
    kParamLast = kParamSpeakerSimOn,
  };
  struct SState {
    SFxOverdriveChannel channel;
  };

  CFx006Dsp(SFxWorkBuffer* buffer, uint32_t queueSets);
  void process(const float* const* inputs, const SFxStereoOut* outputs, int frames,
               int index) override;
  float setParam(int id, int offset, float v) override;
  float getDefaultParam(int id) const override;
  void setSampleRate(float fs) override;
  void reset() override;
  void applyModulationNow() override;
  void attachWorkBuffer(SFxWorkBuffer* buffer) override;
  float tailSeconds() const override { return 17.0f; }  // the input high-pass goes down to 0.234 Hz
  void advanceCounters(uint32_t frames) override { m_state->channel.wahCounter -= frames; }

  const SState& state() const { return *m_state; }
  float wahSwitchTarget() const { return m_wahTarget; }
  float pedalTarget() const { return m_pedalTarget; }

 private:
  void takeDefaults();
  void writeWahSwitch(int offset);
  void writePedal(int offset);
  void writeLevel(int offset);
  void writeDrive(int offset);
  void writeSpeakerVoicing(int offset);
  void writeBand(int band, int offset);

  SState* m_state;
  SBiquadCoeffs m_speakerVoicing[2][2];  // [hi-gain][section 3, 4]
  float m_wahOn = 0.0f, m_prevSwitch = 0.0f, m_latched = 0.0f, m_wahTarget = 0.0f;
  bool m_momentary = true, m_hiGain = false;
  float m_range = 1.0f, m_drive = 0.5f, m_level = 10.0f, m_pedalTarget = 1.0f;
  float m_cutoff[kOverdriveEqBands], m_q[kOverdriveEqBands], m_gainDb[kOverdriveEqBands];
  float m_preLowCut = 5.0f;
};

}  // namespace audio
