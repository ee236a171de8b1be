#pragma once
// The lamp states of the fifteen style elements, as the style reports them; every change is
// signalled on "OutSignals" and posted to the user interface.
#include "Varix/Kernel/Utils/ObjectBase.h"
#include "Varix/Kernel/Utils/VarixTypes.h"

class COutLinkArrSignalRT;

class CStyElemView : public CObjectBase {
 public:
  static constexpr int knElements = 15;
  static constexpr DWORD kdwMaxState = 4;

  explicit CStyElemView(COutLinkArrSignalRT* poSignals) : m_poSignals(poSignals) {}

  // Stores a state 0-4 of an element 0-14; reports the pair in every case.
  void SetElemState(DWORD dwElement, DWORD dwState);
  void ClearAllElemStates() { ClearStates(knElements); }
  void ClearVariationStates() { ClearStates(4); }
  DWORD GetElemState(DWORD dwElement) const { return dwElement < knElements ? m_adwStates[dwElement] : 0; }

 private:
  void ClearStates(int nCount);
  void Report(DWORD dwElement, DWORD dwState);

  DWORD m_adwStates[knElements] = {};
  COutLinkArrSignalRT* m_poSignals;
};
