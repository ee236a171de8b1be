// The control update of a sounding voice, every 512 samples: LFOs, the pitch, filter and
// amplitude envelopes, portamento, the amplitude target, pitch, filter, pan, and the ramps
// that carry them to the renderer. Products run in 32 bits where the ranges of their factors
// keep them there (the board is a 32-bit processor), in 64 bits where they do not; the bounds
// are below, each product's beside it. The steps of a period are inlined into the update
// (always_inline): voices started together update in the same block, up to 64 of them.
#include <algorithm>
#include <cstdint>

#include "tonegen/TgTables.h"
#include "tonegen/TgVoicePool.h"
#include "tonegen/ToneGenerator.h"

namespace tonegen {
namespace {

using tables::adjusted;

// Bounds of the values the products rely on, kept where the values are made: a source (the
// widest are the key-scaled ones, key scaling ±0x7FFF × 667 >> 8), a connection's source ×
// depth byte, an LFO output (±0x4000 and the offset byte × 661 / 4), its fade (0..0xFFFF),
// an envelope level (±0x7FFF) and a depth-curve value.
constexpr int64_t kMaxSource = (int64_t{0x7FFF} * 667 >> 8) + 1;
constexpr int64_t kMaxSourceTimesDepth = kMaxSource * 128;
constexpr int64_t kMaxLfoOutput = 0x4000 + 128 * 661 / 4;
constexpr int64_t kMaxFade = 0xFFFF;
constexpr int64_t kMaxLevel = 0x7FFF;
constexpr int64_t kMaxDepthCurve = 3741;
constexpr bool fitsInt32(int64_t v) { return v <= INT32_MAX; }
constexpr bool fitsUint32(int64_t v) { return v <= UINT32_MAX; }

// Envelope stages.
enum { kAttack, kDecay1, kDecay2, kSustain, kRelease, kFinished };

// Where an envelope's bytes are and how its levels read. Each envelope has three
// connections (source, depth): the first two are level connections, the third the rate
// connection. Enable byte k belongs to level connection k: bit 2s enables it in segment s,
// bit 2s + 1 inverts it (s: 0 attack, 1 decay 1 or the pitch decay, 2 decay 2, 3 release).
struct SEnvelopeLayout {
  int initial, attackTime, attackLevel, decay1Time, decay1Level, decay2Time, sustainLevel, releaseTime,
      releaseLevel;  // -1: not present (level 0, segment skipped)
  bool signedLevels, controllers;
  int connections, enables;  // the first pair, the two enable bytes
};
constexpr SEnvelopeLayout kAmpLayout{126, 127, 128, 129, 130, 131, 132, 133, -1, false, true, 134, 140};
constexpr SEnvelopeLayout kFilterLayout{94, 95, 96, 97, 98, 99, 100, 101, 102, true, true, 105, 103};
constexpr SEnvelopeLayout kPitchLayout{0, 1, 2, 3, -1, -1, -1, 4, 5, true, false, 6, 12};  // in the common block (program + 60)

int32_t levelOf(const uint8_t* base, int at, bool signedLevel) {
  if (at < 0) return 0;
  const int value = signedLevel ? static_cast<int8_t>(base[at]) : std::min<int>(base[at], 99);
  return std::clamp(std::clamp(value, -99, 99) * 330, -0x7FFF, 0x7FFF);
}

// The segment rate of time index `time` with the rate modulation e (128: none). Falling
// segments take the rising segments' table too.
int32_t rateOf(int time, int e) {
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{tables::envelopeRate(std::clamp(time, 0, 99))} * tables::timeFactor(e) >> 8, 1, 0xFFFF));
}

int32_t rampStep(int32_t target, int32_t previous) {
  if (target > previous) return ((target - previous) >> 9) + 1;
  if (target < previous) return (target - previous) / 512 - 1;
  return 0;
}

int16_t to16(int32_t v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

}  // namespace

int CTgVoicePool::controller(const STgVoice& v, int number) const { return m_tg.controllers[v.channel][number]; }

int CTgVoicePool::drumEdit(const STgVoice& v, int byte) const {
  return v.drumKey ? m_tg.drumKeyEdit[v.channel][v.key][byte] : (byte < 8 ? 64 : 255);
}

