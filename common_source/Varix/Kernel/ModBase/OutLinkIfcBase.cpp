/*
 * Carries interface calls over a link, either as messages or by handing out the target itself
 * while its level is stopped. Send and SendRef fill the link's message and return true only for
 * status 0; the status stays in m_nLastStatus. LockTarget may leave the level stopped until the
 * locker's Unlock.
 */
#include "Varix/Kernel/ModBase/OutLinkIfcBase.h"

#include <cstring>

#include "Varix/Kernel/ModBase/IfcLink.h"
#include "Varix/Kernel/Utils/VarixAssert.h"

void COutLinkIfcBase::CLevelLocker::AssertFree() const {
  if (m_poLevel) VARIX_ASSERT(false);
}

// A locker holds one level at a time. StopForMessage and ResumeAfterMessage share m_oState, so the
// locker that stopped a level must also resume it.
void COutLinkIfcBase::CLevelLocker::Lock(CLevelManager* poLevel) {
  AssertFree();
  m_poLevel = poLevel;
  m_poLevel->StopForMessage(m_oState);
}

void COutLinkIfcBase::CLevelLocker::Unlock() {
  if (!m_poLevel) return;
  m_poLevel->ResumeAfterMessage(m_oState);
  m_poLevel = nullptr;
}

COutLinkIfcBase::COutLinkIfcBase(CTask* poOwner, const char* pszName, TInterfaceId tIfcId,
                                 TUnmarshallPtr tUnmarshaller)
    : COutLink(poOwner, pszName, 0, kMsgIdInterface, TRUE), m_hInterfaceId(tIfcId), m_tUnmarshaller(tUnmarshaller) {
  VARIX_ASSERT(m_hInterfaceId);
  VARIX_ASSERT(m_tUnmarshaller);
}

CLink* COutLinkIfcBase::CreateLink(CTask*, int) { return new CIfcLink(this); }

int COutLinkIfcBase::Attach(CLink* poLink, CTask* poTask, int nMode) {
  return static_cast<CIfcLink*>(poLink)->Connect(poTask, nMode, m_tUnmarshaller);
}

void COutLinkIfcBase::OnDetach(CLink* poLink) {
  if (m_poLink == poLink) m_poLink = nullptr;
}

bool COutLinkIfcBase::Send(BYTE byMethod, const void* pData, DWORD dwSize) {
  if (!m_poLink) {
    m_nLastStatus = kSendNotConnected;
    return false;
  }
  CMessage& roMsg = m_poLink->GetMessage();
  if (dwSize > sizeof(DWORD)) {
    VARIX_ASSERT(dwSize <= 0xFFFF);
    roMsg.SetData(byMethod, pData, WORD(dwSize));
  } else {
    // Up to four bytes travel as a plain value. With 3 bytes the fourth byte of dwValue stays
    // zero, and with size 0 pData is not read.
    DWORD dwValue = 0;
    if (dwSize) std::memcpy(&dwValue, pData, dwSize);
    roMsg.SetValue(byMethod, dwValue);
  }
  return Deliver();
}

bool COutLinkIfcBase::SendRef(BYTE byMethod, const void* pData, DWORD dwSize) {
  if (!m_poLink) {
    m_nLastStatus = kSendNotConnected;
    return false;
  }
  VARIX_ASSERT(dwSize <= 0xFFFF);
  CMessage& roMsg = m_poLink->GetMessage();
  roMsg.SetData(byMethod, pData, WORD(dwSize));
  roMsg.m_dwRefFlag = 1;
  return Deliver();
}

bool COutLinkIfcBase::Deliver() {
  m_nLastStatus = m_poLink->Deliver();
  return m_nLastStatus == 0;
}

CIfcUnknown* COutLinkIfcBase::LockTarget(CLevelLocker& roLocker) {
  if (!m_poLink) return nullptr;
  roLocker.AssertFree();
  if (!m_poLink->IsDirect()) return nullptr;
  if (CLevelManager* poLevel = m_poLink->GetLevelToLock()) {
    roLocker.Lock(poLevel);
    // The link is tested again because it may have stopped being direct before the level was
    // stopped. On null the locker still holds the level.
    return m_poLink->IsDirect() ? m_poLink->GetIfcTarget() : nullptr;
  }
  return m_poLink->GetIfcTarget();
}
