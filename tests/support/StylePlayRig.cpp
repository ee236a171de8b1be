/*
 * Plays the application's part at the kernel host port. The rig owns the style bytes and the entry
 * table that points at them, starts the kernel on that table and stops it on destruction. Each
 * step advances the host time, ticks the kernel and drains its MIDI output; Collect cuts that into
 * messages and keeps a count of sounding notes per channel and key, which the queries read.
 */
#include "support/StylePlayRig.h"

#include <cstring>

#include "Varix/Interfaces/TMI/KernelHostPort.h"

namespace rig {

namespace {
constexpr uint32_t kdwRowWidth = 16;
constexpr uint8_t kbyAllNotesOff = 123;

int DataBytesOf(uint8_t byStatus) {
  if (byStatus >= 0xF0) return -1;  // system messages do not reach the application
  return byStatus >= 0xC0 && byStatus <= 0xDF ? 1 : 2;
}
}  // namespace

CStylePlayRig::CStylePlayRig(const std::vector<std::vector<uint8_t>>& rkvStyles) {
  // Both vectors get their final size first, because Start is handed the address of the entry
  // table.
  m_vvStyles.resize(rkvStyles.size());
  m_vEntries.resize(rkvStyles.size());
  for (size_t u = 0; u < rkvStyles.size(); ++u) ReplaceStyle(u, rkvStyles[u].data(), rkvStyles[u].size());
  CKernelHostPort::Instance().Start(
      SEngineStartParams{m_vEntries.data(), static_cast<DWORD>(m_vEntries.size()), kdwRowWidth});
}

CStylePlayRig::~CStylePlayRig() { CKernelHostPort::Instance().Stop(); }

void CStylePlayRig::ReplaceStyle(size_t uEntry, const uint8_t* pkbyData, size_t uSize) {
  std::vector<uint32_t>& rvWords = m_vvStyles.at(uEntry);
  // This may move the words, so the entry's pointer is set again before the recheck.
  rvWords.assign((uSize + 3) / 4, 0);
  if (uSize) std::memcpy(rvWords.data(), pkbyData, uSize);
  m_vEntries[uEntry] = {uSize ? reinterpret_cast<const BYTE*>(rvWords.data()) : nullptr, static_cast<DWORD>(uSize),
                        nullptr};
  ResManAdapter::CTinyResTable::Instance().Recheck(static_cast<DWORD>(uEntry));
}

void CStylePlayRig::Put(std::initializer_list<uint8_t> ilBytes) { Put(ilBytes.begin(), ilBytes.size()); }

void CStylePlayRig::Put(const uint8_t* pkbyBytes, size_t uCount) {
  CKernelHostPort& roPort = CKernelHostPort::Instance();
  for (size_t u = 0; u < uCount; ++u) roPort.PutMidiInByte(pkbyBytes[u]);
}

void CStylePlayRig::Chord(std::initializer_list<uint8_t> ilKeys) {
  // A key that is in both chords is released and struck again.
  for (uint8_t byKey : m_vHeldKeys) Put({0x80, byKey, 64});
  m_vHeldKeys.assign(ilKeys.begin(), ilKeys.end());
  for (uint8_t byKey : m_vHeldKeys) Put({0x90, byKey, 100});
}

void CStylePlayRig::Step() {
  m_dwNow += kdwStepMs;
  CKernelHostPort::Instance().Tick(m_dwNow);
  Collect();
}

void CStylePlayRig::Run(uint32_t dwMs) {
  // Takes whole steps, so the time rounds up: Run(5) makes three steps and advances 6 ms.
  for (uint32_t dwEnd = m_dwNow + dwMs; m_dwNow < dwEnd;) Step();
}

void CStylePlayRig::Collect() {
  CKernelHostPort& roPort = CKernelHostPort::Instance();
  while (roPort.GetMidiOutCount() > 0) {
    const uint8_t byStatus = static_cast<uint8_t>(roPort.GetMidiOutByte());
    const int nData = DataBytesOf(byStatus);
    // Only the status byte is dropped here; data bytes left behind it are below 0x80 and are
    // skipped on the next turns.
    if (byStatus < 0x80 || nData < 0 || roPort.GetMidiOutCount() < nData) continue;
    uint8_t aby[2] = {0, 0};
    for (int i = 0; i < nData; ++i) aby[i] = static_cast<uint8_t>(roPort.GetMidiOutByte());
    m_vOut.push_back({m_dwNow, byStatus, aby[0], aby[1]});
    const int nChannel = byStatus & 0x0F;
    const int nKey = aby[0] & 0x7F;
    switch (byStatus & 0xF0) {
      case 0x90:
        // A note-on with velocity 0 counts as a note-off.
        if (aby[1] != 0) {
          ++m_anSounding[nChannel][nKey];
          break;
        }
        [[fallthrough]];
      case 0x80:
        // Stopping at 0 keeps a surplus note-off from hiding a later note that hangs.
        if (m_anSounding[nChannel][nKey] > 0) --m_anSounding[nChannel][nKey];
        break;
      case 0xB0:
        if (aby[0] == kbyAllNotesOff) std::memset(m_anSounding[nChannel], 0, sizeof m_anSounding[nChannel]);
        break;
      default:
        break;
    }
  }
}

int CStylePlayRig::SoundingStyleNotes() const {
  int nCount = 0;
  // Channels are counted from 0 here, so 8 to 15 are MIDI channels 9 to 16.
  for (int nChannel = 8; nChannel < 16; ++nChannel)
    for (int nKey = 0; nKey < 128; ++nKey) nCount += m_anSounding[nChannel][nKey];
  return nCount;
}

int CStylePlayRig::StyleNotesSince(uint32_t dwFromMs) const {
  int nCount = 0;
  for (const SOutMsg& rkMsg : m_vOut)
    if (rkMsg.m_dwMs >= dwFromMs && (rkMsg.m_byStatus & 0xF0) == 0x90 && (rkMsg.m_byStatus & 0x0F) >= 8 &&
        rkMsg.m_byData2 != 0)
      ++nCount;
  return nCount;
}

}  // namespace rig