// A drum voice's resonance offsets: its layer's (byte 7, signed) and the key's edit (byte 1,
// centred at 64).
int CTgVoicePool::drumResonanceOffset(const STgVoice& v) const {
  if (!v.drumKey) return 0;
  return static_cast<int8_t>(v.layer[kTgDrumLayerResonance]) + drumEdit(v, 1) - 64;
}

// Envelopes --------------------------------------------------------------------------------

namespace {

struct SEnvelopeRun {
  const uint8_t* base;
  const SEnvelopeLayout& layout;
  int cc73, cc75, cc72, cc70, attackOffset, decayOffset;
  STgEnvelopeModulation modulation;

  int time(int at, int cc, int offset, int top = 99) const {
    const int t = std::clamp(base[at] + offset, 0, 99);
    return layout.controllers ? adjusted(t, cc, top) : t;
  }
  // The end level of segment s: the level plus the level connections enabled in it.
  int32_t end(int32_t level, int s) const {
    int32_t sum = level;
    for (int k = 0; k < 2; ++k) {
      const int bits = base[layout.enables + k] >> 2 * s;
      if (bits & 1) sum += bits & 2 ? -modulation.level[k] : modulation.level[k];
    }
    return std::clamp(sum, -0x7FFF, 0x7FFF);
  }
  void segment(STgEnvelope& env, int s, int32_t level, int time) const {
    env.startSegment(end(level, s), rateOf(time, modulation.rate));
  }
  void enter(STgEnvelope& env, int stage) const {
    env.stage = stage;
    switch (stage) {
      case kAttack:
        segment(env, 0, levelOf(base, layout.attackLevel, layout.signedLevels), time(layout.attackTime, cc73, attackOffset));
        break;
      case kDecay1: {
        const int32_t to = layout.decay1Level < 0 ? 0 : levelOf(base, layout.decay1Level, layout.signedLevels);
        segment(env, 1, to, time(layout.decay1Time, cc75, decayOffset));
        break;
      }
      case kDecay2: {
        if (layout.decay2Time < 0) return enter(env, kSustain);
        const int sustain = layout.controllers ? adjusted(std::min<int>(base[layout.sustainLevel], 99), cc70) : base[layout.sustainLevel];
        segment(env, 2, std::clamp(sustain, 0, 99) * 330, time(layout.decay2Time, cc75, decayOffset));
        break;
      }
      case kSustain: env.done = true; break;
      case kRelease:
        segment(env, 3, levelOf(base, layout.releaseLevel, layout.signedLevels), time(layout.releaseTime, cc72, 0, 90));
        break;
      default: env.done = true; break;
    }
  }
  // Advances; true when the envelope has finished.
  bool advance(STgEnvelope& env, int32_t scale, bool amplitude) const {
    step(env, scale);
    return next(env, amplitude);
  }
  // One control period of the segment.
  static void step(STgEnvelope& env, int32_t scale) {
    if (env.stage != kFinished) env.advance(scale);
  }
  // Whether the step left the envelope at the end of a segment that a next stage follows.
  static bool ended(const STgEnvelope& env) { return env.done && env.stage != kSustain && env.stage != kFinished; }
  // Whether the envelope stays as it is in the step: sustaining or finished (each done).
  static bool holds(const STgEnvelope& env) { return env.done && (env.stage == kSustain || env.stage == kFinished); }
  // After the step: the next stage when the segment has ended; true when the envelope has
  // finished.
  bool next(STgEnvelope& env, bool amplitude) const {
    if (env.stage == kFinished) return true;
    if (!env.done) return false;
    switch (env.stage) {
      case kAttack: enter(env, kDecay1); break;
      case kDecay1: enter(env, kDecay2); break;
      case kDecay2:
        if (amplitude && env.level <= 0) return (env.stage = kFinished), true;
        enter(env, kSustain);
        break;
      case kRelease: env.stage = kFinished; return amplitude;
      default: break;
    }
    return false;
  }
};

}  // namespace

STgEnvelopeModulation CTgVoicePool::envelopeModulation(const STgVoice& v, const uint8_t* base, int connections) const {
  const uint8_t* pair = base + connections;
  STgEnvelopeModulation m;
  m.level[0] = connection(v, pair, 667, 14);
  m.level[1] = connection(v, pair + 2, 667, 14);
  m.rate = std::clamp(128 + (connection(v, pair + 4, 331, 14) * 2 >> 8), 0, 255);
  return m;
}

