/*
 * Adds harmony notes to a played melody, following the current chord. Note events and chord
 * changes both lead to Harmonize, which picks pitches for the selected type and passes them to
 * Start; Start sends each one and lists it, and SilenceAll works from that list to send the
 * note-offs. The functions that change state hold g_byLock throughout, and the helpers count on
 * their caller for it. No harmony sounds until the switch is on and a valid chord has arrived.
 */
#include "app/hub/Ensemble.h"

#include <atomic>

#include "Utility/ByteSpinLock.h"
#include "app/hub/MidiHub.h"

namespace app {
namespace hub {
namespace {

// Intervals of the 20 chord types as bits 0-11.
constexpr uint16_t Bits(int a, int b, int c, int d = -1) {
  return uint16_t(1u << a | 1u << b | 1u << c | (d >= 0 ? 1u << d : 0u));
}
constexpr uint16_t kChordTypeMask[20] = {
    Bits(0, 4, 7),     Bits(0, 4, 7, 9), Bits(0, 4, 7, 11), Bits(0, 4, 6, 11), Bits(0, 5, 7),
    Bits(0, 2, 7),     Bits(0, 5, 7, 11), Bits(0, 3, 7),    Bits(0, 3, 7, 9),  Bits(0, 3, 7, 10),
    Bits(0, 3, 6, 10), Bits(0, 3, 7, 11), Bits(0, 4, 7, 10), Bits(0, 4, 6, 10), Bits(0, 5, 7, 10),
    Bits(0, 3, 6),     Bits(0, 3, 6, 11), Bits(0, 4, 8),     Bits(0, 4, 8, 10), Bits(0, 4, 8, 11)};

// One row for each melody interval above the root, 0-11, holding three offsets from the root in
// the octave below. The rows fit chord type 0; kSubstitution alters them for other types.
constexpr int8_t kBlockVoicing[12][3] = {{4, 7, 9},   {4, 7, 10},  {4, 7, 11},  {6, 9, 12},
                                         {7, 9, 12},  {9, 12, 14}, {9, 12, 15}, {9, 12, 16},
                                         {9, 12, 16}, {7, 12, 16}, {14, 16, 19}, {12, 16, 19}};

struct SMove {
  int8_t from, to;
};
struct SMoves {
  int8_t count;
  SMove moves[4];
};
// Per chord type 1-19 (type 14's first move and removal are handled on their own).
const SMoves kSubstitution[20] = {
    {0, {}},
    {2, {{11, 9}, {10, 9}}},
    {2, {{10, 11}, {9, 11}}},
    {3, {{7, 6}, {9, 11}, {3, 4}}},
    {1, {{4, 5}}},
    {2, {{4, 2}, {3, 2}}},
    {2, {{4, 5}, {10, 11}}},
    {3, {{4, 3}, {9, 10}, {11, 10}}},
    {4, {{11, 9}, {10, 9}, {4, 3}, {2, 3}}},
    {3, {{4, 3}, {9, 10}, {11, 10}}},
    {3, {{7, 6}, {9, 10}, {4, 3}}},
    {3, {{4, 3}, {10, 11}, {9, 11}}},
    {1, {{11, 10}}},
    {3, {{7, 6}, {9, 10}, {3, 4}}},
    {1, {{4, 5}}},
    {4, {{4, 3}, {7, 6}, {11, 9}, {10, 9}}},
    {3, {{4, 3}, {7, 6}, {10, 9}}},
    {3, {{7, 8}, {9, 10}, {4, 3}}},
    {3, {{7, 8}, {9, 10}, {4, 3}}},
    {3, {{7, 8}, {10, 11}, {4, 3}}},
};

void Move(uint32_t& ruSet, int a, int b) {
  if (ruSet & (1u << a)) {
    ruSet &= ~(1u << a);
    ruSet |= 1u << b;
  }
}

struct SEnsemble {
  int sw = 0;
  int type = 0;
  int split = 60;
  float gain = 0.0f;
  int inputChannel = 0;
  int root = 0;
  int chordType = 20;
  uint16_t typeMask = 0;
  uint16_t pitchMask = 0;
  int upperNote = -1, upperVelocity = 0;
  int lowerNote = -1, lowerVelocity = 0;
  int lastMelodyNote = -1, lastMelodyVelocity = 0;
  int melodyNote = -1, melodyVelocity = 0;
  int8_t sounding[kEnsembleSoundingMax];
  std::atomic<int> count{0};
};

SEnsemble g_t;
CByteSpinLock g_byLock;

void Send(uint8_t byStatus, int nNote, int nVelocity) {
  const uint8_t aby[3] = {byStatus, uint8_t(nNote), uint8_t(nVelocity)};
  api::midi::routeGeneratedMidi(api::midi::Source_Ensemble, aby, 3);
}

void SilenceAll() {
  const int n = g_t.count.load(std::memory_order_relaxed);
  for (int i = 0; i < n; ++i) Send(0x80, g_t.sounding[i], 0x40);
  g_t.count.store(0, std::memory_order_relaxed);
}

// Notes outside 0-127 or below the split point are skipped; the list never holds more than 8.
void Start(int nNote) {
  if (nNote < g_t.split || nNote < 0 || nNote > 127) return;
  const int n = g_t.count.load(std::memory_order_relaxed);
  if (n >= kEnsembleSoundingMax) return;
  int nVelocity = int(float(g_t.melodyVelocity) * g_t.gain);
  // Kept within 1-127, as a note-on with velocity 0 means note-off. Dynamics 5 gives a gain of
  // 1.3, so velocity 100 is capped at 127.
  nVelocity = nVelocity > 127 ? 127 : nVelocity < 1 ? 1 : nVelocity;
  g_t.sounding[n] = int8_t(nNote);
  g_t.count.store(n + 1, std::memory_order_relaxed);
  Send(0x90, nNote, nVelocity);
}

bool InPitchMask(int nNote) { return (g_t.pitchMask >> (nNote % 12)) & 1; }

int Mod12(int n) { return ((n % 12) + 12) % 12; }

// The 0-to-2-semitone rule: a voice whose pitch class lies just below the melody's is left out.
bool NextToMelody(int nOff, int m) {
  int r = Mod12(nOff);
  if (r > m) r -= 12;
  return m - 2 <= r && r <= m;
}

void Harmonize(int p, int v) {
  if (p < g_t.split) return;
  g_t.lastMelodyNote = p;
  g_t.lastMelodyVelocity = v;
  g_t.melodyVelocity = v;
  if (g_t.pitchMask == 0) return;
  g_t.melodyNote = p;
  const int root = g_t.root;
  const int d = p - root;
  // For d of 0 or more, root + base is the highest root not above the melody. For p 64 and root 9,
  // d is 55, base 48 and m 7, after adding 12 to -5.
  const int base = 12 * (d / 12);
  const int below = base - 12;
  const int t = g_t.type;
  int m = (p % 12) - root;
  if (t != 2 && t != 3 && m < 0) m += 12;
  const uint16_t uIntervals = g_t.typeMask;
  switch (t) {
    case 0: case 12: case 13: case 14: case 15: {
      int h = -1;
      // The nearest chord tone at least three semitones down: 67 for melody 72 over type 0 on root
      // 0.
      for (int n = p - 1; n >= 0; --n)
        if (p - n >= 3 && InPitchMask(n)) {
          h = n;
          break;
        }
      if (h < 0) return;
      if (h < g_t.split) {
        SilenceAll();
        return;
      }
      // After a chord change the same note may still fit, and it is left sounding without a new
      // attack.
      if (g_t.count.load(std::memory_order_relaxed) > 0 && g_t.sounding[0] == h) return;
      SilenceAll();
      Start(h);
      return;
    }
    case 1: {
      SilenceAll();
      int top = 0;
      for (int k = 0; k < 12; ++k)
        if ((uIntervals >> k & 1) && k <= m) top = k;
      for (int k = 0; k < 12; ++k) {
        if (!(uIntervals >> k & 1)) continue;
        // Chord tones up to the melody stay in its octave and higher ones drop an octave: melody
        // 76 over type 0 on root 0 gives 72 and 67.
        const int off = k <= top ? base + k : below + k;
        if (!NextToMelody(off, m)) Start(root + off);
      }
      return;
    }
    case 2: case 3: {
      const int s = m >= 3 ? m - 3 : m + 9;
      int c = s;
      if (s > 0)
        for (int k = 0; k <= s && k < 12; ++k)
          if (uIntervals >> k & 1) c = k;
      SilenceAll();
      for (int k = 0; k < 12; ++k) {
        if (!(uIntervals >> k & 1)) continue;
        int off;
        // The tone c, picked at least three semitones under the melody, goes an extra octave down
        // when it would lie within 11 semitones. Before the split test, melody 72 over chord type
        // 0 on root 0 gives 64 and 55 with type 2; type 3 lifts the 64 to 76.
        if (k == c && d - below - k <= 11) {
          off = below + k - 12;
        } else {
          off = k < c ? base + k : below + k;
          if (off > d) off -= 12;
        }
        if (NextToMelody(off, m)) continue;
        int n = root + off;
        if (t == 3 && n + 12 - p > 3) n += 12;
        Start(n);
      }
      return;
    }
    case 4: case 10: case 11: {
      SilenceAll();
      uint32_t uSet = 0;
      for (int8_t b : kBlockVoicing[m]) uSet |= 1u << b;
      const int ct = g_t.chordType;
      if (ct != 0) {
        if (uIntervals >> m & 1) {
          uSet = 0;
          // With the melody on a chord tone, the voices are the other chord tones, each within an
          // octave below it.
          for (int k = 0; k < 12; ++k)
            if ((uIntervals >> k & 1) && k != m) uSet |= 1u << (k < m ? k + 12 : k);
        } else {
          if (ct == 14) {
            Move(uSet, 12, 22);
            uSet &= ~(1u << 24);
          }
          // The moves shift the block voices onto the chord: for type 7 with the melody at
          // interval 2, {4, 7, 11} becomes {3, 7, 10}.
          const SMoves& rk = kSubstitution[ct];
          for (int i = 0; i < rk.count; ++i) {
            Move(uSet, rk.moves[i].from, rk.moves[i].to);
            Move(uSet, rk.moves[i].from + 12, rk.moves[i].to + 12);
          }
        }
      }
      if (t == 11) {
        int nTop = 0;
        for (int b = 31; b > 0; --b)
          if (uSet >> b & 1) {
            nTop = b;
            break;
          }
        if (nTop > 0) {
          uSet &= ~(1u << nTop);
          Start(root + below - 12 + nTop);
        }
      }
      for (int b = 0; b < 32; ++b)
        if (uSet >> b & 1) Start(root + below + b);
      if (t == 4 || t == 11) Start(p - 12);
      return;
    }
    // From here on the intervals are fixed and the chord only has to exist.
    case 5: case 8:
      SilenceAll();
      Start(p - 5);
      Start(p - 12);
      return;
    case 6: case 7:
      SilenceAll();
      Start(p + 10);
      Start(p + 5);
      return;
    case 9:
      SilenceAll();
      Start(p + 12);
      Start(p - 12);
      return;
    default:
      return;
  }
}

}  // namespace

void ensembleInitialize() {
  CByteSpinGuard oLock(g_byLock);
  SilenceAll();
  g_t.sw = 0;
  g_t.type = 0;
  g_t.split = 60;
  g_t.gain = 0.0f;
  g_t.inputChannel = 0;
  g_t.root = 0;
  g_t.chordType = 20;
  g_t.typeMask = g_t.pitchMask = 0;
  g_t.upperNote = g_t.lowerNote = g_t.lastMelodyNote = g_t.melodyNote = -1;
  g_t.upperVelocity = g_t.lowerVelocity = g_t.lastMelodyVelocity = g_t.melodyVelocity = 0;
}

void ensembleSetSwitch(int nOn) {
  CByteSpinGuard oLock(g_byLock);
  g_t.sw = nOn != 0;
  if (!g_t.sw) SilenceAll();
}

void ensembleSetType(int nType) {
  CByteSpinGuard oLock(g_byLock);
  // Sounding notes stay as they are; the new type applies at the next note or chord.
  g_t.type = nType;
}

void ensembleSetSplit(int nKey) {
  CByteSpinGuard oLock(g_byLock);
  g_t.split = nKey;
  SilenceAll();
}

void ensembleSetDynamics(int nDynamics) {
  CByteSpinGuard oLock(g_byLock);
  g_t.gain = float(1.0 + 0.06 * nDynamics);
}

void ensembleNoteEvent(int nStatus, int nChannel, int nNote, int nVelocity) {
  CByteSpinGuard oLock(g_byLock);
  if (nChannel != g_t.inputChannel || !g_t.sw) return;
  const bool bOn = (nStatus & 0xF0) == 0x90 && nVelocity > 0;
  if (!bOn && (nStatus & 0xF0) != 0x80 && (nStatus & 0xF0) != 0x90) return;
  if (!bOn) {
    if (g_t.upperNote == nNote) g_t.upperNote = -1;
    if (g_t.lowerNote == nNote) g_t.lowerNote = -1;
    if (g_t.lastMelodyNote == nNote) g_t.lastMelodyNote = -1;
    // Only the note the harmony follows ends it: with 72 held and 76 harmonized after it,
    // releasing 72 changes nothing that sounds.
    if (g_t.melodyNote == nNote) {
      g_t.melodyNote = -1;
      SilenceAll();
    }
    return;
  }
  if (nNote < g_t.split) {
    g_t.lowerNote = nNote;
    g_t.lowerVelocity = nVelocity;
    return;
  }
  g_t.upperNote = nNote;
  g_t.upperVelocity = nVelocity;
  // Harmonize can return before silencing anything, for instance with no chord set, so the old
  // harmony ends here.
  SilenceAll();
  Harmonize(nNote, nVelocity);
}

void ensembleChordChange(const application::chord::EnsembleChord& rkChord) {
  CByteSpinGuard oLock(g_byLock);
  const int nRoot = rkChord.root & 0x0F;
  g_t.chordType = rkChord.type;
  // A zero pitchMask makes Harmonize return early, which also keeps a chordType above 19 from
  // indexing kSubstitution.
  if (rkChord.type > 19 || nRoot > 11) {
    g_t.pitchMask = 0;
    if (g_t.sw) SilenceAll();
    return;
  }
  g_t.root = nRoot;
  g_t.typeMask = kChordTypeMask[rkChord.type];
  // Rotates the intervals to pitch classes: type 0 on root 9 turns 0, 4, 7 into 9, 1, 4.
  g_t.pitchMask = uint16_t(((g_t.typeMask << nRoot) | (g_t.typeMask >> (12 - nRoot))) & 0x0FFF);
  if (!g_t.sw) return;
  // A sounding harmony is voiced again for its own melody note; otherwise a held upper key gets
  // one now, as when the chord arrives after the key.
  if (g_t.count.load(std::memory_order_relaxed) > 0 && g_t.melodyNote >= 0) Harmonize(g_t.melodyNote, g_t.melodyVelocity);
  else if (g_t.upperNote >= 0) Harmonize(g_t.upperNote, g_t.upperVelocity);
}

// Read without the lock, which is why count is atomic.
int ensembleSoundingCount() { return g_t.count.load(std::memory_order_relaxed); }

}  // namespace hub
}  // namespace app
