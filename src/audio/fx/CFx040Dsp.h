#pragma once
// Rotary speaker (effect number 40): a crossover near 800 Hz splits the send into a horn
// path (band-pass) and a rotor path (4th-order low-pass); each runs through a short delay
// whose length and level follow its rotating element, the horn heard by two microphones,
// the rotor by one. The elements glide between stop, slow and fast; the DMod slots act as
// the brake and speed switches and as a continuous speed control.
#include <cstdint>

#include "audio/fx/CFxParamDsp.h"
#include "audio/fx/FxBiquadCascade.h"
#include "audio/fx/FxDelayLine.h"

namespace audio {

struct SFx040State {
  // The crossover: horn band-pass (one section and an identity), rotor low-pass (two).
  SBiquadCoeffs hornCoeffs[2], rotorCoeffs[2];  // written at once by setSampleRate
  float hornGain, rotorGain;
  // Written through the change queue, in the groups they are queued in.
  float hornTarget, rotorTarget, hornCoef, rotorCoef;  // speeds and their glide
  float hornTurnRatio, rotorTurnRatio;                 // 0 freezes an element
  float rotorAmDepth, rotorAmBase, hornAmDepth, hornAmBase, hornDirect;  // MicDistance
  float micOffset, rotorDirect, rotorDelayed;                            // MicSpeed
  float hornLevel, rotorLevel;                                           // balance
  float hornDelay1Base, hornDelay2Base, rotorDelayBase;                  // samples
  float hornDelay1Depth, hornDelay2Depth, rotorDelayDepth;
  // Running.
  float hornSpeed1, rotorSpeed1, hornSpeed2, rotorSpeed2;  // two glide stages each
  float hornPhase, rotorPhase;                             // -1..1, 2 is one turn
  TBiquadCascade<2> horn, rotor;
  TDelayRing<256> hornRing, rotorRing;
};

class CFx040Dsp : public CFxParamDsp {
 public:
  enum : int {
    kParamModeSwitch = 32, kParamSwitch, kParamSpeedSwitch, kParamSpeedSwitchSwitch,
    kParamHornAcceleration, kParamHornRatio, kParamRotorAcceleration, kParamRotorRatio,
    kParamHornRotorBalance, kParamMicDistance, kParamMicSpeed, kParamLast = kParamMicSpeed
  };

  CFx040Dsp(SFxWorkBuffer* buffer, uint32_t queueSets);

  void process(const float* const* inputs, const SFxStereoOut* outputs, int frames,
               int index) override;
  void reset() override;
  void attachWorkBuffer(SFxWorkBuffer* buffer) override;
  float tailSeconds() const override;
  void advanceCounters(uint32_t frames) override;

  const SFx040State& state() const { return *fxClassState<SFx040State>(workBuffer()); }
  bool stopped() const { return m_stop; }
  bool fast() const { return m_fast; }
  // Glide coefficient 1 - 2^(-k / fs) of an element running or braking at an acceleration.
  float glideCoefficient(bool horn, bool braking, float acceleration) const;

 private:
  static constexpr int kFirst = kParamModeSwitch;
  static constexpr int kCount = kParamLast - kFirst + 1;
  static const SFxParamRange kRanges[kCount];
  SFx040State& st() { return *fxClassState<SFx040State>(workBuffer()); }
  float slowSpeed(bool horn) const;
  float fastSpeed() const;
  float setClassParam(int id, int offset, float v) override;
  void commonParamChanged(int id, int offset) override;
  void restartState() override;
  void deriveAll() override;
  void writeSpeeds(int offset);
  void writeProportionalSpeeds(int offset);
  void writeRatios(int offset);
  void writeMicDistance(int offset);
  void writeMicSpeed(int offset);
  void writeBalance(int offset);
  void switchFromDMod(int slot, bool followsLevel, bool& flag, float& edge);

  bool m_stop = false, m_modeFollowsLevel = true, m_fast = false, m_speedFollowsLevel = false;
  float m_modeEdge = 0.0f, m_speedEdge = 0.0f;  // last DMod value - 0.5
};

}  // namespace audio