// The three envelopes of the voice, with the controllers in use now (or the release's
// alone) and the connections as their sources stand.
struct CTgVoicePool::SEnvelopes {
  SEnvelopeRun amp, filter, pitch;
};

CTgVoicePool::SEnvelopes CTgVoicePool::envelopes(const STgVoice& v, bool release) const {
  const uint8_t* e = v.elementRecord;
  const int cc72 = controller(v, 72);
  const int cc73 = release ? 64 : controller(v, 73), cc75 = release ? 64 : controller(v, 75);
  const int cc70 = release ? 64 : controller(v, 70);
  const int attackOffset = release ? 0 : drumEdit(v, 2) - 64, decayOffset = release ? 0 : drumEdit(v, 3) - 64;
  return {{e, kAmpLayout, cc73, cc75, cc72, cc70, attackOffset, decayOffset, envelopeModulation(v, e, kAmpLayout.connections)},
          {e, kFilterLayout, cc73, cc75, cc72, cc70, 0, 0, envelopeModulation(v, e, kFilterLayout.connections)},
          {v.common, kPitchLayout, 64, 64, 64, 64, 0, 0, envelopeModulation(v, v.common, kPitchLayout.connections)}};
}

void CTgVoicePool::startEnvelopes(STgVoice& v) {
  const uint8_t* e = v.elementRecord;
  const int sensitivity = e[117];
  const int factor = std::clamp(127 - ((127 - v.playVelocity) * sensitivity >> 6), 0, 127);
  v.velocityLevel = v.levelWord * factor / 254;
  v.ampEnv = STgEnvelope();
  v.filterEnv = STgEnvelope();
  v.pitchEnv = STgEnvelope();
  v.ampEnv.level = levelOf(e, kAmpLayout.initial, false);
  v.filterEnv.level = levelOf(e, kFilterLayout.initial, true);
  v.pitchEnv.level = levelOf(v.common, kPitchLayout.initial, true);
  const SEnvelopes run = envelopes(v, false);
  run.amp.enter(v.ampEnv, kAttack);
  run.amp.advance(v.ampEnv, 256, true);  // an attack of time 0 is there at once
  run.filter.enter(v.filterEnv, kAttack);
  run.pitch.enter(v.pitchEnv, kAttack);
  v.pitchModulation = pitchModulationOf(v);
}

void CTgVoicePool::releaseEnvelopes(STgVoice& v) {
  const SEnvelopes run = envelopes(v, true);
  run.amp.enter(v.ampEnv, kRelease);
  run.filter.enter(v.filterEnv, kRelease);
  run.pitch.enter(v.pitchEnv, kRelease);
}

// The three steps, then the stages that follow the segments that ended. Those take the
// connections as they stood before the steps: their sources see the envelopes' levels of
// then. Most periods end no segment and need no connection.
[[gnu::always_inline]] inline bool CTgVoicePool::advanceEnvelopes(STgVoice& v) {
  if (SEnvelopeRun::holds(v.pitchEnv) && SEnvelopeRun::holds(v.filterEnv) && SEnvelopeRun::holds(v.ampEnv))
    return v.ampEnv.stage == kFinished;
  const int32_t pitchLevel = v.pitchEnv.level, filterLevel = v.filterEnv.level, ampLevel = v.ampEnv.level;
  const int damper = controller(v, 64);
  const bool damperDown = damper >= 64 && damper <= 127;
  const int32_t scale = v.ampEnv.stage == kRelease && damperDown ? 128 : 256;
  SEnvelopeRun::step(v.pitchEnv, 256);
  SEnvelopeRun::step(v.filterEnv, 256);
  SEnvelopeRun::step(v.ampEnv, scale);
  if (!SEnvelopeRun::ended(v.pitchEnv) && !SEnvelopeRun::ended(v.filterEnv) && !SEnvelopeRun::ended(v.ampEnv))
    return v.ampEnv.stage == kFinished;
  const int32_t levels[3] = {v.pitchEnv.level, v.filterEnv.level, v.ampEnv.level};
  v.pitchEnv.level = pitchLevel, v.filterEnv.level = filterLevel, v.ampEnv.level = ampLevel;
  const SEnvelopes run = envelopes(v, false);
  v.pitchEnv.level = levels[0], v.filterEnv.level = levels[1], v.ampEnv.level = levels[2];
  run.pitch.next(v.pitchEnv, false);
  run.filter.next(v.filterEnv, false);
  return run.amp.next(v.ampEnv, true);
}

