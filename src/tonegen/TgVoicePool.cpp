// The voice pool's life cycle and the block renderer: per span, the voices whose countdown
// has run out act first (free, start or control update), then every render group with a
// sounding voice adds its samples to the six accumulators, which become the bus samples.
#include "tonegen/TgVoicePool.h"

#include <algorithm>
#include <cstring>

#include "tonegen/ToneGenerator.h"

namespace tonegen {
namespace {

const int16_t kSilence[2] = {0, 0};  // the wave base when there is no wave memory
constexpr float kSendScale = 1.52587890625e-05f;  // 2^-16
constexpr float kDryScale = 1.068125e-5f;         // about 0.7 × 2^-16
constexpr int kMaxSpan = 64;

}  // namespace

CTgVoicePool::CTgVoicePool(CToneGenerator& tg)
    : m_tg(tg),
      m_sound(tg.soundData()),
      m_factoryWave(m_sound.waveMemory.empty() ? kSilence : m_sound.waveMemory.data()) {
  for (int v = 0; v < kTgVoices; ++v) {
    m_voices[v].number = v;
    m_voices[v].group = &m_groups[v / kTgLanes];
    m_voices[v].lane = v % kTgLanes;
  }
  reset();
}

void CTgVoicePool::reset() {
  for (int g = 0; g < kTgGroups; ++g) m_groups[g].reset(g, m_factoryWave);
  for (int v = 0; v < kTgVoices; ++v) {
    STgVoice& voice = m_voices[v];
    STgRenderGroup* group = voice.group;
    const int lane = voice.lane;
    voice = STgVoice();
    voice.number = v, voice.group = group, voice.lane = lane;
    voice.countdown = kTgControlPeriod;
    m_nodes[v] = STgNode();
    m_nodes[v].voice = v;
    m_free[v] = v;
  }
  m_freeCount = kTgVoices;
  m_activeCount = 0;
  m_heldCount = 0;
  m_sounding.store(0, std::memory_order_relaxed);
}

bool CTgVoicePool::probeKey(int channel, int part, int key, int32_t* increment, int32_t* level) {
  noteOn(channel, key, 100);
  STgVoice* started = nullptr;
  bool allocated = false;
  for (STgVoice& v : m_voices)
    if (v.startPending && v.key == key && v.part == part) {
      allocated = true;
      startVoice(v);
      if (v.state == Tg_VoiceSounding) started = &v;
      break;
    }
  if (started) {
    *increment = started->group->incrementA[started->lane];
    *level = started->ampTarget;
    freeVoice(*started);
  }
  noteOff(channel, key);
  if (allocated) reset();
  return started != nullptr;
}

void CTgVoicePool::act(STgVoice& v) {
  if (v.ending) freeVoice(v);
  else if (v.startPending) startVoice(v);
  else controlUpdate(v);
}

void CTgVoicePool::render(float* const* buses, int first, int count) {
  for (int done = 0; done < count;) {
    int span = std::min(count - done, kMaxSpan);
    for (STgVoice& v : m_voices) {
      if (v.state == Tg_VoiceFree) continue;
      if (v.countdown <= 0) act(v);
      if (v.state != Tg_VoiceFree) span = std::min(span, v.countdown);
    }
    std::memset(m_acc, 0, sizeof m_acc[0] * span);
    STgRenderGroup* sounding[kTgGroups];
    int n = 0;
    for (int g = 0; g < kTgGroups; ++g) {
      const STgVoice* lanes = &m_voices[g * kTgLanes];
      if (lanes[0].state == Tg_VoiceSounding || lanes[1].state == Tg_VoiceSounding ||
          lanes[2].state == Tg_VoiceSounding || lanes[3].state == Tg_VoiceSounding)
        sounding[n++] = &m_groups[g];
    }
    int g = 0;
    for (; g + 4 <= n; g += 4) renderGroupQuad(*sounding[g], *sounding[g + 1], *sounding[g + 2], *sounding[g + 3], m_acc, span);
    for (; g + 2 <= n; g += 2) renderGroupPair(*sounding[g], *sounding[g + 1], m_acc, span);
    if (g < n) renderGroup(*sounding[g], m_acc, span);
    for (STgVoice& v : m_voices)
      if (v.state != Tg_VoiceFree) v.countdown -= span;
    // Frame by frame, so each frame's six sums are converted together.
    float* out[kTgBusCount];
    for (int b = 0; b < kTgBusCount; ++b) out[b] = buses[b] + first + done;
    for (int i = 0; i < span; ++i) {
      const int32_t* sums = m_acc[i];
      out[0][i] = static_cast<float>(sums[0]) * kSendScale;
      out[1][i] = static_cast<float>(sums[1]) * kSendScale;
      out[2][i] = static_cast<float>(sums[2]) * kSendScale;
      out[3][i] = static_cast<float>(sums[3]) * kSendScale;
      out[4][i] = static_cast<float>(sums[4]) * kDryScale;
      out[5][i] = static_cast<float>(sums[5]) * kDryScale;
    }
    done += span;
  }
}

}  // namespace tonegen
