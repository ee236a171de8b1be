#pragma once
// A part's sounding notes: {key, sounding note} pairs in the order of their note-ons, in a
// fixed array, so routing never allocates. A note-on that finds the list full is refused
// whole (nothing sounds), so its note-off later finds no entry and no note hangs.
#include <cstdint>

namespace app {
namespace hub {

struct SNoteEntry {
  int8_t key;
  int8_t sound;
};

class CNoteList {
 public:
  static constexpr int kCapacity = 128;

  bool append(int nKey, int nSound) {
    if (m_nCount >= kCapacity) return false;
    m_atEntries[m_nCount++] = {int8_t(nKey), int8_t(nSound)};
    return true;
  }
  // The sounding note of the first entry of the key, which is removed; -1 when none.
  int take(int nKey) {
    for (int i = 0; i < m_nCount; ++i) {
      if (m_atEntries[i].key != nKey) continue;
      const int nSound = m_atEntries[i].sound;
      for (int j = i + 1; j < m_nCount; ++j) m_atEntries[j - 1] = m_atEntries[j];
      --m_nCount;
      return nSound;
    }
    return -1;
  }
  // Moves every entry out (in order) and empties the list; returns their number.
  int drain(SNoteEntry* ptOut) {
    const int n = m_nCount;
    for (int i = 0; i < n; ++i) ptOut[i] = m_atEntries[i];
    m_nCount = 0;
    return n;
  }
  int count() const { return m_nCount; }
  void clear() { m_nCount = 0; }

 private:
  SNoteEntry m_atEntries[kCapacity];
  int m_nCount = 0;
};

// Sounding note of key + shift, folded into 0-127 by octaves.
inline int foldIntoRange(int nNote) {
  while (nNote > 127) nNote -= 12;
  while (nNote < 0) nNote += 12;
  return nNote;
}

}  // namespace hub
}  // namespace app