// Sources and connections -------------------------------------------------------------------

// Every value lies within ±kMaxSource.
int32_t CTgVoicePool::source(const STgVoice& v, int n) const {
  const uint8_t* e = v.elementRecord;
  const auto cc = [&](int number) { return controller(v, number); };
  const auto uni = [&](int number) { return tables::unipolarCurve(cc(number)); };
  const auto keyScaled = [&](int which, int variant) {
    const int32_t value = v.keyScale[which] * 667 >> 8;
    const int first = which == 0 ? e[112] : e[144], second = which == 0 ? e[114] : e[146];
    switch (variant) {
      case 1: return v.note > second ? -value : value;
      case 2: return v.note < first ? 0 : value;
      case 3: return v.note > second ? 0 : value;
      default: return value;
    }
  };
  const int pressure = m_tg.channelPressure[v.channel];
  switch (n) {
    case 1: return v.pitchEnv.level * 3 / 8;
    case 2: return v.filterEnv.level * 3 / 8;
    case 3: return v.ampEnv.level * 3 / 8;
    case 4: case 5: {
      const STgLfo& lfo = v.lfo[n - 4];
      return static_cast<int32_t>((int64_t{lfo.output} * lfo.fade >> 16) * 384 / 256);
    }
    case 6: case 7: case 8: case 9: return keyScaled(0, n - 6);
    case 10: case 11: case 12: case 13: return keyScaled(1, n - 10);
    case 14: return (v.key - 60) * 512;
    case 15: return v.velocity * 24769 >> 8;
    case 16: return tables::unipolarCurve(m_tg.polyPressure[v.channel][v.key & 127]);
    case 17: return tables::unipolarCurve(pressure);
    case 18: return m_tg.pitchBend[v.channel] * 384 >> 8;
    case 19: return uni(1);
    case 20: return uni(2);
    case 21: case 22: {
      const int c = cc(n - 20);
      return c > 127 ? 0 : tables::unipolarCurve(std::min(c + pressure / 2, 127));
    }
    case 23: return uni(4);
    case 24: return tables::bipolarCurve(cc(16));
    case 25: return uni(18);
    case 26: return tables::bipolarCurve(cc(17));
    case 27: return tables::bipolarCurve(cc(19));
    case 28: return tables::bipolarCurve(cc(20));
    case 29: return tables::bipolarCurve(cc(21));
    case 30: return uni(17);
    case 31: return uni(19);
    case 32: return uni(20);
    case 33: return uni(21);
    case 34: return uni(64);
    case 35: { const int32_t s = uni(65); return s > 0x2FFF ? 0 : s; }
    case 36: return uni(66);
    case 37: return uni(67);
    case 38: case 39: case 40: case 41: return uni(80 + n - 38);
    case 42: return tables::tempoSource(std::max(static_cast<int>(m_tg.tempo) - 30, 0));
    default: return 0;
  }
}

int32_t CTgVoicePool::connection(const STgVoice& v, const uint8_t* pair, int scale, int shift) const {
  if (pair[1] == 0) return 0;
  return static_cast<int32_t>((int64_t{source(v, pair[0])} * static_cast<int8_t>(pair[1]) * scale) >> shift);
}

// The two rate connections of each LFO record (bytes 6-9) scale its rate through the
// exponential factor table, 256 at index 128. Without either connection the factor is 256
// and the rate stays the base rate it started with.
void CTgVoicePool::scaleLfoRates(STgVoice& v) const {
  for (int i = 0; i < 2; ++i) {
    const uint8_t* record = v.elementRecord + 12 + 10 * i;
    if (record[7] == 0 && record[9] == 0) continue;
    const int32_t modulation = (connection(v, record + 6, 331, 14) + connection(v, record + 8, 331, 14)) * 2 >> 8;
    v.lfo[i].scaleRate(tables::timeFactor(128 + modulation));
  }
}

