/*
 * Routes messages to a task's own handler or to one of its registered interfaces, and keeps the
 * out-links that connect it to other tasks. An interface is registered first, then a query
 * supplies its unmarshaller, and only then can ExecMsg deliver to it. Changes to links go through
 * CSystemApi, which must therefore outlive every task.
 */
#include "Varix/Kernel/ModBase/Task.h"

#include <cstring>

#include "Varix/Kernel/ModBase/Kernel.h"
#include "Varix/Kernel/ModBase/LevelManagerArray.h"
#include "Varix/Kernel/ModBase/Module.h"
#include "Varix/Kernel/ModBase/OutLink.h"
#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Kernel/Utils/VarixAssert.h"

CTask::CTask(CModule* poModule, const char* pszName, int32_t nLevel, int32_t nMode, WORD wInMsgId)
    : CNamedObjectBase(pszName),
      m_aOutLinks(1, 0, TRUE),
      m_aInLinks(1, 0, FALSE),
      m_poModule(poModule),
      m_nLevel(nLevel),
      m_wInMsgId(wInMsgId),
      m_dwUniqueId(CSystemApi::Get().GetUniqueID()),
      m_byFlags(0),
      m_oLimiterMan(*this) {
  VARIX_ASSERT(poModule);
  if (nMode == kTaskPeriodic || nMode == kTaskPeriodicSuspended) m_byFlags |= kFlagPeriodic;
  if (nMode == kTaskPeriodicSuspended) m_byFlags |= kFlagSuspended;
  // A task made while its module's phase is at or below kModuleReleased starts held, whatever its
  // mode.
  if (poModule->GetPhaseState() <= kModuleReleased) m_byFlags |= kFlagHeld;
  RegisterIfc(&m_oLimiterMan);
}

CTask::~CTask() {
  CSystemApi& roSys = CSystemApi::Get();
  // Inputs and then each out-link are disconnected while the task and its links still exist,
  // before the link leaves the array.
  roSys.DisconnectInputs(this);
  while (m_aOutLinks.GetCount() > 0) {
    roSys.DisconnectAll(m_aOutLinks.GetAt(0));
    m_aOutLinks.RemoveAt(0, TRUE);
  }
  // A deleted task must not stay in its level's list or leave messages behind for it.
  if (CLevelManagerArray* poLevels = CKernel::GetLevels()) poLevels->ForgetTask(this);
}

void CTask::Exec() {}

int CTask::Exec(CMessage&) { return 0; }

// Interface id 0 means a plain message for Exec; other ids pick a registered entry. A message with
// neither data nor value gives an error.
EMessageResult CTask::ExecMsg(CMessage& roMsg) {
  if (roMsg.m_tIfcId == 0) return EMessageResult(Exec(roMsg));
  if (roMsg.m_wType & kMsgReserved) VARIX_ASSERT(false);
  const SRegisteredIfc* poEntry = nullptr;
  for (const SRegisteredIfc& ro : m_vIfcs)
    if (ro.m_tIfcId == roMsg.m_tIfcId) poEntry = &ro;
  if (!poEntry) VARIX_ASSERT(false);
  bool bDone;
  if (roMsg.HasData()) {
    bDone = poEntry->m_tUnmarshaller(roMsg.GetCode(), roMsg.GetData(), roMsg.m_wLength, poEntry->m_poIfc);
  } else if (roMsg.HasValue()) {
    // The unmarshaller takes a pointer and a length, so a plain value is passed as a block of
    // sizeof(DWORD) bytes.
    const DWORD dwValue = roMsg.GetValue();
    bDone = poEntry->m_tUnmarshaller(roMsg.GetCode(), &dwValue, sizeof(dwValue), poEntry->m_poIfc);
  } else {
    return MSG_RESULT_ERROR;
  }
  return bDone ? MSG_RESULT_OK : MSG_RESULT_ERROR;
}

void CTask::Add(COutLink* poOut) {
  VARIX_ASSERT(poOut);
  for (int32_t i = 0; i < m_aOutLinks.GetCount(); ++i) {
    const COutLink* po = m_aOutLinks.GetAt(i);
    VARIX_ASSERT(strcmp (po->GetName (), poOut->GetName ()) != 0);
  }
  m_aOutLinks.Add(poOut);
  CSystemApi::Get().ModuleChanged(m_poModule);
}

void CTask::Remove(COutLink* poOutLink) {
  if (!poOutLink) return;
  CSystemApi::Get().DisconnectAll(poOutLink);
  // The index is found by name, which works because Add asserts that names are unique within the
  // task.
  m_aOutLinks.RemoveAt(m_aOutLinks.FindName(poOutLink->GetName()), TRUE);
  CSystemApi::Get().ModuleChanged(m_poModule);
}

BYTE CTask::Suspend(BYTE byOn) {
  // Returns the old flag bit, not 0 or 1; passing it back to Suspend restores the former state.
  const BYTE byOld = BYTE(m_byFlags & kFlagSuspended);
  if (byOn)
    m_byFlags |= kFlagSuspended;
  else
    m_byFlags = BYTE(m_byFlags & ~kFlagSuspended);
  return byOld;
}

void CTask::RegisterIfc(CIfcUnknown* poIfc) {
  VARIX_ASSERT(poIfc);
  const TInterfaceId tId = poIfc->GetInterfaceId();
  for (const SRegisteredIfc& ro : m_vIfcs) {
    if (ro.m_tIfcId == tId) {
      CSystemApi::Print("CTask::RegisterIfc - Error: multiple registration for same interface\n");
      VARIX_ASSERT(ro.m_tIfcId != tId);
    }
  }
  // The unmarshaller stays null until QueryIfcAndSetUnmarshaller fills it in, and ExecMsg calls
  // through it.
  m_vIfcs.PushBack(SRegisteredIfc{tId, poIfc, nullptr});
}

// A later query for the same id replaces the unmarshaller for the whole entry, not per link.
// Unregistered ids go to OnQueryIfc, which refuses by default.
bool CTask::QueryIfcAndSetUnmarshaller(CIfcLink* poLink, TInterfaceId tIfcId, TUnmarshallPtr tUnmarshaller,
                                       SIfcQueryResult& roResult) {
  VARIX_ASSERT(tUnmarshaller);
  for (SRegisteredIfc& ro : m_vIfcs) {
    if (ro.m_tIfcId == tIfcId) {
      ro.m_tUnmarshaller = tUnmarshaller;
      roResult.m_poIfc = ro.m_poIfc;
      roResult.m_dwReserved = 0;
      return true;
    }
  }
  return OnQueryIfc(poLink, tIfcId, tUnmarshaller, roResult);
}

bool CTask::OnQueryIfc(CIfcLink*, TInterfaceId, TUnmarshallPtr, SIfcQueryResult&) { return false; }

COutLink* CTask::FindOutLink(const char* pszName) const { return m_aOutLinks.FindByName(pszName); }
