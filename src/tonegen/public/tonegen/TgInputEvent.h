// One entry of the tone generator's input ring (20 bytes) and its event kinds.
#pragma once

#include <cstdint>
#include <cstring>

namespace tonegen {

enum ETgEventKind : int32_t {
  Tg_Note = 0,               // key, velocity (0 = note-off)
  Tg_PolyPressure = 1,       // key, pressure
  Tg_BendRange = 2,          // RPN 0 value
  Tg_CoarseTune = 3,         // RPN 2 value
  Tg_FineTune = 4,           // RPN 1 value
  Tg_Control = 5,            // controller, value
  Tg_BankMsb = 6,            // value
  Tg_BankLsb = 7,            // value
  Tg_AllSoundOff = 8,
  Tg_ResetControllers = 9,
  Tg_AllNotesOff = 10,
  Tg_Program = 11,           // program
  Tg_ChannelPressure = 12,   // pressure
  Tg_PitchBend = 13,         // payload: signed 32-bit -8192..8191
  Tg_Clock = 14,
  Tg_NrpnData = 15,          // NRPN MSB, NRPN LSB, value
  Tg_SysEx = 16,             // payload: position of the body in the ring's SysEx storage
  Tg_SystemReset = 17,       // data 1: ETgSystemReset, requested from any thread
  Tg_CopyControllers = 18,   // the channel's sounding notes take private copies of its controllers
};

enum ETgSystemReset : uint8_t { Tg_GmSystemOn = 0, Tg_XgSystemOn = 1, Tg_GsReset = 2 };

struct STgInputEvent {
  int32_t timeStamp;
  int32_t channel;
  int32_t kind;
  uint8_t payload[4];   // data 1, data 2, data-entry value; or a 32-bit word
  int32_t sysExLength;  // body length (message without F0 and F7), SysEx events only

  uint8_t data1() const { return payload[0]; }
  uint8_t data2() const { return payload[1]; }
  uint8_t value() const { return payload[2]; }
  int32_t word() const {
    int32_t w;
    std::memcpy(&w, payload, sizeof w);
    return w;
  }
  void setData(uint8_t d1, uint8_t d2 = 0, uint8_t v = 0) {
    payload[0] = d1;
    payload[1] = d2;
    payload[2] = v;
    payload[3] = 0;
  }
  void setWord(int32_t w) { std::memcpy(payload, &w, sizeof w); }
};
static_assert(sizeof(STgInputEvent) == 20, "ring entries are 20 bytes");

}  // namespace tonegen