// All in 32 bits: C(pair) stays within ±kMaxConnectionPitch, the wheel's term within
// ±kMaxWheelPitch, the vibrato depth within 0..kMaxVibrato.
constexpr int64_t kMaxConnectionPitch = (kMaxDepthCurve * (kMaxSource * 1365 >> 8) >> 16) + 1;
constexpr int64_t kMaxWheelPitch = (kMaxDepthCurve * (127 * 528255 >> 10) >> 16) + 1;
constexpr int64_t kMaxVibrato = kMaxFade * kMaxDepthCurve >> 16;
static_assert(fitsInt32(kMaxSource * 1365) && fitsInt32(kMaxDepthCurve * (kMaxSource * 1365 >> 8)), "C(pair)");
static_assert(fitsInt32(127 * 528255) && fitsInt32(kMaxDepthCurve * (127 * 528255 >> 10)), "wheel depth");
static_assert(fitsInt32(kMaxFade * kMaxDepthCurve), "vibrato depth");
static_assert(fitsInt32((kMaxConnectionPitch + kMaxWheelPitch + kMaxVibrato) * kMaxLfoOutput), "LFO pitch");
static_assert(fitsInt32((kMaxDepthCurve + kMaxConnectionPitch) * kMaxLevel), "pitch envelope depth");

[[gnu::always_inline]] inline int32_t CTgVoicePool::pitchModulationOf(const STgVoice& v) const {
  const uint8_t* e = v.elementRecord;
  const auto conn = [&](int at) {  // C(pair)
    if (e[at + 1] == 0) return int32_t{0};
    return tables::depthCurve(static_cast<int8_t>(e[at + 1])) * (source(v, e[at]) * 1365 >> 8) >> 16;
  };
  const int wheelValue = controller(v, 1);
  const int cc1 = wheelValue <= 127 ? wheelValue : 0;
  int32_t total = 0;
  for (int i = 0; i < 2; ++i) {
    const STgLfo& lfo = v.lfo[i];
    int32_t a = conn(i == 0 ? 52 : 54);
    const int wheel = e[50 + i];
    if (wheel != 0) a += (cc1 * 528255 >> 10) * tables::depthCurve(static_cast<int8_t>(wheel)) >> 16;
    const int vibrato = i == 0 ? tables::adjusted(std::min<int>(e[42], 115), controller(v, 77), 115) : e[43];
    const int32_t depth = a + (lfo.fade * tables::depthCurve(vibrato) >> 16);
    if (depth != 0) total += depth * lfo.output >> 14;
  }
  const int32_t envDepth = tables::depthCurve(static_cast<int8_t>(e[39])) + conn(40);
  if (envDepth != 0) total += envDepth * v.pitchEnv.level >> 15;
  return total + conn(36);
}

// Amplitude --------------------------------------------------------------------------------

// The level chain is unsigned: its factors are (volume and expression 0..127, the track and
// group levels and the drum edits 0..255, the velocity level 0..0x7FFF: a 16-bit level word
// × 0..127 / 254).
constexpr int64_t kMaxChannelLevel = 127 * 127 * 255 * 131 >> 21;
constexpr int64_t kMaxGroupLevel = kMaxChannelLevel * 255;
constexpr int64_t kMaxMasterLevel = (kMaxGroupLevel * 16637 >> 21) * (0x10000 * 516) >> 14;
static_assert(fitsUint32(127 * 127 * 255 * 131) && fitsUint32(kMaxGroupLevel * 16637), "channel and group level");
static_assert(fitsUint32(kMaxMasterLevel * 255) && fitsUint32((kMaxMasterLevel * 255 * 129 / 16384) * 255), "drum edits");
static_assert(fitsUint32(int64_t{0xFFFF} * 0xFFFF) && fitsUint32((0x7FFF * 255 >> 7) * (int64_t{0xFFFF} * 0xFFFF / 65536)),
              "velocity and level");
// An LFO's amplitude depth: e × fade × 330 >> 16 is e × fade × 165 >> 15, the same value,
// with the product below 2^32.
static_assert(fitsUint32(255 * kMaxFade * 165), "LFO amplitude depth");
constexpr int64_t kMaxAmplitudeDepth = (kMaxSourceTimesDepth * 441 >> 14) + (255 * kMaxFade * 165 >> 15);
static_assert(fitsInt32(kMaxAmplitudeDepth) && fitsInt32(0x8000 + 2 * (kMaxLfoOutput * kMaxAmplitudeDepth >> 14)),
              "LFO amplitude");
