#include "audio/Energizer.h"

#include <atomic>
#include <cmath>

#include "audio/SampleConvert.h"

namespace audio {
namespace {

std::atomic<float> g_gain{16.0f};
std::atomic<float> g_mix{0.0f};
std::atomic<uint8_t> g_on{1};
// The program's state, in static storage: nothing is allocated on the audio thread.
EnergizerState g_threadState;
bool g_threadStateMade = false;  // audio thread only

constexpr float kToUnit = 1.0f / 8388608.0f;  // 2^-23

// {b0, b1, b2, -a1, -a2} at 44100 Hz.
constexpr SBiquadCoeffs kHighPass20 = {0.99857724f, -0.99857724f, 0.0f, 0.99715453f, 0.0f};
constexpr SBiquadCoeffs kLowPass90 = {0.0063706562f, 0.0063706562f, 0.0f, 0.98725867f, 0.0f};
constexpr SBiquadCoeffs kLowPass90Q = {4.0736311e-05f, 8.1472623e-05f, 4.0736311e-05f, 1.9818662f, -0.9820292f};
constexpr SBiquadCoeffs kLowPass250Q = {3.0935425e-04f, 6.1870849e-04f, 3.0935425e-04f, 1.9496374f, -0.95087487f};

int amountOf(int a) { return a < 0 ? 0 : (a > 127 ? 127 : a); }

}  // namespace

void initEnergizer(EnergizerState& s) {
  s = EnergizerState();
  s.hp = kHighPass20;
  s.lp1 = kLowPass90;
  s.lpa = kLowPass90Q;
  s.lpb = kLowPass250Q;
  s.gain = g_gain.load(std::memory_order_relaxed);
  s.mix = g_mix.load(std::memory_order_relaxed);
  s.on = g_on.load(std::memory_order_relaxed);
}

void processEnergizer(EnergizerState& s, StereoBlock in, StereoBlock out) {
  s.gain = g_gain.load(std::memory_order_relaxed);
  s.mix = g_mix.load(std::memory_order_relaxed);
  s.on = g_on.load(std::memory_order_relaxed);
  if (!s.on) {
    copyBlock(in, out);
    return;
  }
  // The histories live in locals for the period and are written back once.
  const float gain = s.gain, mix = s.mix;
  const SBiquadCoeffs hp = s.hp, lp1 = s.lp1, lpa = s.lpa, lpb = s.lpb;
  SBiquadState inHp[2][2] = {{s.inputHp[0][0], s.inputHp[0][1]}, {s.inputHp[1][0], s.inputHp[1][1]}};
  SBiquadState outHp[2][2] = {{s.outputHp[0][0], s.outputHp[0][1]}, {s.outputHp[1][0], s.outputHp[1][1]}};
  SBiquadState lp1State = s.lp1State, lpaState = s.lpaState, lpbState = s.lpbState;
  for (int i = 0; i < kPeriodFrames; ++i) {
    const float hL = biquadTick(hp, inHp[0][1], biquadTick(hp, inHp[0][0], float(in.left[i]) * kToUnit));
    const float hR = biquadTick(hp, inHp[1][1], biquadTick(hp, inHp[1][0], float(in.right[i]) * kToUnit));
    const float m = (hL + hR) * 0.5f;
    const float l = biquadTick(lpa, lpaState, biquadTick(lp1, lp1State, m));
    const float d = limitUnit(l * gain);
    const float sat = limitUnit(d - d * std::fabs(d) * 0.5f);
    const float p = limitUnit(sat * (0.7931468f + sat * (-0.19144922f + sat * 0.015403961f)));
    const float e = limitUnit(p - sat);
    const float b = mix * biquadTick(lpb, lpbState, e);
    const float oL = biquadTick(hp, outHp[0][1], biquadTick(hp, outHp[0][0], hL + b));
    const float oR = biquadTick(hp, outHp[1][1], biquadTick(hp, outHp[1][0], hR + b));
    out.left[i] = saturateToInt(limitUnit(oL), kEngineToSample, INT32_MIN, INT32_MAX);
    out.right[i] = saturateToInt(limitUnit(oR), kEngineToSample, INT32_MIN, INT32_MAX);
  }
  for (int c = 0; c < 2; ++c)
    for (int k = 0; k < 2; ++k) s.inputHp[c][k] = inHp[c][k], s.outputHp[c][k] = outHp[c][k];
  s.lp1State = lp1State, s.lpaState = lpaState, s.lpbState = lpbState;
}

void energizerPeriod(StereoBlock in, StereoBlock out) {
  if (!g_threadStateMade) {
    initEnergizer(g_threadState);
    g_threadStateMade = true;
  }
  processEnergizer(g_threadState, in, out);
}

void resetEnergizerSettings() {
  g_gain.store(16.0f);
  g_mix.store(0.0f);
  g_on.store(1);
}

}  // namespace audio

namespace api {
namespace energizer {

void setSw(int on) { audio::g_on.store(on != 0, std::memory_order_relaxed); }
void setGain(int amount) {
  audio::g_gain.store(float(double(audio::amountOf(amount)) * 16.0 / 127.0), std::memory_order_relaxed);
}
void setMix(int amount) { audio::g_mix.store(float(audio::amountOf(amount)) * 0.007874016f, std::memory_order_relaxed); }

}  // namespace energizer
}  // namespace api
