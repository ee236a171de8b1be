/*
 * Cuts a MIDI byte stream into complete messages and answers questions about the resulting lists.
 * The assembler keeps its partial message, running status and SysEx state between calls, so a
 * message may be split across reads. One still unfinished at the end never reaches the list.
 */
#include "instrument/MidiStream.h"

#include <map>

namespace instrument {
namespace {

// Tells the assembler when a message is full; a status with no data bytes, such as F6, completes
// at once.
size_t dataBytesOf(uint8_t status) {
  switch (status & 0xF0) {
    case 0xC0:
    case 0xD0: return 1;
    case 0xF0:
      return status == 0xF1 || status == 0xF3 ? 1 : status == 0xF2 ? 2 : 0;
    default: return 2;
  }
}

}  // namespace

void MidiAssembler::take(const uint8_t* bytes, size_t count, int64_t ns) {
  for (size_t i = 0; i < count; ++i) {
    const uint8_t b = bytes[i];
    if (b >= 0xF8) {  // real time: a message of its own, inside anything
      // The pending message stays untouched: 90 3C F8 64 gives F8 first, then 90 3C 64.
      m_messages.push_back({ns, {b}});
      continue;
    }
    if (m_sysEx) {
      if (b < 0x80 || b == 0xF7) {
        m_pending.bytes.push_back(b);
        if (b == 0xF7) {
          m_messages.push_back(m_pending);
          m_pending.bytes.clear();
          m_sysEx = false;
        }
        continue;
      }
      m_pending.bytes.clear();  // cut short by another status
      m_sysEx = false;
    }
    if (b & 0x80) {
      m_pending.ns = ns;
      m_pending.bytes.assign(1, b);
      if (b == 0xF0) {
        m_sysEx = true;
        m_runningStatus = 0;
        continue;
      }
      // System common messages cancel running status, so data bytes after them are dropped until a
      // new status arrives.
      m_runningStatus = b < 0xF0 ? b : 0;
    } else {
      if (m_pending.bytes.empty()) {
        if (!m_runningStatus) continue;  // a stray data byte
        m_pending.ns = ns;
        // Rebuilds the omitted status: after 90 3C 64, the bytes 3E 64 give 90 3E 64.
        m_pending.bytes.assign(1, m_runningStatus);
      }
      m_pending.bytes.push_back(b);
    }
    if (m_pending.bytes.size() == dataBytesOf(m_pending.bytes[0]) + 1) {
      m_messages.push_back(m_pending);
      m_pending.bytes.clear();
    }
  }
}

std::vector<MidiMessage> parseMidi(const std::vector<uint8_t>& bytes) {
  MidiAssembler assembler;
  assembler.take(bytes.data(), bytes.size(), 0);
  return assembler.messages();
}

std::vector<MidiMessage> select(const std::vector<MidiMessage>& messages,
                                const std::function<bool(const MidiMessage&)>& keep) {
  std::vector<MidiMessage> out;
  for (const MidiMessage& m : messages)
    if (keep(m)) out.push_back(m);
  return out;
}

std::vector<MidiMessage> noteOns(const std::vector<MidiMessage>& messages, int channel) {
  return select(messages, [&](const MidiMessage& m) { return m.isNoteOn() && (channel < 0 || m.channel() == channel); });
}

std::vector<std::pair<int, int>> hangingNotes(const std::vector<MidiMessage>& messages) {
  std::map<std::pair<int, int>, int> sounding;
  for (const MidiMessage& m : messages) {
    // Counts per channel and key, so a key struck twice needs two note-offs; a surplus note-off
    // never takes the count below zero.
    if (m.isNoteOn()) ++sounding[{m.channel(), m.data1()}];
    else if (m.isNoteOff() && sounding[{m.channel(), m.data1()}] > 0) --sounding[{m.channel(), m.data1()}];
    else if (m.isController(120) || m.isController(123))  // all sound / all notes off
      for (auto& s : sounding)
        if (s.first.first == m.channel()) s.second = 0;
  }
  std::vector<std::pair<int, int>> out;
  for (const auto& s : sounding)
    if (s.second > 0) out.push_back(s.first);
  return out;
}

}  // namespace instrument