static_assert(fitsUint32(0xFFFF * kMaxLevel), "envelope");

[[gnu::always_inline]] inline int32_t CTgVoicePool::amplitudeTarget(const STgVoice& v) const {
  const uint8_t* e = v.elementRecord;
  const int c = v.channel;
  const auto ccValue = [&](int number, uint8_t own) {
    const int value = v.ownControllers ? own : controller(v, number);
    return value > 127 ? 0 : value;
  };
  uint32_t level = tables::channelLevel(ccValue(7, v.ccVolume), ccValue(11, v.ccExpression), m_tg.sequencerTrackVolume[v.part]);
  level *= v.drumGroup >= 0 ? uint32_t{m_tg.drumGroupLevel[c][v.drumGroup]} : 127u;
  uint32_t g = level * 16637 >> 21;
  g = static_cast<uint32_t>(uint64_t{g} * ((m_tg.masterVolume + 1u) * 516) >> 14);
  if (v.drumKey) {
    const uint32_t edited = static_cast<uint32_t>(uint64_t{g * drumEdit(v, 7)} * 129 / 16384);
    g = drumEdit(v, 6) * edited >> 6;
  }
  g = std::min<uint32_t>(g, 0xFFFF);
  int32_t l = static_cast<int32_t>(static_cast<uint32_t>(v.velocityLevel * e[116] >> 7) * (g * g / 65536) >> 16);
  if (e[119] != 0) {
    int64_t m = int64_t{source(v, e[118])} * static_cast<int8_t>(e[119]) * 220 >> 15;
    if (m != 0) {
      m = std::max<int64_t>(m + 8192, 0);
      l = static_cast<int32_t>(std::min<int64_t>(((m * l >> 16) * m >> 16) * m >> 7, 0xFFFFFF));
    }
  }
  int32_t u = 0x8000;
  for (int i = 0; i < 2; ++i) {
    const STgLfo& lfo = v.lfo[i];
    int32_t depth = connection(v, e + 122 + 2 * i, 441, 14);
    if (e[120 + i] != 0) depth += static_cast<int32_t>(e[120 + i] * static_cast<uint32_t>(lfo.fade) * 165 >> 15);
    if (depth != 0) u += static_cast<int32_t>(int64_t{lfo.output} * depth >> 14);
  }
  const int64_t modulated = u == 0x8000 ? l : int64_t{l} * u >> 15;
  const uint32_t scaled = u < 0 ? 0 : static_cast<uint32_t>(std::min<int64_t>(modulated, 0xFFFF));
  return static_cast<int32_t>(std::min<uint32_t>(scaled * static_cast<uint32_t>(std::max(v.ampEnv.level, 0)) >> 14, 0x7FFF));
}

[[gnu::always_inline]] inline void CTgVoicePool::setAmplitudeRamp(STgVoice& v) {
  STgRenderGroup& g = *v.group;
  const int previous = v.ampTarget;
  v.ampTarget = amplitudeTarget(v);
  g.amplitude.target[v.lane] = static_cast<int16_t>(v.ampTarget);
  g.amplitude.step[v.lane] = to16(rampStep(v.ampTarget, previous));
}

// Filter -----------------------------------------------------------------------------------

// A cutoff sum in 32 bits: its terms (the cutoff byte, key tracking, envelope, velocity, LFO,
// the connections' 64-bit term and a drum key's edit) add up below 2^28.
constexpr int64_t kMaxCutoff = 99 * 0x7FFF + (0x7FFF * 255 * 165 >> 13) * 258 + kMaxLevel * 128 + 64 * 128 * 512 +
                               kMaxLfoOutput * 128 * 2 + (2 * kMaxSourceTimesDepth * 341 >> 7) + 191 * 0x7FFF;
static_assert(fitsInt32(0x7FFF * 255 * 165) && kMaxCutoff < (int64_t{1} << 28), "cutoff");
// The four-stage form's gain: ρ ≤ 0x7FFF, compensation ≤ 13107, level ≤ 0x7FFF.
static_assert(fitsInt32((0x7FFF / 2 + 2048) * 13107) && fitsInt32(((0x7FFF / 2 + 2048) * 13107 / 0x8000) * 0x7FFF), "gain");

