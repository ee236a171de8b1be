#pragma once
// Turns the bytes of one MIDI input into whole messages, as MIDI 1.0 frames them: channel
// messages with running status, system-exclusive messages collected up to 1024 bytes, and the
// timing clock, which may arrive between any two bytes (also inside a SysEx message).
#include <cstdint>

namespace app {
namespace midi {

// Where the assembled messages go; called on the thread that feeds the assembler.
class MidiInputSink {
 public:
  virtual ~MidiInputSink() = default;
  // 2 or 3 bytes, status first (Cn and Dn carry one data byte). Polyphonic pressure is not
  // handed on.
  virtual void channelMessage(const uint8_t* bytes, int length) = 0;
  // F0 to F7; the buffer is reused after the call.
  virtual void sysEx(const uint8_t* message, int length) = 0;
  virtual void timingClock() = 0;
};

class MidiInputAssembler {
 public:
  static constexpr int kSysExCapacity = 1024;  // F0 and F7 included

  void feed(const uint8_t* bytes, int count, MidiInputSink& sink);
  void reset();
  // SysEx messages dropped: too long, or cut by a status byte or a new F0 before their F7.
  uint32_t droppedSysEx() const { return m_uDroppedSysEx; }

 private:
  enum ESysEx : uint8_t { SysEx_Idle, SysEx_Collecting, SysEx_Overflowed };

  void feedByte(uint8_t by, MidiInputSink& sink);
  void endUnfinishedSysEx();
  void collect(uint8_t by);

  uint8_t m_abyMessage[3] = {0, 0, 0};  // [0] the channel status kept for running status, 0 none
  int m_nCount = 0;                     // bytes held, status included
  ESysEx m_eSysEx = SysEx_Idle;
  int m_nSysExLength = 0;
  uint32_t m_uDroppedSysEx = 0;
  uint8_t m_abySysEx[kSysExCapacity];
};

}  // namespace midi
}  // namespace app
