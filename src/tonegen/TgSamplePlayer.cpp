/*
 * Plays a single sample, one output value per call. Setup turns four layer bytes into a sample
 * header with its start, loop and end positions; each step interpolates at the current position,
 * advances by the increment and scales by the gain. Setup first resets the whole player and
 * assigns neither increments nor gain, so a caller's values for those must go in after it. An
 * endMark of -1 mutes the player until a restart or a new setup.
 */
#include "tonegen/TgSamplePlayer.h"

#include "tonegen/TgRenderGroup.h"

namespace tonegen {
namespace {

constexpr int32_t kFractionMask = (1 << kTgFractionBits) - 1;
// Borrowed, not owned: the player set here must stay alive until another one or null replaces it.
STgSamplePlayer* g_currentPlayer = nullptr;

}  // namespace

void STgSamplePlayer::restart() {
  if (!wave) return;
  position = start;
  fraction = 0;
  looped = 0;
  endMark = 0;
}

bool tgSetupSamplePlayer(const SoundData& sound, const uint8_t* layer, STgSamplePlayer& p) {
  p = STgSamplePlayer();
  if (!layer) return false;
  const bool user = layer[0] != 0;
  const SampleDirectory& dir = user ? sound.user : sound.factory;
  const std::vector<int16_t>& words = user ? sound.userWaveData : sound.waveMemory;
  const size_t index = static_cast<size_t>(layer[2] << 8 | layer[3]);
  if (index >= dir.drumSamples.size() || !dir.drumSamples[index].usable || words.empty()) return false;
  const SampleHeader& s = dir.samples[static_cast<size_t>(dir.drumSamples[index].sampleHeader)];
  p.sampleHeader = static_cast<uint16_t>(dir.drumSamples[index].sampleHeader);
  p.userData = user;
  p.alternativeStart = layer[1] & 1;
  p.reverseFlag = (layer[1] >> 1) & 1;
  // p.wave is assigned only once every check has passed, and both restart and step test it first.
  if (p.reverseFlag ? !s.reverseUsable : !s.usable) return false;
  p.wave = words.data();
  p.level = 1.0f;
  p.loop = !s.oneShot();
  if (p.reverseFlag) {
    p.direction = 1;
    p.loop = 0;
    p.start = static_cast<int32_t>(s.reverseStart);
    p.loopStart = p.end = static_cast<int32_t>(s.reverseEnd);
  } else {
    p.start = static_cast<int32_t>(p.alternativeStart ? s.altStart : s.start);
    p.loopStart = static_cast<int32_t>(s.loopStart);
    p.end = static_cast<int32_t>(s.end);
  }
  p.position = p.start;
  p.endMark = 0;
  return true;
}

int32_t tgSamplePlayerStep(STgSamplePlayer& p) {
  if (!p.wave || p.endMark == -1) return 0;
  if (p.direction == 0 ? p.position >= p.end : p.position <= p.end) {  // an empty sample
    p.endMark = -1;
    return 0;
  }
  const int32_t inc = p.looped ? p.incrementAfterLoop : p.increment;
  const int32_t t = p.fraction + inc;
  const int32_t s0 = p.wave[p.position];
  int32_t value;
  if (p.direction == 0) {
    value = s0 + ((p.fraction * (p.wave[p.position + 1] - s0)) >> kTgFractionBits);
    p.position += t >> kTgFractionBits;
    p.fraction = t & kFractionMask;
    if (p.position >= p.end) {
      const int32_t length = p.end - p.loopStart;
      if (p.loop && length > 0) {
        p.looped = 1;
        // The overshoot carries into the loop: with loopStart 100, end 110 and position 123, play
        // resumes at 100 + 13 % 10 = 103.
        p.position = p.loopStart + (p.position - p.end) % length;
      } else {
        // The value already computed is still returned; silence begins with the next call.
        p.endMark = -1;
      }
    }
  } else {
    value = s0 + ((p.fraction * (p.wave[p.position - 1] - s0)) >> kTgFractionBits);
    p.position -= t >> kTgFractionBits;
    p.fraction = t & kFractionMask;
    if (p.position <= p.end) p.endMark = -1;
  }
  return static_cast<int32_t>(static_cast<float>(value) * p.gain);
}

void tgSetSamplePlayer(STgSamplePlayer* player) { g_currentPlayer = player; }

void tgSamplePlayerNext(int32_t* out) { *out = g_currentPlayer ? tgSamplePlayerStep(*g_currentPlayer) : 0; }

}  // namespace tonegen
