#include "app/midi/MidiInputAssembler.h"

#include <cstdio>

namespace app {
namespace midi {
namespace {
// Data bytes that complete a channel message of the given status.
int DataBytesOf(uint8_t byStatus) {
  const uint8_t byKind = byStatus & 0xF0;
  return byKind == 0xC0 || byKind == 0xD0 ? 1 : 2;
}
}  // namespace

void MidiInputAssembler::reset() {
  m_abyMessage[0] = 0;
  m_nCount = 0;
  m_eSysEx = SysEx_Idle;
  m_nSysExLength = 0;
}

void MidiInputAssembler::feed(const uint8_t* pkbyBytes, int nCount, MidiInputSink& roSink) {
  for (int i = 0; i < nCount; ++i) feedByte(pkbyBytes[i], roSink);
}

void MidiInputAssembler::feedByte(uint8_t by, MidiInputSink& roSink) {
  // Real time: between any two bytes, changing nothing of what is being assembled.
  if (by >= 0xF8) {
    if (by == 0xF8) roSink.timingClock();
    return;
  }
  if (by < 0x80) {
    if (m_eSysEx != SysEx_Idle) {
      collect(by);
      return;
    }
    if (m_nCount == 0) return;  // no channel status to run on
    m_abyMessage[m_nCount++] = by;
    if (m_nCount < 1 + DataBytesOf(m_abyMessage[0])) return;
    if ((m_abyMessage[0] & 0xF0) != 0xA0) roSink.channelMessage(m_abyMessage, m_nCount);
    m_nCount = 1;  // running status: the next data bytes start a message of the same status
    return;
  }
  if (by == 0xF7) {
    if (m_eSysEx == SysEx_Collecting) {
      collect(by);
      if (m_eSysEx == SysEx_Collecting) roSink.sysEx(m_abySysEx, m_nSysExLength);
    }
    m_eSysEx = SysEx_Idle;
    m_nSysExLength = 0;
    m_nCount = 0;
    return;
  }
  // Any other status ends an unfinished SysEx message, which is then dropped.
  endUnfinishedSysEx();
  if (by == 0xF0) {
    m_eSysEx = SysEx_Collecting;
    m_abySysEx[0] = by;
    m_nSysExLength = 1;
    m_nCount = 0;
  } else if (by < 0xF0) {
    m_abyMessage[0] = by;
    m_nCount = 1;
  } else {
    m_nCount = 0;  // system common: its data bytes are not handed on, running status ends
  }
}

void MidiInputAssembler::endUnfinishedSysEx() {
  if (m_eSysEx == SysEx_Collecting) {
    ++m_uDroppedSysEx;
    std::fprintf(stderr, "[MIDI] SysEx of %d bytes without its F7 dropped\n", m_nSysExLength);
  }
  m_eSysEx = SysEx_Idle;
  m_nSysExLength = 0;
}

void MidiInputAssembler::collect(uint8_t by) {
  if (m_eSysEx == SysEx_Overflowed) return;
  if (m_nSysExLength == kSysExCapacity) {
    ++m_uDroppedSysEx;
    std::fprintf(stderr, "[MIDI] SysEx longer than %d bytes dropped\n", kSysExCapacity);
    m_eSysEx = SysEx_Overflowed;
    return;
  }
  m_abySysEx[m_nSysExLength++] = by;
}

}  // namespace midi
}  // namespace app
