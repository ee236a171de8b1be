// Note handling: held keys and note priorities per channel, mono and legato parts, the
// voice nodes with allocation and stealing, pedals and releases.
#include <algorithm>
#include <climits>
#include <cstring>

#include "tonegen/TgTables.h"
#include "tonegen/TgVoicePool.h"
#include "tonegen/ToneGenerator.h"

namespace tonegen {
namespace {

// noteByPriority words: previous highest, lowest, last; current highest, lowest, last.
enum { kPrevHigh, kPrevLow, kPrevLast, kHigh, kLow, kLast };

// Program flags (byte 16) and drum-key flags (byte 29).
constexpr uint8_t kFlagMono = 0x04, kFlagLegato = 0x08, kFlagRetriggerCut = 0x40, kFlagNoRelease = 0x80;
// Byte 29 is read per drum key. Without kKeyOwnData a key borrows another key's record, and
// without kKeyNoteOff the key-up is ignored and the node stays key-held.
constexpr uint8_t kKeyOwnData = 0x01, kKeySameKeyCut = 0x02, kKeyEnabled = 0x04, kKeyNoteOff = 0x08;

}  // namespace

// Held keys ------------------------------------------------------------------------------

void CTgVoicePool::holdKey(int c, int k, int v) {
  // Entries are appended, so m_held stays in order of key presses, oldest first. The last-note
  // priority depends on that order. A key pressed twice gets two entries, and releaseHeldKey
  // clears both.
  m_tg.lastKey[c] = static_cast<uint8_t>(k);
  m_tg.lastVelocity[c] = static_cast<uint8_t>(v);
  if (m_heldCount == kTgHeldKeys) {  // the oldest entry is reused
    std::memmove(m_held, m_held + 1, sizeof m_held[0] * (kTgHeldKeys - 1));
    --m_heldCount;
  }
  m_held[m_heldCount++] = {c, k, v, 1, static_cast<uint8_t>(m_tg.controllers[c][64] >= 64),
                           static_cast<uint8_t>(m_tg.sostenutoLatch[c] >= 64), 0};
  recomputePriorities(c);
}

void CTgVoicePool::releaseHeldKey(int c, int k) {
  for (int i = 0; i < m_heldCount; ++i) {
    STgHeldKey& e = m_held[i];
    // The entry may outlive the key when a pedal holds it, but with held at 0 it no longer counts
    // for the priorities.
    if (e.channel == c && e.key == k) e.held = 0, e.excluded = 0;
  }
  dropLooseKeys(c);
  recomputePriorities(c);
}

// Compacts the list in place without changing its order. Entries of other channels pass through
// untouched.
void CTgVoicePool::dropLooseKeys(int c) {
  int kept = 0;
  for (int i = 0; i < m_heldCount; ++i) {
    const STgHeldKey& e = m_held[i];
    if (e.channel != c || e.held || e.damperHeld || e.sostenutoHeld) m_held[kept++] = e;
  }
  m_heldCount = kept;
}

// Each call moves the current priorities to the previous ones, so a key event must call this once,
// before monoPair compares the two. With 60 and 64 held, releasing 64 gives previous highest 64
// and current highest 60. -1 means that no key counts.
void CTgVoicePool::recomputePriorities(int c) {
  int32_t* p = m_tg.noteByPriority[c];
  p[kPrevHigh] = p[kHigh], p[kPrevLow] = p[kLow], p[kPrevLast] = p[kLast];
  p[kHigh] = p[kLow] = p[kLast] = -1;
  for (int i = 0; i < m_heldCount; ++i) {
    const STgHeldKey& e = m_held[i];
    if (e.channel != c || !e.held || e.excluded) continue;
    if (p[kHigh] < 0 || e.key > p[kHigh]) p[kHigh] = e.key;
    if (p[kLow] < 0 || e.key < p[kLow]) p[kLow] = e.key;
    // Later entries overwrite earlier ones, which leaves the most recently pressed key that is
    // still down.
    p[kLast] = e.key;
  }
}

// Parts ----------------------------------------------------------------------------------

int CTgVoicePool::partMode(int part) const {
  // Bits 4-5 of the mode choose the note priority: 0 lowest, 1 highest, otherwise last. The part's
  // own setting can override the program: 1 forces poly, 2 mono with last-note priority, 3 mono
  // with highest-note priority.
  int mode = m_tg.partProgram[part][16];
  switch (uint8_t(m_tg.partPolyMode[part])) {
    case 1: mode &= ~kFlagMono; break;
    case 2: mode = (mode & ~0x30) | kFlagMono | 0x20; break;
    case 3: mode = (mode & ~0x30) | kFlagMono | 0x10; break;
    default: break;
  }
  return mode;
}

void CTgVoicePool::monoPair(int part, int c, int& previous, int& current) const {
  const int32_t* p = m_tg.noteByPriority[c];
  switch ((partMode(part) >> 4) & 3) {
    case 0: previous = p[kPrevLow], current = p[kLow]; break;
    case 1: previous = p[kPrevHigh], current = p[kHigh]; break;
    default: previous = p[kPrevLast], current = p[kLast]; break;
  }
}

void CTgVoicePool::noteOn(int c, int k, int velocity) {
  if (c < 0 || c >= kTgParts || k < 0 || k > 127) return;
  // The key must be entered first, because monoPair and the glide source below read the priorities
  // that holdKey has just shifted.
  holdKey(c, k, velocity);
  for (int i = 0; i < kTgParts; ++i) {
    if (m_tg.receiveChannel[i] != c) continue;
    const int mode = partMode(i);
    if (mode & kFlagMono) {
      m_tg.partMonoVelocity[i] = static_cast<uint8_t>(velocity);
      int p, n;
      monoPair(i, c, p, n);
      if (p != -1) {
        m_tg.glideFromKey[c] = static_cast<uint8_t>(p);
        // The winning key did not change, so the new key stays silent. With highest-note priority
        // and 64 held, pressing 60 gives p = n = 64.
        if (n == p || n == -1) continue;
        // Legato moves the sounding voices only when another key was already down. The first key
        // of a phrase falls through to a normal start.
        if (mode & kFlagLegato) {
          retune(i, n);
          continue;
        }
      }
      cutPartVoices(i, -1, true);
      if (n != -1) startNote(i, n, velocity);
      continue;
    }
    const int previousLast = m_tg.noteByPriority[c][kPrevLast];
    // A poly part glides from the key that was last before this one. With no earlier key down, the
    // old glide source is kept.
    if (previousLast != -1) m_tg.glideFromKey[c] = static_cast<uint8_t>(previousLast);
    const uint8_t* kit = m_tg.partIsDrumKit[i] ? m_tg.partDrumKit[i] : nullptr;
    if ((mode & kFlagRetriggerCut) || (kit && (kit[29] & kKeySameKeyCut))) cutPartVoices(i, k, false);
    startNote(i, k, velocity);
  }
}

// Earlier voices of the part on the key (allKeys: on any key): releasing ones always, held
// ones by the program's and the drum key's flags (allKeys: all of them).
void CTgVoicePool::cutPartVoices(int part, int key, bool allKeys) {
  const int mode = partMode(part);
  for (int n = 0; n < kTgVoices; ++n) {
    STgNode& node = m_nodes[n];
    STgVoice& v = m_voices[n];
    if (node.active) {
      if (node.part != part || (!allKeys && node.key != key)) continue;
      bool cut = allKeys || (mode & kFlagRetriggerCut);
      // A pedal protects an active note from the weaker cut rules below, but not from
      // kFlagRetriggerCut or allKeys.
      const bool pedalled = node.damperHeld || node.sostenutoHeld;
      if (!cut && node.drumKey) {
        const uint8_t flags = node.drumKey[29];
        // With kKeySameKeyCut the old hit is cut even under a pedal. With kKeyNoteOff alone it is
        // cut only when no pedal holds it, and with neither flag the hits overlap.
        cut = (flags & (kKeySameKeyCut | kKeyNoteOff)) && ((flags & kKeySameKeyCut) || !pedalled);
      } else if (!cut && !(mode & kFlagNoRelease)) {
        cut = !pedalled;
      }
      if (cut) cutNode(n);
    } else if (v.state != Tg_VoiceFree && !v.ending && v.part == part && (allKeys || v.key == key)) {
      // The node is already on the free list here, so only the release tail is faded. Voices
      // already ending are skipped, as a second call would restart their fade.
      endVoice(v, kTgEndFade);
    }
  }
}

// The node becomes available at once while its voice is still fading. If it is handed out again
// before the fade is over, assign takes over the lane.
void CTgVoicePool::cutNode(int n) {
  endVoice(m_voices[n], kTgEndFade);
  moveToFree(n);
}

void CTgVoicePool::retune(int part, int key) {
  for (int n = 0; n < kTgVoices; ++n) {
    STgVoice& v = m_voices[n];
    if (!m_nodes[n].active || v.part != part || v.state != Tg_VoiceSounding || v.drumKey) continue;
    // Pitch is counted in 1/256 of a key: from 60 to 64 adds 1024 to both the offset and the key
    // follow.
    const int32_t delta = (key - v.key) * 256;  // the same note, moved: no new attack
    v.offset += delta;
    v.keyFollow += delta;
    v.key = m_nodes[n].key = key;
  }
}

void CTgVoicePool::startNote(int part, int key, int velocity) {
  const uint8_t* program = m_tg.partProgram[part];
  const int c = m_tg.receiveChannel[part];
  const uint8_t* kit = m_tg.partIsDrumKit[part] ? m_tg.partDrumKit[part] : nullptr;
  const auto fill = [&](int n, int element, const uint8_t* drumKey, int exclusive, int offset) {
    STgNode& node = m_nodes[n];
    const uint8_t* record = program + kProgramHeadSize + kElementSize * element;
    node.channel = c, node.part = part, node.key = key, node.velocity = velocity;
    node.element = element, node.exclusiveGroup = exclusive, node.drumKeyOffset = offset;
    // A negative delay marks an element that starts at key-off; assign tests the sign.
    node.startDelay = tables::startDelay(record[8]) * 64;
    // A note struck while the pedal is down is held by it from the start, so a later noteOff
    // leaves it sounding until the pedal rises.
    node.damperHeld = m_tg.controllers[c][64] >= 64;
    node.sostenutoHeld = m_tg.sostenutoLatch[c] >= 64;
    node.keyHeld = 1;
    node.program = program, node.common = program + 60, node.elementRecord = record, node.drumKey = drumKey;
  };

  if (kit) {
    const uint8_t* record = kit + kDrumKeySize * key;
    int offset = 0;
    if (!(record[29] & kKeyOwnData)) {  // borrows a later key's record
      // Finds the next key with its own data, then goes byte 28 further. For key 36 with byte 28 =
      // 2 and the next own-data key at 38, j is 2, the record comes from key 40 and the offset is
      // 4. Running past key 127 plays nothing.
      int j = 1;
      while (key + j < 128 && !(kit[kDrumKeySize * (key + j) + 29] & kKeyOwnData)) ++j;
      const int from = key + record[28] + j;
      if (key + j >= 128 || from > 127) return;
      offset = record[28] + j;
      record = kit + kDrumKeySize * from;
    }
    if (!(record[29] & kKeyEnabled)) return;
    // Byte 28 has two uses: a group number in a key with its own data, a distance in a borrowing
    // key. Group 0 means no exclusion.
    const int exclusive = (record[29] & kKeyOwnData) ? record[28] : 0;
    if (exclusive != 0) {
      for (int n = 0; n < kTgVoices; ++n) {
        const STgNode& node = m_nodes[n];
        STgVoice& v = m_voices[n];
        // A node keeps its part, group and drum key after it goes to the free list, so this also
        // finds hits that are still ringing out. The loop runs before allocate, so the new hit
        // cannot cut itself.
        if (node.part != part || node.exclusiveGroup != exclusive || !node.drumKey) continue;
        if (node.active) cutNode(n);
        else if (v.state != Tg_VoiceFree && !v.ending) endVoice(v, kTgEndFade);
      }
    }
    const int n = allocate();
    fill(n, 0, record, exclusive, offset);
    assign(n);
    return;
  }

  const int elements = program[59];
  // An element count outside 1..kMaxElements plays nothing and keeps taken[] within bounds.
  if (elements < 1 || elements > static_cast<int>(kMaxElements)) return;
  int taken[kMaxElements];
  for (int e = 0; e < elements; ++e) taken[e] = allocate();  // each marked taken at once
  for (int e = 0; e < elements; ++e) {
    fill(taken[e], e, nullptr, 0, 0);
    assign(taken[e]);
  }
}

// Allocation -----------------------------------------------------------------------------

// The head of the free list, or a stolen node: the oldest released (a damper-held node counts
// as released), else the oldest. The node is key-held at once, so that the next allocation
// of the same note cannot take it back.
int CTgVoicePool::allocate() {
  int n;
  if (m_freeCount > 0) {
    // Nodes are freed to the tail and taken from the head, so the node freed longest ago goes
    // first and recent release tails ring on as long as possible.
    n = m_free[0];
    std::memmove(m_free, m_free + 1, sizeof m_free[0] * --m_freeCount);
  } else {
    int at = 0;
    // The active list runs from oldest to newest allocation, so the first match is the oldest. If
    // every node is held by key or sostenuto, at stays 0 and the oldest one is taken.
    for (int i = 0; i < m_activeCount; ++i) {
      const STgNode& node = m_nodes[m_active[i]];
      if (!node.keyHeld && !node.sostenutoHeld) {
        at = i;
        break;
      }
    }
    n = m_active[at];
    std::memmove(m_active + at, m_active + at + 1, sizeof m_active[0] * (--m_activeCount - at));
  }
  // Appending keeps the list in age order. A stolen node's voice is still sounding at this point;
  // assign fades it.
  m_active[m_activeCount++] = n;
  m_nodes[n].active = 1;
  m_nodes[n].keyHeld = 1;
  m_nodes[n].sostenutoHeld = 0;
  return n;
}

void CTgVoicePool::moveToFree(int n) {
  STgNode& node = m_nodes[n];
  // A node is on one list at a time, and active tells which. An active node must be present in
  // m_active, as the search result is used unchecked.
  if (node.active) {
    const int* at = std::find(m_active, m_active + m_activeCount, n);
    const int i = static_cast<int>(at - m_active);
    std::memmove(m_active + i, m_active + i + 1, sizeof m_active[0] * (--m_activeCount - i));
    node.active = 0;
  } else {
    // releaseNode can arrive here after freeVoice has already returned the node. Taking the old
    // entry out first prevents a duplicate, which would hand one node to two notes.
    const int* at = std::find(m_free, m_free + m_freeCount, n);
    if (at != m_free + m_freeCount) {
      const int i = static_cast<int>(at - m_free);
      std::memmove(m_free + i, m_free + i + 1, sizeof m_free[0] * (--m_freeCount - i));
    }
  }
  m_free[m_freeCount++] = n;
}

void CTgVoicePool::assign(int n) {
  const STgNode& node = m_nodes[n];
  STgVoice& v = m_voices[n];
  v.channel = node.channel, v.part = node.part, v.key = node.key, v.velocity = node.velocity;
  v.element = node.element, v.drumKeyOffset = node.drumKeyOffset;
  v.program = node.program, v.common = node.common, v.elementRecord = node.elementRecord, v.drumKey = node.drumKey;
  // Drops any controller values that copyPartCCsToKeyVoices froze for the previous note.
  v.ownControllers = 0;
  if (v.state == Tg_VoiceSounding) {
    // A stolen voice still sounds its old note, so the lane is ramped towards zero and the new
    // note waits as startPending.
    STgRenderGroup& g = *v.group;
    const int16_t current = g.amplitude.current[v.lane];
    g.amplitude.target[v.lane] = 0;
    g.amplitude.step[v.lane] = static_cast<int16_t>(-std::max(current / kTgStealFade, 1));
  } else {
    v.state = Tg_VoiceWaiting;
  }
  v.keyOffElement = node.startDelay < 0;
  // The steal fade is added even when nothing was stolen, so elements with equal delays start
  // together whichever nodes they got. A key-off element waits at INT32_MAX until a release sets
  // its countdown to 0.
  v.countdown = v.keyOffElement ? INT32_MAX : node.startDelay + kTgStealFade;
  v.ending = 0;
  v.startPending = 1;
  v.keyHeld = 1;
}

// Releases -------------------------------------------------------------------------------

void CTgVoicePool::noteOff(int c, int k) {
  if (c < 0 || c >= kTgParts || k < 0 || k > 127) return;
  releaseHeldKey(c, k);
  for (int i = 0; i < kTgParts; ++i) {
    if (m_tg.receiveChannel[i] != c) continue;
    const int mode = partMode(i);
    const auto releaseActive = [&](bool anyKey) {
      for (int n = 0; n < kTgVoices; ++n) {
        STgNode& node = m_nodes[n];
        if (!node.active || node.part != i || (!anyKey && node.key != k)) continue;
        // These notes ignore the key-up: keyHeld stays set, so raising a pedal does not release
        // them either.
        if (node.drumKey ? !(node.drumKey[29] & kKeyNoteOff) : (mode & kFlagNoRelease) != 0) continue;
        // Cleared even under a pedal, since damper and sostenuto look at it later to decide what
        // to release.
        node.keyHeld = 0;
        STgVoice& v = m_voices[n];
        if (v.startPending && v.keyOffElement) v.countdown = 0;  // a key-off element starts now
        else if (!node.damperHeld && !node.sostenutoHeld) releaseNode(n);
      }
    };
    if (mode & kFlagMono) {
      int p, n;
      // With last-note priority, 60 then 64 held and 64 released, p is 64 and n is 60: the part
      // returns to 60. If the released key was not the winning one, n equals p and nothing
      // changes.
      monoPair(i, c, p, n);
      if (p != -1) m_tg.glideFromKey[c] = static_cast<uint8_t>(p);
      if (n == -1) {
        // Older tails are faded before releaseActive runs. In the reverse order the notes it has
        // just released would have inactive nodes and be cut here instead of playing their
        // release.
        for (int v = 0; v < kTgVoices; ++v) {
          STgVoice& voice = m_voices[v];
          if (!m_nodes[v].active && voice.part == i && voice.state != Tg_VoiceFree && !voice.ending)
            endVoice(voice, kTgEndFade);
        }
        releaseActive(true);
      } else if (n != p) {
        if (mode & kFlagLegato) {
          retune(i, n);
        } else {
          cutPartVoices(i, -1, true);
          // The returning key is struck with the velocity of the part's latest note-on, not its
          // own.
          startNote(i, n, m_tg.partMonoVelocity[i]);
        }
      }
      continue;
    }
    const int previousLast = m_tg.noteByPriority[c][kPrevLast];
    if (previousLast != -1) m_tg.glideFromKey[c] = static_cast<uint8_t>(previousLast);
    releaseActive(false);
  }
}

void CTgVoicePool::releaseNode(int n) {
  // The node joins the free list while the voice may still play its release, so a tail can be
  // replaced by a new note without stealing a held one.
  releaseVoice(m_voices[n]);
  moveToFree(n);
}

void CTgVoicePool::releaseVoice(STgVoice& v) {
  v.keyHeld = 0;
  // The note has not begun. A key-off element starts now; a lane still fading a stolen note drops
  // the new start and finishes its fade; a waiting voice is freed.
  if (v.startPending) {
    if (v.keyOffElement) {
      v.countdown = 0;
    } else if (v.state == Tg_VoiceSounding) {
      v.startPending = 0;
      endVoice(v, kTgEndFade);
    } else {
      freeVoice(v);
    }
    return;
  }
  if (v.state != Tg_VoiceSounding || v.ending) return;
  releaseEnvelopes(v);
  v.countdown = kTgControlPeriod;
}

void CTgVoicePool::damper(int c, int x) {
  if (c < 0 || c >= kTgParts) return;
  const bool down = x >= 64;
  for (int i = 0; i < m_heldCount; ++i)
    if (m_held[i].channel == c) m_held[i].damperHeld = down && m_held[i].held;
  if (!down) {
    dropLooseKeys(c);
    recomputePriorities(c);
  }
  for (int n = 0; n < kTgVoices; ++n) {
    STgNode& node = m_nodes[n];
    if (!node.active || node.channel != c) continue;
    // Released nodes have left the active list, so pressing the pedal catches only notes that are
    // still active.
    node.damperHeld = down;
    // The pedal's rise releases just those notes that neither the key nor the sostenuto still
    // holds.
    if (!down && !node.keyHeld && !node.sostenutoHeld) releaseNode(n);
  }
}

void CTgVoicePool::sostenuto(int c, int x) {
  if (c < 0 || c >= kTgParts) return;
  const bool damperDown = m_tg.controllers[c][64] >= 64;
  if (x >= 64) {
    for (int i = 0; i < m_heldCount; ++i)
      if (m_held[i].channel == c) m_held[i].sostenutoHeld = damperDown || m_held[i].held;
    // Stores the damper's value, not x. Notes started later are therefore sostenuto-held only if
    // the damper was down when this pedal was pressed.
    m_tg.sostenutoLatch[c] = m_tg.controllers[c][64];
    for (int n = 0; n < kTgVoices; ++n) {
      STgNode& node = m_nodes[n];
      if (node.active && node.channel == c && (damperDown || node.keyHeld)) node.sostenutoHeld = 1;
    }
    return;
  }
  for (int i = 0; i < m_heldCount; ++i)
    if (m_held[i].channel == c) m_held[i].sostenutoHeld = 0;
  dropLooseKeys(c);
  recomputePriorities(c);
  m_tg.sostenutoLatch[c] = 0;
  for (int n = 0; n < kTgVoices; ++n) {
    STgNode& node = m_nodes[n];
    if (!node.active || node.channel != c) continue;
    node.sostenutoHeld = 0;
    if (!node.keyHeld && !node.damperHeld) releaseNode(n);
  }
}

void CTgVoicePool::releaseKeys(int c) {
  // Goes through noteOff, so notes under a pedal keep sounding until it rises.
  for (int k = 0; k < 128; ++k) noteOff(c, k);
}

void CTgVoicePool::endVoices(int c) {
  for (int n = 0; n < kTgVoices; ++n) {
    STgVoice& v = m_voices[n];
    if (v.state == Tg_VoiceFree || v.channel != c) continue;
    if (!v.ending) endVoice(v, kTgEndFade);
    // endVoice leaves the node alone, so an active one has to be returned here. Pedals and key
    // flags are not consulted.
    if (m_nodes[n].active) moveToFree(n);
  }
}

void CTgVoicePool::copyPartCCsToKeyVoices(int c) {
  for (int n = 0; n < kTgVoices; ++n) {
    STgVoice& v = m_voices[n];
    if (!m_nodes[n].active || m_nodes[n].channel != c || m_nodes[n].drumKey || v.state == Tg_VoiceFree || v.ending) continue;
    const auto& cc = m_tg.controllers[c];
    // The voice now carries its own copy of the channel's values, until assign reuses it.
    v.ownControllers = 1;
    v.ccVolume = cc[7], v.ccExpression = cc[11], v.ccPan = cc[10], v.ccChorus = cc[93], v.ccReverb = cc[91];
  }
  for (int i = 0; i < m_heldCount; ++i)
    if (m_held[i].channel == c) m_held[i].excluded = 1;
}

// Voice endings ---------------------------------------------------------------------------

// A sounding voice fades out over `fade` samples and is then freed; a waiting one is
// cancelled at once.
void CTgVoicePool::endVoice(STgVoice& v, int fade) {
  if (v.state != Tg_VoiceSounding) {
    cancelVoice(v);
    return;
  }
  STgRenderGroup& g = *v.group;
  const int16_t current = g.amplitude.current[v.lane];
  g.amplitude.target[v.lane] = 0;
  // Division rounds towards zero, so a level of 100 over 300 samples would give step 0 and no
  // fade. The minimum of 1 keeps it falling.
  g.amplitude.step[v.lane] = static_cast<int16_t>(-std::max(current / fade, 1));
  v.ending = 1;
  v.startPending = 0;
  v.countdown = fade;
}

void CTgVoicePool::cancelVoice(STgVoice& v) {
  // Must come before the state changes, or the sounding count would never go down.
  if (v.state == Tg_VoiceSounding) m_sounding.fetch_sub(1, std::memory_order_relaxed);
  v.state = Tg_VoiceFree;
  v.keyHeld = v.ending = v.keyOffElement = v.startPending = 0;
  v.countdown = kTgControlPeriod;
  v.group->clearLane(v.lane);
}

// A voice that finished by itself, or whose fade is over: freed, its node returned.
void CTgVoicePool::freeVoice(STgVoice& v) {
  cancelVoice(v);
  // A released voice's node is already on the free list. The test leaves it at its place in the
  // queue.
  if (m_nodes[v.number].active) moveToFree(v.number);
}

}  // namespace tonegen
