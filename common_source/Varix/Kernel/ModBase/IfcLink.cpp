/*
 * Connects an interface out-link to a task and works out whether calls can go straight to the
 * target's interface. m_byDirect caches that answer, so a change to the target or to muting must
 * be followed by UpdateDirect.
 */
#include "Varix/Kernel/ModBase/IfcLink.h"

#include "Varix/Kernel/ModBase/ConnectionResult.h"
#include "Varix/Kernel/ModBase/Kernel.h"
#include "Varix/Kernel/ModBase/LevelManagerArray.h"
#include "Varix/Kernel/ModBase/OutLinkIfcBase.h"
#include "Varix/Kernel/ModBase/Task.h"
#include "Varix/Kernel/Utils/VarixAssert.h"

CIfcLink::CIfcLink(COutLinkIfcBase* poOutLink) : CLink(poOutLink) {
  m_oMsg.m_tIfcId = poOutLink->GetInterfaceId();
}

int CIfcLink::Connect(CTask* poTask, int nMode, TUnmarshallPtr tUnmarshaller) {
  COutLinkIfcBase* poOut = static_cast<COutLinkIfcBase*>(m_poOutLink);
  // An out-link takes one link. A second attempt fails here and leaves the first in place.
  if (poOut->m_poLink) return CON_NO_MULTIPLE_LINKS;
  poOut->m_poLink = this;
  VARIX_ASSERT(!m_IfcTarget);
  VARIX_ASSERT(!m_LevelToLock);
  m_byDirect = 0;
  CTask::SIfcQueryResult oResult;
  if (!poTask->QueryIfcAndSetUnmarshaller(this, poOut->GetInterfaceId(), tUnmarshaller, oResult)) {
    // Gives up the claim made above, so the out-link can be connected again.
    poOut->m_poLink = nullptr;
    return CON_BAD_MESSAGE_CODE;
  }
  const int nResult = Attach(poTask, nMode);
  // A buffered link keeps no target interface, which leaves m_byDirect at 0.
  if (!(m_oMsg.m_wType & kMsgBuffered) && (nResult == CON_DIRECT || nResult == CON_IMMEDIATE))
    m_IfcTarget = oResult.m_poIfc;
  // An immediate link reaches into another level, whose manager is kept for locking. A link within
  // one level needs none.
  if (nResult == CON_IMMEDIATE && m_IfcTarget) m_LevelToLock = CKernel::GetLevels()->GetManager(poTask->GetLevel());
  UpdateDirect();
  return nResult;
}

int CIfcLink::SetMuted(int nOn) {
  const int nResult = CLink::SetMuted(nOn);
  UpdateDirect();
  return nResult;
}

void CIfcLink::UpdateDirect() { m_byDirect = (m_IfcTarget && !IsMuted()) ? 1 : 0; }
