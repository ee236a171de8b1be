#pragma once
// Styles played through the host port only, as the engine pump drives the engine: a table of
// style resources given at start, MIDI bytes in before a 2 ms step, whole messages out after
// it. Tracks what sounds at MIDI out, so that a test can tell that no note hangs. Holds no
// GoogleTest, so the fuzz harnesses and the corruption sweep build it as well.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "OS/Cfg/Adapters/ResManAdapter.h"

namespace rig {

// One whole MIDI message out of the engine, at the host time of the step that read it.
struct SOutMsg {
  uint32_t m_dwMs;
  uint8_t m_byStatus, m_byData1, m_byData2;
};

class CStylePlayRig {
 public:
  static constexpr uint32_t kdwStepMs = 2;
  static constexpr uint8_t kbyCmdStart = 127, kbyCmdStop = 63;

  // The styles become the table's entries 0, 1, ... of one row (copies; each starts on a
  // 4-byte boundary as the resource needs). The kernel starts here and stops in the destructor.
  explicit CStylePlayRig(const std::vector<std::vector<uint8_t>>& rkvStyles);
  ~CStylePlayRig();
  CStylePlayRig(const CStylePlayRig&) = delete;
  CStylePlayRig& operator=(const CStylePlayRig&) = delete;

  // Replaces the bytes of an entry that no style holds now (its check runs again).
  void ReplaceStyle(size_t uEntry, const uint8_t* pkbyData, size_t uSize);

  // Bytes the next step reads.
  void Put(std::initializer_list<uint8_t> ilBytes);
  void Put(const uint8_t* pkbyBytes, size_t uCount);
  // One pump step: host time + 2 ms, a kernel tick, the output drained.
  void Step();
  void Run(uint32_t dwMs);
  uint32_t Now() const { return m_dwNow; }

  // Commands of the application on MIDI channel 6, each read by the next step.
  void Select(uint8_t byColumn, uint8_t byRow = 0) { Put({0xB5, 0x00, byRow, 0xC5, byColumn}); }
  void Command(uint8_t byValue) { Put({0xB5, 0x52, byValue}); }
  void Press(uint8_t byElem) { Put({0xB5, 0x52, uint8_t(64 + byElem), 0xB5, 0x52, byElem}); }
  // Releases the keys held on channel 1 and holds these.
  void Chord(std::initializer_list<uint8_t> ilKeys);

  const std::vector<SOutMsg>& Out() const { return m_vOut; }
  // Forgets the messages kept so far (long runs); what sounds is still tracked.
  void ClearOut() { m_vOut.clear(); }
  // Notes on channels 9-16 (the style's) with more note-ons than note-offs at MIDI out.
  int SoundingStyleNotes() const;
  // Note-ons of the style's channels with a velocity above 0 since the step at dwFromMs.
  int StyleNotesSince(uint32_t dwFromMs) const;

 private:
  void Collect();

  std::vector<std::vector<uint32_t>> m_vvStyles;  // 32-bit words: 4-byte aligned bytes
  std::vector<ResManAdapter::SResEntry> m_vEntries;
  std::vector<uint8_t> m_vHeldKeys;
  std::vector<SOutMsg> m_vOut;
  int m_anSounding[16][128] = {};
  uint32_t m_dwNow = 0;
};

}  // namespace rig