[[gnu::always_inline]] inline void CTgVoicePool::updateFilter(STgVoice& v, bool atStart) {
  const uint8_t* e = v.elementRecord;
  const bool fourStage = e[56] == 0;
  const auto cutoffOf = [&](int cutoffByte, int cc, int keyByte, int envByte, int connByte) {
    int32_t u = adjusted(std::min<int>(e[cutoffByte], 99), cc) * 0x7FFF;
    u += (v.keyScale[0] * e[keyByte] * 165 >> 13) * 258;
    u += v.filterEnv.level * static_cast<int8_t>(e[envByte]);
    u += (v.playVelocity - 64) * static_cast<int8_t>(e[envByte + 1]) * 512;
    u += v.lfo[0].output * static_cast<int8_t>(e[envByte + 2]) * 2;
    const int32_t connections = connection(v, e + connByte, 1, 0) + connection(v, e + connByte + 2, 1, 0);
    if (connections != 0) u += static_cast<int32_t>(int64_t{connections} * 341 >> 7);
    return u;
  };
  int32_t cutoff = cutoffOf(64, controller(v, 74), 65, 70, 66);
  if (v.drumKey) cutoff += (drumEdit(v, 0) - 64) * 0x7FFF;
  // The second input: the resonance before its limit, or the high-pass cutoff.
  int32_t second;
  if (fourStage) {
    const int rho = (adjusted(std::min<int>(e[58], 99), controller(v, 71)) + drumResonanceOffset(v)) * 332;
    second = std::clamp(rho + (connection(v, e + 59, 1, 0) * 55 >> 11), 0, 0x7FFF);
  } else {
    second = cutoffOf(79, controller(v, 71), 80, 85, 81);
  }
  // The coefficient, resonance and gain follow from the two inputs and bytes 56 and 57 alone:
  // made again only when one of them has moved since the last update.
  const int32_t form = e[56] << 8 | e[57];
  int32_t k = v.previousCoef, resonance = v.previousResonance, gain = v.previousGain;
  if (atStart || cutoff != v.filterInputs[0] || second != v.filterInputs[1] || form != v.filterInputs[2]) {
    v.filterInputs[0] = cutoff, v.filterInputs[1] = second, v.filterInputs[2] = form;
    k = tables::filterCoefficient(cutoff);
    if (fourStage) {
      const int32_t limit = tables::resonanceLimit(k);
      const int32_t rho = k <= 16384 ? std::min(second, limit) : second * limit >> 15;
      resonance = rho;
      const int32_t level = e[57] >= 99 ? 0x7FFF : e[57] * 331;
      gain = std::min((rho / 2 + 2048) * tables::resonanceCompensation(rho) / 0x8000 * level >> 11, 0x7FFF);
    } else {
      resonance = tables::filterCoefficient(second);
      gain = e[57] >= 99 ? 13107 : e[57] * 265 >> 1;
    }
  }
  STgRenderGroup& g = *v.group;
  const int l = v.lane;
  g.fourStage[l] = fourStage ? -1 : 0;
  g.gainCoef.target[l] = to16(gain), g.gainCoef.target[l + 4] = to16(k), g.resonance.target[l] = to16(resonance);
  if (atStart) {
    g.gainCoef.current[l] = to16(gain), g.gainCoef.current[l + 4] = to16(k), g.resonance.current[l] = to16(resonance);
    g.gainCoef.step[l] = g.gainCoef.step[l + 4] = g.resonance.step[l] = 0;
  } else {
    g.gainCoef.step[l] = to16(rampStep(gain, v.previousGain));
    g.gainCoef.step[l + 4] = to16(rampStep(k, v.previousCoef));
    g.resonance.step[l] = to16(rampStep(resonance, g.resonance.current[l]));
  }
  v.previousGain = gain, v.previousCoef = k, v.previousResonance = resonance;
}

// Pan and sends ----------------------------------------------------------------------------

