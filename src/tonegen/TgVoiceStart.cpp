// Voice start: the element's wave (or the drum key's layer) resolved to a sample, the
// sample's positions into the render lane, the base pitch from key, tunings and scale, and
// the pitch-to-increment update that runs at the start and every control period.
#include <algorithm>

#include "tonegen/TgTables.h"
#include "tonegen/TgVoicePool.h"
#include "tonegen/ToneGenerator.h"

namespace tonegen {
namespace {

int be16(const uint8_t* p) { return p[0] << 8 | p[1]; }

int32_t keyFollow(int k, int m) {
  switch (k) {
    case 0: return 60 * 256;
    case 10: return m * 256;
    case 20: return std::min(512 * m - 15360, 0x7FFF);
    case -10: return std::max(30720 - 256 * m, 0);
    default: return std::clamp((k * (m - 60) * 820 >> 5) + 15360, 0, 0x7FFF);
  }
}

int foldNote(int n) {
  while (n < 0) n += 12;
  while (n > 127) n -= 12;
  return n;
}

int softened(int velocity, int cc67) {
  const int v = velocity - tables::softPedal(cc67);
  return v <= 1 ? 0 : v;
}

}  // namespace

void CTgVoicePool::startVoice(STgVoice& v) {
  v.startPending = 0;
  const uint8_t* e = v.elementRecord;
  v.note = foldNote(v.key + static_cast<int8_t>(e[33]) + 12 * static_cast<int8_t>(e[32]) + m_tg.coarseTuneSemis[v.channel]);
  v.portamento = v.portamentoRate = 0;
  if (!(v.drumKey ? resolveDrum(v) : resolveMelodic(v))) {
    freeVoice(v);
    return;
  }
  // Key scaling: two curves of (breakpoint, slope, second key, second slope).
  for (int i = 0; i < 2; ++i) {
    const uint8_t* curve = e + (i == 0 ? 112 : 144);
    const int below = std::min<int>(v.note, curve[2]) - curve[0];
    const int above = std::max<int>(v.note - curve[2], 0);
    v.keyScale[i] = std::clamp(below * static_cast<int8_t>(curve[1]) * 4 + above * static_cast<int8_t>(curve[3]) * 4, -0x7FFF, 0x7FFF);
  }
  STgRenderGroup& g = *v.group;
  const int l = v.lane;
  g.s1[l] = g.s2[l] = g.s3[l] = g.s4[l] = 0;
  const int cc76 = controller(v, 76), cc78 = controller(v, 78);
  const float tempo = m_tg.tempo;
  for (int i = 0; i < 2; ++i) {
    STgLfo& lfo = v.lfo[i];
    const uint8_t* record = e + 12 + 10 * i;
    lfo.start(record, tempo, i == 0 ? cc76 : 64, i == 0 ? cc78 : 64, m_random);
    if (record[0] & 0x80) continue;
    for (const STgVoice& other : m_voices) {  // the part's voices share one LFO
      if (&other == &v || other.state != Tg_VoiceSounding || other.ending || other.part != v.part ||
          other.element != v.element || other.drumKey)
        continue;
      lfo.phase = other.lfo[i].phase, lfo.delay = other.lfo[i].delay, lfo.fade = other.lfo[i].fade;
      break;
    }
  }
  v.randomPan = e[149] == 0 ? m_random.bits(7) : -1;
  v.mainBus = m_tg.partToMainBus[v.part] != 0;
  startEnvelopes(v);
  scaleLfoRates(v);
  setSends(v);
  if (v.state != Tg_VoiceSounding) m_sounding.fetch_add(1, std::memory_order_relaxed);
  v.state = Tg_VoiceSounding;
  v.keyHeld = 1;
  v.ending = 0;
  v.countdown = kTgControlPeriod;
  g.amplitude.current[l] = 0;
  g.gainCoef.current[l] = g.gainCoef.current[l + 4] = 0;
  v.previousGain = v.previousCoef = v.previousResonance = 0;
  v.ampTarget = 0;
  for (STgLfo& lfo : v.lfo) lfo.output = 0;
  updatePitch(v, true);
  startRamps(v);
}

bool CTgVoicePool::resolveMelodic(STgVoice& v) {
  const uint8_t* e = v.elementRecord;
  const int low = std::min(e[10], e[11]), high = std::max(e[10], e[11]);
  if (v.velocity < low || v.velocity > high) return false;
  v.playVelocity = softened(v.velocity, m_tg.controllers[v.channel][67]);

  const int follow = static_cast<int8_t>(e[38]);
  v.keyFollow = keyFollow(follow, v.note);
  const int glideFrom = m_tg.glideFromKey[v.channel];
  const int cc5 = m_tg.controllers[v.channel][5];
  const int rateIndex = cc5 <= 127 ? cc5 : ((e[44] & 1) ? e[45] : 0);
  const int32_t rate = tables::portamentoRate(rateIndex);
  if (glideFrom != 255 && rate != 0) {
    v.portamento = keyFollow(follow, glideFrom) - v.keyFollow;
    v.portamentoRate = rate;
  }

  const uint8_t* ref = v.playVelocity >= e[9] ? e : e + 4;
  const int word = be16(ref);
  const bool user = ref[2] != 0;
  const SampleDirectory& dir = user ? m_sound.user : m_sound.factory;
  if (dir.multisamples.empty()) return false;
  size_t index = word & 0x0FFF;
  if (!user) index = std::min(index, dir.multisamples.size() - 1);
  if (index >= dir.multisamples.size()) return false;
  const Multisample& ms = dir.multisamples[index];
  if (!ms.usable || ms.zoneCount == 0) return false;
  const Zone* zone = nullptr;
  for (int z = 0; z < ms.zoneCount; ++z) {
    const Zone& candidate = dir.zones[ms.firstZone + z];
    if (candidate.highKey >= v.keyFollow / 256) {
      zone = &candidate;
      break;
    }
  }
  if (!zone || !zone->usable) return false;
  v.sample = &dir.samples[zone->sampleHeader];
  v.drumGroup = -1;
  v.levelWord = ref[3] << 8 | zone->level;
  const int32_t cents = zone->tuning / 2 + static_cast<int16_t>(be16(e + 34));
  v.offset = v.keyFollow - zone->rootKey * 256 + cents * 656 / 256 + 2 * v.sample->pitchCorrection +
             scaleOffset(v.part, v.channel, v.note);
  const int16_t* base = user ? m_sound.userWaveData.data() : m_factoryWave;
  placeSample(v, base, (word & 0x8000) != 0, (word & 0x4000) != 0);
  return true;
}

bool CTgVoicePool::resolveDrum(STgVoice& v) {
  const uint8_t* key = v.drumKey;
  const uint8_t* layer = v.velocity < key[30] ? key + 12 : key;
  v.layer = layer;
  const bool user = layer[0] != 0;
  const SampleDirectory& dir = user ? m_sound.user : m_sound.factory;
  if (dir.drumSamples.empty()) return false;
  size_t index = static_cast<size_t>(be16(layer + 2));
  if (!user) index = std::min(index, dir.drumSamples.size() - 1);
  if (index >= dir.drumSamples.size() || !dir.drumSamples[index].usable) return false;
  const DrumSample& drum = dir.drumSamples[index];
  v.sample = &dir.samples[drum.sampleHeader];
  v.drumGroup = drum.group < kTgDrumGroups ? drum.group : -1;
  v.playVelocity = softened(v.velocity, m_tg.controllers[v.channel][67]);
  v.keyFollow = keyFollow(static_cast<int8_t>(v.elementRecord[38]), 60 - v.drumKeyOffset);
  const uint8_t* edit = m_tg.drumKeyEdit[v.channel][v.key];
  const int32_t cents = 100 * (static_cast<int8_t>(layer[5]) + edit[4] - 64) + static_cast<int8_t>(layer[6]) + edit[5] - 64;
  v.offset = v.keyFollow - 60 * 256 + cents * 656 / 256 + 2 * v.sample->pitchCorrection +
             scaleOffset(v.part, v.channel, v.note);
  v.levelWord = 127 << 8 | layer[4];
  const int16_t* base = user ? m_sound.userWaveData.data() : m_factoryWave;
  placeSample(v, base, (layer[1] & 1) != 0, (layer[1] & 2) != 0);
  return true;
}

void CTgVoicePool::placeSample(STgVoice& v, const int16_t* base, bool alternative, bool reverse) {
  STgRenderGroup& g = *v.group;
  const int l = v.lane;
  const SampleHeader& s = *v.sample;
  g.wave[l] = base;
  g.fraction[l] = 0;
  g.looped[l] = 0;
  g.held[l] = 0;
  if (reverse && s.reverseUsable) {
    g.position[l] = s.reverseStart;
    g.loopStart[l] = g.end[l] = static_cast<int32_t>(s.reverseEnd);
    g.loopOn[l] = 0;
    g.reverse[l] = 1;
    g.last[l] = s.reverseStart;
  } else {
    g.position[l] = alternative ? s.altStart : s.start;
    g.loopStart[l] = static_cast<int32_t>(s.loopStart);
    const bool drumOneShot = v.drumKey && s.oneShot();
    g.end[l] = static_cast<int32_t>(drumOneShot && s.end > g.position[l] ? s.end - 1 : s.end);
    g.loopOn[l] = !s.oneShot();
    g.reverse[l] = 0;
    g.last[l] = s.end;
  }
  v.looping = g.loopOn[l] != 0;
  v.loopLength = g.end[l] - g.loopStart[l];
}

int32_t CTgVoicePool::scaleOffset(int part, int channel, int n) {
  const STgScale& scale = m_tg.partScale[part];
  const int type = scale.type;
  const int key = std::clamp<int>(scale.key, 0, 11);
  const int d = ((n - key) % 12 + 12) % 12;
  n = std::clamp(n, 0, 127);
  int cents = 0;
  if (type == 1 || type == 2) cents = tables::scaleCents(type, d) - tables::scaleKeyCorrection(type, key);
  else if (type >= 3 && type <= 8) cents = tables::scaleCents(type, d);
  else if (type == 9) cents = tables::stretchCents(n);
  else if (type == 10) cents = m_tg.userScale[d];
  else if (type == 11) cents = m_tg.quarterToneScale[d];
  else if (type >= 12 && type <= 25) cents = m_tg.extraScaleTables[type - 12][d];
  else if (type == 26) cents = m_tg.noteTuningTable[n];
  else if (type == 27) cents = m_tg.partUserScale[channel][d];
  int32_t offset = cents * 656 >> 8;
  const int depth = std::clamp<int>(scale.extra, 0, 8);
  if (depth != 0) offset += (m_random.bits(15) << depth) >> 14;
  return offset;
}

// Pitch relative to the sample, capped by the loop length so that a step never runs far
// past a short loop, turned into the lane's increments (1.5 ×: 48 kHz samples at 32 kHz).
void CTgVoicePool::updatePitch(STgVoice& v, bool atStart) {
  const int c = v.channel;
  const int32_t m = v.offset + v.portamento + v.pitchModulation +
                    ((m_tg.fineTune[c] + m_tg.masterFineTune) * 656 >> 8) +
                    (m_tg.bendRange[c] * 4 * m_tg.pitchBend[c] >> 7);
  STgRenderGroup& g = *v.group;
  if (!atStart && m == v.pitch) {  // the next increments are this pitch's already
    g.incrementA[v.lane] = v.nextIncrementA, g.incrementB[v.lane] = v.nextIncrementB;
    return;
  }
  v.pitch = m;
  int32_t cap = 0x6000, fixed = 0x1FFFFF;
  if (v.looping && v.loopLength < 256) {
    const int32_t l = v.loopLength;
    if (l >= 128) cap = 21504, fixed = 16 * 65536;
    else if (l >= 64) cap = 18432, fixed = 8 * 65536;
    else if (l >= 32) cap = 15360, fixed = 4 * 65536;
    else if (l >= 16) cap = 12288, fixed = 2 * 65536;
    else cap = 9216, fixed = 65536;
  }
  int32_t a = fixed, b = fixed;
  if (m <= cap) {
    a = tables::pitchToIncrement(m);
    b = tables::pitchToIncrement(m + v.sample->loopPitchOffset);
  }
  a = a * 3 / 2, b = b * 3 / 2;
  if (atStart) {
    g.incrementA[v.lane] = a, g.incrementB[v.lane] = b;
  } else {
    g.incrementA[v.lane] = v.nextIncrementA, g.incrementB[v.lane] = v.nextIncrementB;
  }
  v.nextIncrementA = a, v.nextIncrementB = b;
}

}  // namespace tonegen
