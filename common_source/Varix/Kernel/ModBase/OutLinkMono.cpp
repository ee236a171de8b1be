/*
 * Limits an out-link to one connection, kept in m_poLink. Connecting to a second task gives
 * CON_NO_MULTIPLE_LINKS, while the same task again is refused earlier as already connected. Sends
 * fill the link's own message and return its delivery status, or kSendNotConnected without a link.
 */
#include "Varix/Kernel/ModBase/OutLinkMono.h"

#include "Varix/Kernel/ModBase/Link.h"

COutLinkMono::COutLinkMono(CTask* poOwner, const char* pszName, int nMode, WORD wMsgId)
    : COutLink(poOwner, pszName, nMode, wMsgId, TRUE) {}

int COutLinkMono::Attach(CLink* poLink, CTask* poTask, int nMode) {
  if (m_poLink) return CON_NO_MULTIPLE_LINKS;
  m_poLink = poLink;
  return poLink->Attach(poTask, nMode);
}

void COutLinkMono::OnDetach(CLink* poLink) {
  if (m_poLink == poLink) m_poLink = nullptr;
}

int COutLinkMono::SendValue(BYTE byCode, DWORD dwValue) {
  if (!m_poLink) return kSendNotConnected;
  m_poLink->GetMessage().SetValue(byCode, dwValue);
  return m_poLink->Deliver();
}

int COutLinkMono::SendData(BYTE byCode, const void* pData, WORD wLength) {
  if (!m_poLink) return kSendNotConnected;
  m_poLink->GetMessage().SetData(byCode, pData, wLength);
  return m_poLink->Deliver();
}
