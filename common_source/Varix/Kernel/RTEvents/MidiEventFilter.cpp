/*
 * Switches bits in two masks, one for event codes and one for the 128 controllers, 32 to a word.
 * Codes above kbyMaxCode, and controller values above 127 other than kbyAllControllers, change
 * nothing.
 */
#include "Varix/Kernel/RTEvents/MidiEventFilter.h"

int CMidiEventFilter::ApplyFilter(BYTE byCode, BYTE byValue, BYTE byFlag) {
  const bool bOn = byFlag != 0;
  if (byCode > kbyMaxCode) return 0;
  if (byCode != EVSC_CTRL_CHANGE) {
    const int nWasClear = SetCode(byCode, bOn);
    if (byCode == EVSC_NOTEON) SetCode(EVSC_NOTEOFF, bOn);
    return nWasClear;
  }
  if (byValue == kbyAllControllers) return SetCode(EVSC_CTRL_CHANGE, bOn);
  if (byValue > 127) return 0;
  const int nWasSet = IsControllerBitSet(byValue) ? 1 : 0;
  SetController(byValue, bOn);
  // In MIDI, controllers 0 to 31 have their low-order halves at 32 to 63, so switching 7 also
  // switches 39.
  if (byValue < 32) SetController(BYTE(byValue + 32), bOn);
  return nWasSet;
}

int CMidiEventFilter::SetCode(BYTE byCode, bool bOn) {
  const DWORD dwBit = DWORD(1) << byCode;
  const int nWasClear = (m_dwCodeMask & dwBit) ? 0 : 1;
  m_dwCodeMask = bOn ? (m_dwCodeMask | dwBit) : (m_dwCodeMask & ~dwBit);
  return nWasClear;
}

void CMidiEventFilter::SetController(BYTE byController, bool bOn) {
  const DWORD dwBit = DWORD(1) << (byController & 31u);
  DWORD& rdw = m_adwCtrlMask[byController >> 5];
  rdw = bOn ? (rdw | dwBit) : (rdw & ~dwBit);
}
