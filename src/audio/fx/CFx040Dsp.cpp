/*
 * Imitates a rotating loudspeaker: a crossover splits the input into a horn and a rotor band, and
 * each band is varied in level and delay by its own turning phase. Switch members pick the target
 * speeds, two smoothing steps per band glide towards them, and the smoothed speed times a ratio
 * moves the phase. The write functions turn parameters into groups of consecutive state floats for
 * the change queue. DMod sources can work the switches or set the target speeds;
 * commonParamChanged routes them.
 */
#include "audio/fx/CFx040Dsp.h"

#include <cmath>
#include <cstring>

#include "audio/fx/FxBlock.h"
#include "audio/fx/FxConversions.h"
#include "audio/fx/FxModulatedRead.h"

namespace audio {
namespace {

constexpr float kDryWetDefault = 50.0f;  // on 0..100
constexpr int32_t kPitchBendSource = 8;

// Speeds and speed-to-phase factors, each over fs.
constexpr float kHornSlow = 21.0526295f, kRotorSlow = 21.2765942f, kFast = 199.999985f;
constexpr float kHornTurn = 2403.84595f, kRotorTurn = 2259.88696f;

// Glide rates k of 1 - 2^(-k / fs) at acceleration 0 and 100: horn running, rotor running,
// horn braking, rotor braking.
constexpr double kGlide[4][2] = {{3.43423472668, 7.397024898},
                                 {0.528332718851, 1.51896743151},
                                 {0.792500589798, 2.3775289787},
                                 {0.264165855587, 0.594374592168}};

// The crossover at 32 kHz, read as a1, a2, b0, b1, b2 per set: the horn a band-pass from
// 800 Hz to 6 kHz (-3 dB, unity at 2.3 kHz), the rotor two unity-gain sections, a 4th-order
// low-pass at 800 Hz. Other rates keep them (the processor runs every slot at 32 kHz).
constexpr SBiquadCoeffs kHornBandPass = {0.359532f, 0.0f, -0.359532f, 1.152946f, -0.280936f};
constexpr SBiquadCoeffs kIdentity = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
constexpr SBiquadCoeffs kRotorLowPass1 = {0.0053844452f, 0.0107688913f, 0.0053844452f,
                                          1.72578f, -0.747318f};
constexpr SBiquadCoeffs kRotorLowPass2 = {0.0058147912f, 0.0116295833f, 0.0058147912f,
                                          1.8637114f, -0.8869705f};
constexpr float kHornGain = 1.462890625f, kRotorGain = 0.708740234375f;

// Byte 0 holds four switches, one per mask bit. DMod slots 0 to 2 have a source row but no amount
// row: this class uses their effective value unscaled.
const SFxConvRow kRows[] = {
    {kConvFlag, 0, 0x08, 0, 0, 0, 1.0f, 35, "kParamSpeedSwitchSwitch"},
    {kConvFlag, 0, 0x04, 0, 0, 0, 1.0f, 33, "kParamSwitch"},
    {kConvFlag, 0, 0x02, 0, 0, 0, 1.0f, 34, "kParamSpeedSwitch"},
    {kConvFlag, 0, 0x01, 0, 0, 0, 1.0f, 32, "kParamModeSwitch"},
    {kConvByte, 1, 0xff, 0, 0, 0, 1.0f / 100, 38, "kParamRotorAcceleration"},
    {kConvByte, 2, 0xff, 0, 0, -49, 1.0f / 151, 39, "kParamRotorRatio"},
    {kConvByte, 3, 0xff, 0, 0, 0, 1.0f / 100, 36, "kParamHornAcceleration"},
    {kConvByte, 4, 0xff, 0, 0, -49, 1.0f / 151, 37, "kParamHornRatio"},
    {kConvByte, 5, 0xff, 0, 0, 0, 1.0f / 100, 40, "kParamHornRotorBalance"},
    {kConvByte, 6, 0xff, 0, 0, 0, 1.0f / 100, 41, "kParamMicDistance"},
    {kConvByte, 7, 0xff, 0, 0, 0, 1.0f / 100, 42, "kParamMicSpeed"},
    {kConvByte, 8, 0xff, 0, 0, 0, 1.0f / 100, 1, "kParamCmnDryWet"},
    {kConvByte, 9, 0xff, 0, 0, 0, 1.0f / 28, 24, "CmnDMod2Source(ManuCtrl)"},
    {kConvByte, 10, 0xff, 0, 0, 0, 1.0f / 28, 16, "CmnDMod0Source(ModeSw)"},
    {kConvByte, 11, 0xff, 0, 0, 0, 1.0f / 28, 20, "CmnDMod1Source(SpdSw)"},
    {kConvByte, 12, 0xff, 0, 0, 0, 1.0f / 28, 4, "CmnDryWetDModSource"},
    {kConvByte, 13, 0xff, 0, 128, 100, 1.0f / 200, 5, "CmnDryWetDModAmount"},
};

}  // namespace

const SFxParamRange CFx040Dsp::kRanges[kCount] = {
    {0, 1, 0},       {0, 1, 1},   {0, 1, 0},       {0, 1, 0},   {0, 100, 52}, {49, 200, 100},
    {0, 100, 50},    {49, 200, 100}, {0, 100, 50}, {0, 100, 50}, {0, 100, 50}};

CFx040Dsp::CFx040Dsp(SFxWorkBuffer* buffer, uint32_t queueSets)
    : CFxParamDsp(buffer, queueSets, kFirst, kCount, kRanges,
                  normaliseParam(kDryWetDefault, 0.0f, 100.0f),
                  fxConvTable(kRows)) {
  restartState();
  deriveAll();
}

void CFx040Dsp::restartState() {
  std::memset(&st(), 0, sizeof(SFx040State));
  // deriveAll does not write these two gains, so after the memset they would stay 0 and mute both
  // bands.
  st().hornGain = kHornGain;
  st().rotorGain = kRotorGain;
}

float CFx040Dsp::slowSpeed(bool horn) const {
  return (horn ? kHornSlow : kRotorSlow) / common().sampleRate;
}

float CFx040Dsp::fastSpeed() const { return kFast / common().sampleRate; }

float CFx040Dsp::glideCoefficient(bool horn, bool braking, float acceleration) const {
  // With k = 3.434 the distance to the target halves in 1 / 3.434 s, about 0.29 s, per smoothing
  // step. Acceleration blends linearly between the two per-frame coefficients, not between the k
  // values.
  const double* k = kGlide[(braking ? 2 : 0) + (horn ? 0 : 1)];
  const double fs = common().sampleRate;
  const double c0 = 1.0 - std::pow(2.0, -k[0] / fs), c100 = 1.0 - std::pow(2.0, -k[1] / fs);
  return float(c0 + (c100 - c0) * double(acceleration) / 100.0);
}

void CFx040Dsp::writeSpeeds(int offset) {
  const float hornAccel = value(kParamHornAcceleration),
              rotorAccel = value(kParamRotorAcceleration);
  float v[4];
  // Stop wins over fast, and the braking rates apply to stop alone: going from fast to slow glides
  // at the running rates. The four floats go out as the two targets, then the two coefficients,
  // horn before rotor, to match the fields from hornTarget on.
  if (m_stop) {
    v[0] = v[1] = 0.0f;
  } else if (m_fast) {
    v[0] = v[1] = fastSpeed();
  } else {
    v[0] = slowSpeed(true);
    v[1] = slowSpeed(false);
  }
  v[2] = glideCoefficient(true, m_stop, hornAccel);
  v[3] = glideCoefficient(false, m_stop, rotorAccel);
  queueFloatChange(offset, &st().hornTarget, v, 4);
}

// DMod slot 2 between the slow speeds (0) and the fast one (1); the switches and the glide
// stay as they are.
void CFx040Dsp::writeProportionalSpeeds(int offset) {
  const float v2 = common().dmodEffective[2], fast = fastSpeed();
  // A source at 0.5 puts the horn at (21.05 + 200) / 2, about 110.5, over fs. A source at -1 would
  // give a negative speed, which the clamp makes 0. These targets last until writeSpeeds runs
  // again.
  const float v[2] = {clampFinite(slowSpeed(true) + v2 * (fast - slowSpeed(true)), 0.0f, 1.0f),
                      clampFinite(slowSpeed(false) + v2 * (fast - slowSpeed(false)), 0.0f, 1.0f)};
  queueFloatChange(offset, &st().hornTarget, v, 2);
}

void CFx040Dsp::writeRatios(int offset) {
  const float fs = common().sampleRate;
  const float horn = value(kParamHornRatio), rotor = value(kParamRotorRatio);
  // A ratio below 50 freezes the phase where it is while the speeds go on gliding; 200 turns twice
  // as fast as 100.
  const float v[2] = {horn >= 50.0f ? kHornTurn / fs * 0.01f * horn : 0.0f,
                      rotor >= 50.0f ? kRotorTurn / fs * 0.01f * rotor : 0.0f};
  queueFloatChange(offset, &st().hornTurnRatio, v, 2);
}

void CFx040Dsp::writeMicDistance(int offset) {
  const float v = m_normalised[kParamMicDistance - kFirst];
  // Depth and base add up to 1, so the rotor level peaks at 1 at any distance: a setting of 0.5
  // gives r = 0.4297 and a level between 0.5703 and 1.
  const float w = 0.234375f + 0.7265625f * v, r = 0.3125f + 0.234375f * v;
  const float g[5] = {r, 1.0f - r, w, 1.0f - w, 0.599975586f - 0.399993896f * v};
  queueFloatChange(offset, &st().rotorAmDepth, g, 5);
}

void CFx040Dsp::writeMicSpeed(int offset) {
  const float v = m_normalised[kParamMicSpeed - kFirst];
  const bool slow = v < 0.5f;
  // The halves join at 0.5, where the second value reaches about 1 and the third 0. The first is
  // the second microphone's offset: 0 puts both at one angle, 1 half a turn apart.
  const float g[3] = {v, slow ? 0.6640625f + 0.671813965f * v : 1.0f,
                      slow ? 0.6640625f - 1.328125f * v : 0.0f};
  queueFloatChange(offset, &st().micOffset, g, 3);
}

void CFx040Dsp::writeBalance(int offset) {
  const float v = m_normalised[kParamHornRotorBalance - kFirst];
  const float g[2] = {v < 0.5f ? 2.0f * v : 1.0f, v < 0.5f ? 1.0f : 2.0f - 2.0f * v};
  queueFloatChange(offset, &st().hornLevel, g, 2);
}

void CFx040Dsp::deriveAll() {
  const float fs = common().sampleRate;
  SFx040State& s = st();
  s.hornCoeffs[0] = kHornBandPass;
  s.hornCoeffs[1] = kIdentity;
  s.rotorCoeffs[0] = kRotorLowPass1;
  s.rotorCoeffs[1] = kRotorLowPass2;
  // Delay bases and depths in samples, six consecutive floats from hornDelay1Base on; 3 ms is 96
  // samples at 32 kHz.
  const float d[6] = {fs * 0.0023333333f, fs * 0.003f,   fs * 0.0026666666f,
                      fs * 0.0005833333f, fs * 0.00075f, fs * 0.00075f};
  queueFloatChange(0, &s.hornDelay1Base, d, 6);
  writeSpeeds(0);
  writeRatios(0);
  writeMicDistance(0);
  writeMicSpeed(0);
  writeBalance(0);
  applyModulation(0);
}

// A level switch follows the value; a toggle inverts on each upward crossing of 0.5, and a
// value of exactly 0.5 arms it for the next value above. Pitch bend counts by its size.
void CFx040Dsp::switchFromDMod(int slot, bool followsLevel, bool& flag, float& edge) {
  float d = common().dmodEffective[slot];
  if (dmodSource(slot) == kPitchBendSource && d < 0.0f) d = -d;
  if (followsLevel) {
    flag = d > 0.5f;
    return;
  }
  const float e = d - 0.5f;
  // A source going 0, 1, 1, 0, 1 toggles at both rises and not while it stays high. An edge of 0,
  // as attachWorkBuffer leaves it, is not below zero, so a source that is already high must fall
  // to 0.5 or less before it can toggle.
  if (edge < 0.0f && e > 0.0f) flag = !flag;
  edge = d == 0.5f ? -0.01f : e;
}

void CFx040Dsp::commonParamChanged(int id, int offset) {
  switch (id) {
    // 16, 20 and 24 are the sources of the three slots. The amount ids 17 and 21 fall to default,
    // as amounts play no part here.
    case 16: case 18:
      switchFromDMod(0, m_modeFollowsLevel, m_stop, m_modeEdge);
      writeSpeeds(offset);
      break;
    case 20: case 22:
      switchFromDMod(1, m_speedFollowsLevel, m_fast, m_speedEdge);
      writeSpeeds(offset);
      break;
    case 24: case 26:
      writeProportionalSpeeds(offset);
      break;
    default:
      break;
  }
}

float CFx040Dsp::setClassParam(int id, int offset, float v) {
  switch (id) {
    case kParamModeSwitch: m_stop = paramSwitch(v); writeSpeeds(offset); break;
    case kParamSwitch: m_modeFollowsLevel = paramSwitch(v); break;
    case kParamSpeedSwitch: m_fast = paramSwitch(v); writeSpeeds(offset); break;
    case kParamSpeedSwitchSwitch: m_speedFollowsLevel = paramSwitch(v); break;
    case kParamHornAcceleration: case kParamRotorAcceleration: writeSpeeds(offset); break;
    case kParamHornRatio: case kParamRotorRatio: writeRatios(offset); break;
    case kParamHornRotorBalance: writeBalance(offset); break;
    case kParamMicDistance: writeMicDistance(offset); break;
    default: writeMicSpeed(offset); break;
  }
  return v;
}

void CFx040Dsp::reset() {
  CFxDsp::reset();
  SFx040State& s = st();
  std::memset(s.hornRing.data, 0, sizeof s.hornRing.data);
  std::memset(s.rotorRing.data, 0, sizeof s.rotorRing.data);
  s.horn = TBiquadCascade<2>{};
  s.rotor = TBiquadCascade<2>{};
  // The targets are kept, so with the speeds at zero the horn and rotor spin up again from rest
  // after a reset.
  s.hornSpeed1 = s.rotorSpeed1 = s.hornSpeed2 = s.rotorSpeed2 = 0.0f;
  s.hornPhase = s.rotorPhase = 0.0f;
}

// The switches from the stored values first: deriveAll reads them.
void CFx040Dsp::attachWorkBuffer(SFxWorkBuffer* buffer) {
  m_stop = paramSwitch(m_normalised[kParamModeSwitch - kFirst]);
  m_modeFollowsLevel = paramSwitch(m_normalised[kParamSwitch - kFirst]);
  m_fast = paramSwitch(m_normalised[kParamSpeedSwitch - kFirst]);
  m_speedFollowsLevel = paramSwitch(m_normalised[kParamSpeedSwitchSwitch - kFirst]);
  m_modeEdge = m_speedEdge = 0.0f;
  CFxParamDsp::attachWorkBuffer(buffer);
}

void CFx040Dsp::advanceCounters(uint32_t frames) {
  // The lines move on by the given frames, while phases and speeds stay where they were.
  st().hornRing.writePos += frames;
  st().rotorRing.writePos += frames;
}

// The crossover's ringing and the 3 ms delays.
float CFx040Dsp::tailSeconds() const { return 0.1f; }

void CFx040Dsp::process(const float* const* inputs, const SFxStereoOut* outputs, int frames,
                        int index) {
  const float* in = inputs[index];
  const SFxStereoOut out = outputs[index];
  SFx040State& s = st();
  const SFxCommonArea& a = common();
  for (int i = 0; i < frames; ++i) {
    beginFrame(uint32_t(i));
    const float x = fxClampInput(in[i] * a.lanes[kLaneInput]);
    const float h = s.hornGain * s.horn.tick(s.hornCoeffs, x);
    const float r = s.rotorGain * s.rotor.tick(s.rotorCoeffs, x);
    // Two equal one-pole steps in a row make the speed start gently: with a coefficient of 0.1 and
    // a target of 1 the second gives 0.01, then 0.028.
    s.hornSpeed1 += s.hornCoef * (s.hornTarget - s.hornSpeed1);
    s.hornSpeed2 += s.hornCoef * (s.hornSpeed1 - s.hornSpeed2);
    s.rotorSpeed1 += s.rotorCoef * (s.rotorTarget - s.rotorSpeed1);
    s.rotorSpeed2 += s.rotorCoef * (s.rotorSpeed1 - s.rotorSpeed2);
    s.hornPhase += s.hornSpeed2 * s.hornTurnRatio;
    // Phase runs from -1 to 1. The step is not negative and far below 2, so one subtraction at the
    // top is enough.
    if (s.hornPhase > 1.0f) s.hornPhase -= 2.0f;
    s.rotorPhase += s.rotorSpeed2 * s.rotorTurnRatio;
    if (s.rotorPhase > 1.0f) s.rotorPhase -= 2.0f;
    // Rotor: level and delay from the one microphone's view of the drum.
    const float q = 1.0f - s.rotorPhase * s.rotorPhase;
    // q is 1 at phase 0 and 0 at +-1. It raises the level here and shortens the delay below, so
    // the rotor is loudest when nearest.
    const float rotorAm = s.rotorAmBase + s.rotorAmDepth * q;
    // Horn: two microphones, the second micOffset of a half turn on.
    float second = s.hornPhase + s.micOffset;
    if (second > 1.0f) second -= 2.0f;
    const float p1 = std::fabs(s.hornPhase), p2 = std::fabs(second);
    const float rotorIn = r * rotorAm;
    s.hornRing.write(h);
    // The rotor line stores the signal with its level change, the horn line without: the horn's is
    // applied after the read, separately for the two microphones.
    s.rotorRing.write(rotorIn);
    const float yr = fxModulatedRead(s.rotorRing, s.rotorDelayBase - s.rotorDelayDepth * q);
    const float yh1 = fxModulatedRead(s.hornRing, s.hornDelay1Base + s.hornDelay1Depth * p1);
    // Delay 1 grows with p1 while delay 2 shrinks with p2, so the pitch of the two sides bends in
    // opposite directions when micOffset is 0.
    const float yh2 = fxModulatedRead(s.hornRing, s.hornDelay2Base - s.hornDelay2Depth * p2);
    const float hornL = s.hornDirect * h + (s.hornAmBase + s.hornAmDepth * p1) * yh1;
    const float hornR = s.hornDirect * h + (s.hornAmBase + s.hornAmDepth * p2) * yh2;
    const float rotor = s.rotorDirect * rotorIn + s.rotorDelayed * yr;
    const float l = s.hornLevel * hornL + s.rotorLevel * rotor;
    const float rr = s.hornLevel * hornR + s.rotorLevel * rotor;
    // Limited after the output level, like every return: a level above 0 dB cannot push
    // the slot past full scale.
    const float g = a.lanes[kLaneOutput] * a.lanes[kLaneDryWet];
    const float fade = 1.0f - a.lanes[kLaneMute];
    out.left[i] = fxWetOut(g, l, fade);
    out.right[i] = fxWetOut(g, rr, fade);
    stepClassLanes();
  }
  for (auto& m : s.horn.mem) fxSnapTiny(m[0], m[1]);
  for (auto& m : s.rotor.mem) fxSnapTiny(m[0], m[1]);
}

}  // namespace audio
