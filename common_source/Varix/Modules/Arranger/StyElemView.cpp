/*
 * Keeps the elements' lamp states and sends each report to the signal link, if there is one, and
 * to the user interface.
 */
#include "Varix/Modules/Arranger/StyElemView.h"

#include "Varix/Modules/Arranger/ArrOutLinks.h"
#include "Varix/Modules/Arranger/ArrangerUi.h"

void CStyElemView::SetElemState(DWORD dwElement, DWORD dwState) {
  if (dwElement < knElements && dwState <= kdwMaxState) m_adwStates[dwElement] = dwState;
  Report(dwElement, dwState);
}

void CStyElemView::ClearStates(int nCount) {
  for (int i = 0; i < nCount; ++i) {
    // Lamps that are already off are passed over, so clearing reports only real changes.
    if (m_adwStates[i] == 0) continue;
    m_adwStates[i] = 0;
    Report(DWORD(i), 0);
  }
}

void CStyElemView::Report(DWORD dwElement, DWORD dwState) {
  // State in the low byte, element above it: element 3 in state 2 is sent as 770.
  if (m_poSignals) m_poSignals->SendValue(COutLinkArrSignalRT::sigElemLamp, dwState + 256 * dwElement);
  ArrangerUi::Post(ArrangerUi::kindStatus, dwElement, dwState);
}
