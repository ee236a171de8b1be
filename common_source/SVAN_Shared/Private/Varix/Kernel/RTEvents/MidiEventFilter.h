#pragma once
// Which events a MIDI port lets through: a mask of event codes (bit 3 also stops every
// controller and mode message, bit 10 SysEx) and a mask of the 128 controllers.
#include "Varix/Kernel/RTEvents/Event.h"
#include "Varix/Kernel/Utils/VarixTypes.h"

class CMidiEventFilter {
 public:
  static constexpr BYTE kbyAllControllers = 255;

  // Code 3 with value 255: the all-controllers bit, answering 1 when it was clear. Code 3
  // with a controller: its bit (controllers 0-31 also their LSB partner + 32), answering the
  // bit's previous state. Other codes: their bit (note-on also note-off), answering 1 when it
  // was clear. A code above 15 or a controller 128-254 is refused: answer 0, no change.
  int ApplyFilter(BYTE byCode, BYTE byValue, BYTE byFlag);
  // Channel messages: controllers and mode messages by bit 3 or their controller's bit.
  bool IsFiltered(BYTE byCode, BYTE byController) const {
    if (byCode == EVSC_CTRL_CHANGE || byCode == EVSC_MODE_MSG)
      return (m_dwCodeMask & (DWORD(1) << EVSC_CTRL_CHANGE)) != 0 || IsControllerBitSet(byController & 0x7F);
    return byCode <= kbyMaxCode && (m_dwCodeMask & (DWORD(1) << byCode)) != 0;
  }
  bool IsSysExFiltered() const { return (m_dwCodeMask & (DWORD(1) << EVSC_SYSEX)) != 0; }
  void SetCodeBit(BYTE byCode) { m_dwCodeMask |= DWORD(1) << (byCode & 31u); }
  DWORD GetCodeMask() const { return m_dwCodeMask; }
  bool IsControllerBitSet(BYTE byController) const {
    return byController < 128 && (m_adwCtrlMask[byController >> 5] & (DWORD(1) << (byController & 31u))) != 0;
  }

 private:
  static constexpr BYTE kbyMaxCode = 15;
  int SetCode(BYTE byCode, bool bOn);
  void SetController(BYTE byController, bool bOn);

  DWORD m_dwCodeMask = 0;
  DWORD m_adwCtrlMask[4] = {};
};
