#pragma once
// MIDI bytes as a player's equipment reads them: complete messages (running status, SysEx whole,
// real-time bytes as messages of their own wherever they fall), each with the time its first
// byte arrived.
#include <cstdint>
#include <functional>
#include <vector>

namespace instrument {

struct MidiMessage {
  int64_t ns = 0;  // CLOCK_MONOTONIC when its first byte was read
  std::vector<uint8_t> bytes;

  int status() const { return bytes.empty() ? 0 : bytes[0] < 0xF0 ? bytes[0] & 0xF0 : bytes[0]; }
  int channel() const { return bytes.empty() ? -1 : bytes[0] & 0x0F; }  // 0-based
  int data1() const { return bytes.size() > 1 ? bytes[1] : -1; }
  int data2() const { return bytes.size() > 2 ? bytes[2] : -1; }
  bool isNoteOn() const { return status() == 0x90 && data2() > 0; }
  // 8n, or 9n with velocity 0.
  bool isNoteOff() const { return status() == 0x80 || (status() == 0x90 && data2() == 0); }
  bool isController(int number) const { return status() == 0xB0 && data1() == number; }
};

// Feeds bytes as they come and collects the messages.
class MidiAssembler {
 public:
  void take(const uint8_t* bytes, size_t count, int64_t ns);
  const std::vector<MidiMessage>& messages() const { return m_messages; }

 private:
  std::vector<MidiMessage> m_messages;
  MidiMessage m_pending;
  uint8_t m_runningStatus = 0;
  bool m_sysEx = false;
};

std::vector<MidiMessage> parseMidi(const std::vector<uint8_t>& bytes);

// The messages that pass the filter.
std::vector<MidiMessage> select(const std::vector<MidiMessage>& messages,
                                const std::function<bool(const MidiMessage&)>& keep);
std::vector<MidiMessage> noteOns(const std::vector<MidiMessage>& messages, int channel = -1);

// Notes still sounding at the end: note-ons without their note-off (or an all-notes-off or
// all-sound-off of their channel), as (channel, key) pairs.
std::vector<std::pair<int, int>> hangingNotes(const std::vector<MidiMessage>& messages);

}  // namespace instrument