[[gnu::always_inline]] inline void CTgVoicePool::updatePan(STgVoice& v, bool atStart) {
  const uint8_t* e = v.elementRecord;
  int c = e[149];
  bool random = c == 0;
  if (v.drumKey && c != 0) {
    const int edit = drumEdit(v, 8);
    c = edit != 255 ? edit : v.drumKey[24];
    random = c == 0;
  }
  if (random) c = v.randomPan < 0 ? 64 : v.randomPan;
  int32_t p = c == 0 ? 0x3FFF : (c >= 128 ? 0x7FFF : tables::panPosition(c));
  p += connection(v, e + 150, 109, 12);
  if (!random) {
    int h = v.ownControllers ? v.ccPan : controller(v, 10);
    h = std::min(h, 127);
    if (h < 63) p = p * h >> 6;
    else if (h > 63) p = 32766 - ((127 - h) * (32766 - p) >> 6);
  }
  p = std::clamp(p, 0, 32766);
  STgRenderGroup& g = *v.group;
  const int l = v.lane;
  const int16_t left = v.mainBus ? tables::panLeft(p >> 8) : 0, right = v.mainBus ? tables::panRight(p >> 8) : 0;
  const auto set = [&](int lane, int16_t target) {
    g.pan.target[lane] = target;
    const int32_t current = g.pan.current[lane];
    if (atStart) {
      g.pan.current[lane] = target, g.pan.step[lane] = 0;
    } else if (target > current) {
      g.pan.step[lane] = to16(std::max((target - current) >> 9, 1));
    } else if (target < current) {
      g.pan.step[lane] = to16(std::min((target - current) / 512, -1));
    } else {
      g.pan.step[lane] = 0;
    }
  };
  set(l, left);
  set(l + 4, right);
}

void CTgVoicePool::setSends(STgVoice& v) {
  int reverb = v.ownControllers ? v.ccReverb : controller(v, 91);
  int chorus = v.ownControllers ? v.ccChorus : controller(v, 93);
  reverb = std::min(reverb, 127), chorus = std::min(chorus, 127);
  if (v.drumKey) {
    const int keyChorus = drumEdit(v, 9) != 255 ? drumEdit(v, 9) : v.drumKey[26];
    const int keyReverb = drumEdit(v, 10) != 255 ? drumEdit(v, 10) : v.drumKey[27];
    chorus = chorus * std::min(keyChorus, 127) / 128;
    reverb = reverb * std::min(keyReverb, 127) / 128;
  }
  const auto gain = [](int level) { return static_cast<int16_t>(level >= 127 ? 0x7FFF : level * 256); };
  const bool group1 = m_tg.partUsesEffectGroup1[v.part] != 0;
  STgRenderGroup& g = *v.group;
  const int l = v.lane;
  g.sendA[l] = group1 ? 0 : gain(reverb), g.sendA[l + 4] = group1 ? 0 : gain(chorus);
  g.sendB[l] = group1 ? gain(reverb) : 0, g.sendB[l + 4] = group1 ? gain(chorus) : 0;
}

// The update ---------------------------------------------------------------------------------

void CTgVoicePool::startRamps(STgVoice& v) {
  updateFilter(v, true);
  setAmplitudeRamp(v);
  updatePan(v, true);
}

void CTgVoicePool::controlUpdate(STgVoice& v) {
  if (v.group->held[v.lane]) {
    freeVoice(v);  // a one-shot that has run out
    return;
  }
  v.countdown = kTgControlPeriod;
  const uint8_t* e = v.elementRecord;
  if (e[12 + 7] | e[12 + 9] | e[22 + 7] | e[22 + 9]) scaleLfoRates(v);  // the rate connections' depths
  v.lfo[1].advance(m_random);
  v.lfo[0].advance(m_random);
  if (advanceEnvelopes(v)) {
    freeVoice(v);
    return;
  }
  if (v.portamento != 0) {
    v.portamento = v.portamento > 0 ? std::max(v.portamento - v.portamentoRate, 0) : std::min(v.portamento + v.portamentoRate, 0);
  }
  v.lfo[0].output = v.lfo[0].shape(e[12 + 2]);
  v.lfo[1].output = v.lfo[1].shape(e[22 + 2]);
  v.pitchModulation = pitchModulationOf(v);
  setAmplitudeRamp(v);
  updatePitch(v, false);
  updateFilter(v, false);
  updatePan(v, false);
}

}  // namespace tonegen
