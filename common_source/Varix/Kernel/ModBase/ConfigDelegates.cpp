/*
 * Carries out parts of the active kernel configuration as separate steps. Before creation they
 * load the revision number and set up the sequence timer's wheels, link mode and tempo limits;
 * before start they connect module tasks by name. Each step traces its name first, and without an
 * active configuration the timer and connection steps do nothing more.
 */
#include "Varix/Kernel/ModBase/ConfigDelegates.h"

#include <cstdio>

#include "Varix/Interfaces/TMI/KernelHostPort.h"
#include "Varix/Kernel/ModBase/ConnectionDesc.h"
#include "Varix/Kernel/ModBase/KernelConfig.h"
#include "Varix/Kernel/ModBase/SeqTimerConfig.h"
#include "Varix/Kernel/ModBase/SysApiInstance.h"
#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Kernel/Modules/SeqTimer/SeqApi.h"
#include "Varix/Kernel/SeqBase/Tempo.h"
#include "Varix/Kernel/Utils/VarixAssert.h"

namespace {
const SKernelConfig* Active() { return SKernelConfig::GetActive(); }
}  // namespace

void CLoadRevisionNumber::DoBeforeCreate() {
  CSystemApi::Get().Trace("CLoadRevisionNumber");
  CKernelHostPort::Instance().LoadRevisionNumber();
}

void CConfigureSeqTimer::DoBeforeCreate() {
  CSystemApi::Get().Trace("CConfigureSeqTimer");
  const SSeqTimerConfig* poTimer = Active() ? Active()->GetSeqTimer() : nullptr;
  if (!poTimer) return;
  CSeqApiInstance& roSeq = CSeqApiInstance::Instance();
  // The list ends at a row with a null name. A wheel that cannot be created is reported, and the
  // rows after it are still tried.
  for (const SSeqWheelDesc* po = poTimer->m_poWheels; po && po->m_pszName; ++po) {
    const int nWheel = roSeq.CreateWheel(po->m_pszName);
    if (nWheel == -1)
      CSystemApi::Print("ERROR: failed creating sequence timer wheel\n");
    else if (po->m_dwStart == 1)
      roSeq.StartWheel(nWheel);
  }
  const DWORD dwMode = poTimer->m_dwLinkMode;
  // Modes other than 1 and 2 fall back to 0, so a configured 3 is passed as 0.
  roSeq.SetLinkMode(dwMode == 1 || dwMode == 2 ? int(dwMode) : 0, 0);
  BPM::SetLowerLimit(poTimer->m_dwLowerBpm);
  BPM::SetUpperLimit(poTimer->m_dwUpperBpm);
}

void CMakeConnections::DoBeforeStart() {
  CSystemApi::Get().Trace("CMakeConnections");
  const SConnectionDesc* poRow = Active() ? Active()->GetConnections() : nullptr;
  for (; poRow && poRow->pkcSourceModule; ++poRow) {
    const SConnectionDesc* pktConnectInfo = poRow;
    VARIX_ASSERT(pktConnectInfo->pkcSourceOutLink);
    char szIndexed[96];
    const char* pszOutLink = pktConnectInfo->pkcSourceOutLink;
    // An index above 0 builds the link name from the destination module: "Arr" with index 2 gives
    // "Arr2". Such a row must not name a link itself.
    if (pktConnectInfo->m_nIndex > 0) {
      VARIX_ASSERT(*(pktConnectInfo->pkcSourceOutLink) == 0);
      std::snprintf(szIndexed, sizeof szIndexed, "%s%d", pktConnectInfo->pkcDestModule ? pktConnectInfo->pkcDestModule : "",
                    int(pktConnectInfo->m_nIndex));
      // The buffer is declared outside this block because the call below still reads it.
      pszOutLink = szIndexed;
    }
    CSysApiInstance::Instance().ConnectByNames(pktConnectInfo->pkcSourceModule, pktConnectInfo->pkcSourceTask, pszOutLink,
                                               pktConnectInfo->pkcDestModule, pktConnectInfo->pkcDestTask, 0);
  }
}
