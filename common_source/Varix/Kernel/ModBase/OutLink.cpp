/*
 * Keeps the sending end of task connections, with one CLink per destination task. Connect checks
 * the message id and rejects duplicates, then lets the virtual-style steps CreateLink and Attach
 * build the link. A finished connection is recorded twice, in m_aLinks here and in the
 * destination's in-links, and RemoveLink clears only the first, so its callers must clear the
 * other.
 */
#include "Varix/Kernel/ModBase/OutLink.h"

#include "Varix/Kernel/ModBase/Link.h"
#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Kernel/ModBase/Task.h"

COutLink::COutLink(CTask* poOwner, const char* pszName, int nMode, WORD wMsgId, BOOL bSingle)
    : CNamedObjectBase(pszName),
      m_aLinks(1, 0, TRUE),
      m_poOwner(poOwner),
      m_wMsgId(wMsgId),
      m_bNoDownward(nMode == 1 ? 1 : 0),
      m_bSingle(bSingle ? 1 : 0),
      m_dwUniqueId(CSystemApi::Get().GetUniqueID()) {}

// Tasks disconnect their out-links before deleting them; one deleted while still connected
// must not stay in its targets' in-links.
COutLink::~COutLink() {
  for (int32_t i = 0; i < m_aLinks.GetCount(); ++i) {
    CTask* poDst = m_aLinks.GetAt(i)->GetDestination();
    if (poDst) poDst->GetInLinks().Remove(this);
  }
}

bool COutLink::Accepts(const CTask* poTask) const {
  return poTask->GetInMsgId() == m_wMsgId || poTask->GetInMsgId() == kMsgIdAny;
}

CLink* COutLink::CreateLink(CTask*, int) { return new CLink(this); }

int COutLink::Connect(CTask* poTask, int nMode) {
  if (!Accepts(poTask)) return CON_BAD_MESSAGE_CODE;
  if (FindLinkTo(poTask)) return CON_ALREADY_CONNECTED;
  CLink* poLink = CreateLink(poTask, nMode);
  if (!poLink) return CON_NO_CONNECTION;
  const int nResult = Attach(poLink, poTask, nMode);
  if (nResult < 1) {
    delete poLink;
    return nResult;
  }
  m_aLinks.Add(poLink);
  // Whether the link is buffered is known only after Attach, so a mode 1 out-link undoes the
  // connection here. RemoveLink is used so that OnDetach runs; the task's in-links are filled
  // further down and need no undo.
  if (nResult == CON_BUFFERED && m_bNoDownward) {
    RemoveLink(poLink);
    return CON_NO_DOWNWARD;
  }
  poTask->GetInLinks().Add(this);
  return nResult;
}

void COutLink::RemoveLink(CLink* poLink) {
  OnDetach(poLink);
  m_aLinks.Remove(poLink);
}

CLink* COutLink::FindLinkTo(const CTask* poTask) const {
  for (int32_t i = m_aLinks.GetCount() - 1; i >= 0; --i)
    if (m_aLinks.GetAt(i)->GetDestination() == poTask) return m_aLinks.GetAt(i);
  return nullptr;
}
