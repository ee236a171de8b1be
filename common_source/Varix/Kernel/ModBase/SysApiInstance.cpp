/*
 * Implements the kernel's service calls in one static object, which reaches modules, tasks, links
 * and levels through CKernel and keeps its own lists of APIs and drivers. Name-based connection
 * calls look up their objects and pass them to the pointer-based versions, which accept null when
 * a lookup fails. Changes to connections, suspension and muting end in ModuleChanged, so that the
 * registry learns of them. Trace and the fatal calls write to the host port, while Print writes to
 * the diagnostic ring.
 */
#include "Varix/Kernel/ModBase/SysApiInstance.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Varix/Kernel/ModBase/HostHooks.h"
#include "Varix/Interfaces/TMI/KernelHostPort.h"
#include "Varix/Kernel/ModBase/Kernel.h"
#include "Varix/Kernel/ModBase/KernelConfig.h"
#include "Varix/Kernel/ModBase/LevelManagerArray.h"
#include "Varix/Kernel/ModBase/Link.h"
#include "Varix/Kernel/ModBase/Module.h"
#include "Varix/Kernel/ModBase/ModuleRegistry.h"
#include "Varix/Kernel/ModBase/OutLink.h"
#include "Varix/Kernel/ModBase/Task.h"
#include "Varix/Kernel/Utils/DiagnosticRing.h"
#include "Varix/Kernel/Utils/VarixAssert.h"

DWORD CSysApiInstance::sm_dwUniqueID = 0;

namespace {
CSysApiInstance s_oSysApi;

// Null while no configuration is active or when its revision entry is empty. The getters below
// test for this and fall back to 0 or an empty string.
const SKernelRevision* Revision() {
  const SKernelConfig* po = SKernelConfig::GetActive();
  return po ? static_cast<const SKernelRevision*>(po->m_apEntries[SKernelConfig::kRevision]) : nullptr;
}

CModuleRegistry* Modules() { return CKernel::GetModules(); }
CLevelManagerArray* Levels() { return CKernel::GetLevels(); }

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
}  // namespace

CSysApiInstance& CSysApiInstance::Instance() { return s_oSysApi; }

CSysApiInstance::CSysApiInstance() : m_aApis(1, 0, TRUE), m_aDrivers(1, 0, TRUE) {}

CSysApiInstance::~CSysApiInstance() = default;

// Revision record ----------------------------------------------------------------------------

int CSysApiInstance::GetMajorVersion() { return Revision() ? Revision()->m_nMajor : 0; }
int CSysApiInstance::GetMinorVersion() { return Revision() ? Revision()->m_nMinor : 0; }
int CSysApiInstance::GetBuildNumber() {
  // The host's offset is added even without a revision record. A build number of 120 with an
  // offset of 3 gives 123; with no record the result is 3.
  return (Revision() ? Revision()->m_nBuildNumber : 0) + CKernelHostPort::Instance().GetRevisionOffset();
}
int CSysApiInstance::GetRevisionValue() { return Revision() ? Revision()->m_nValue : 0; }
const char* CSysApiInstance::GetRevisionText() { return Revision() ? Revision()->m_szText : ""; }
const char* CSysApiInstance::GetBuildDateText() {
  return Revision() && Revision()->m_pszBuildDate ? Revision()->m_pszBuildDate : "";
}
const char* CSysApiInstance::GetBuildTimeText() {
  return Revision() && Revision()->m_pszBuildTime ? Revision()->m_pszBuildTime : "";
}
int CSysApiInstance::GetRevisionValue2() { return Revision() ? Revision()->m_nValue2 : 0; }
const char* CSysApiInstance::GetRevisionText2() { return Revision() ? Revision()->m_szText2 : ""; }

void CSysApiInstance::GetVersionText(char* pszOut, int32_t nSize) {
  if (!pszOut || nSize <= 0) return;
  std::snprintf(pszOut, size_t(nSize), "%d.%d.%d", GetMajorVersion(), GetMinorVersion(), GetBuildNumber());
}

// Configuration options ----------------------------------------------------------------------

const char* CSysApiInstance::GetConfigValue(const char* pszName) {
  const SKernelConfig* poConfig = SKernelConfig::GetActive();
  const char* const* ppszOption = poConfig ? poConfig->GetOptions() : nullptr;
  if (!pszName || !ppszOption) return nullptr;
  const size_t nLength = std::strlen(pszName);
  // Options are "name=value" strings in a list ended by a null pointer, and the first match wins.
  // Testing for '=' right after the name keeps "Log" from matching "LogLevel=3". The result points
  // into the option string itself, so the caller gets no copy.
  for (; *ppszOption; ++ppszOption)
    if (std::strncmp(*ppszOption, pszName, nLength) == 0 && (*ppszOption)[nLength] == '=')
      return *ppszOption + nLength + 1;
  return nullptr;
}

// The return value tells whether the option exists, not whether it fitted: a long value is cut to
// nSize - 1 characters and still gives true. Without a buffer the call is a plain existence test.
// A missing option leaves an empty string in the buffer.
bool CSysApiInstance::GetConfigOption(const char* pszName, char* pszOut, int32_t nSize) {
  if (pszOut && nSize > 0) pszOut[0] = 0;
  const char* pszValue = GetConfigValue(pszName);
  if (!pszValue) return false;
  if (pszOut && nSize > 0) std::snprintf(pszOut, size_t(nSize), "%s", pszValue);
  return true;
}

// Ids and sequence numbers start over after this, so values handed out earlier will come up again.
void CSysApiInstance::ResetCounters() {
  sm_dwUniqueID = 0;
  m_dwSequenceNumber = 0;
}

// Counting up before returning makes 1 the first id and leaves 0 unused. The assertion fires when
// the counter wraps round to 0.
DWORD CSysApiInstance::GetUniqueID() {
  ++sm_dwUniqueID;
  VARIX_ASSERT(sm_dwUniqueID);
  return sm_dwUniqueID;
}

// Modules and connections --------------------------------------------------------------------

void CSysApiInstance::RegisterModuleFactory(CModuleFactory* poFactory) { Modules()->RegisterModuleFactory(poFactory); }

int CSysApiInstance::ConnectByNames(const char* pszSrcModule, const char* pszSrcTask, const char* pszOutLink,
                                    const char* pszDstModule, const char* pszDstTask, int nMode) {
  if (!pszSrcModule || !pszSrcTask || !pszOutLink || !pszDstModule || !pszDstTask) return CON_NO_CONNECTION;
  return Connect(FindOutLink(pszSrcModule, pszSrcTask, pszOutLink), FindTask(pszDstModule, pszDstTask), nMode);
}

// A null out-link or task returns before ConnectFailed, so a name that was not found leaves no
// trace entry. Positive results are successes, and it is the sending task's module that is
// reported as changed.
int CSysApiInstance::Connect(COutLink* poOutLink, CTask* poTask, int nMode) {
  if (!poOutLink || !poTask) return CON_NO_CONNECTION;
  const int nResult = poOutLink->Connect(poTask, nMode);
  if (nResult > 0) {
    ModuleChanged(poOutLink->GetOwner()->GetModule());
    return nResult;
  }
  ConnectFailed(nResult);
  return nResult;
}

// The reason goes to the trace ring only; nothing in this system prints it.
void CSysApiInstance::ConnectFailed(int nResult) {
  char szModule[96];
  GetCurrentModuleText(szModule, int32_t(sizeof(szModule)));
  const char* pszReason;
  switch (nResult) {
    case CON_NO_CONNECTION: pszReason = "No Connection"; break;
    case CON_NO_DOWNWARD: pszReason = "No Downward"; break;
    case CON_NO_MULTIPLE_LINKS: pszReason = "No Multiple Links"; break;
    case CON_ALREADY_CONNECTED: pszReason = "Already Connected"; break;
    case CON_BAD_MESSAGE_CODE: pszReason = "Bad Message Code"; break;
    default: pszReason = "Unknown?"; break;
  }
  char szText[128];
  // The longest outcome fits: 95 characters of module text, a 17-character reason and 3 for the
  // space and brackets make 115, below the 128 available.
  std::snprintf(szText, sizeof(szText), "%s (%s)", szModule, pszReason);
  Trace(szText);
}

// Removes both records of a connection: the out-link from the task's in-links, then the link from
// the out-link. poLink must be the link from poOutLink to poTask, which is not checked here. A
// null from a failed lookup gives FALSE with nothing changed.
BOOL CSysApiInstance::DisconnectLink(COutLink* poOutLink, CLink* poLink, CTask* poTask) {
  if (!poOutLink || !poLink || !poTask) return FALSE;
  poTask->GetInLinks().Remove(poOutLink);
  poOutLink->RemoveLink(poLink);
  ModuleChanged(poOutLink->GetOwner()->GetModule());
  return TRUE;
}

BOOL CSysApiInstance::Disconnect(COutLink* poOutLink, CTask* poTask, int) {
  CLink* poLink = FindLinkTo(poOutLink, poTask);
  if (!poLink) return FALSE;
  return DisconnectLink(poOutLink, poLink, poTask);
}

BOOL CSysApiInstance::DisconnectByNames(const char* pszSrcModule, const char* pszSrcTask, const char* pszOutLink,
                                        const char* pszDstModule, const char* pszDstTask, int) {
  if (!pszSrcModule || !pszSrcTask || !pszOutLink || !pszDstModule || !pszDstTask) {
    CSystemApi::Print("Disconnect error: null parameter passed!\n");
    return FALSE;
  }
  return DisconnectLink(FindOutLink(pszSrcModule, pszSrcTask, pszOutLink), FindLink(pszSrcModule, pszSrcTask, pszOutLink, pszDstModule, pszDstTask),
                        FindTask(pszDstModule, pszDstTask));
}

// Works from the last link down and reads the count again each round, as every successful
// Disconnect shortens the list. The break prevents an endless loop on a link that cannot be
// disconnected. An out-link that had no links gives FALSE, the same as a failure.
BOOL CSysApiInstance::DisconnectAll(COutLink* poOutLink) {
  if (!poOutLink) return FALSE;
  BOOL bResult = FALSE;
  while (poOutLink->GetLinks().GetCount() > 0) {
    CLink* poLink = poOutLink->GetLinks().GetAt(poOutLink->GetLinks().GetCount() - 1);
    bResult = Disconnect(poOutLink, poLink->GetDestination(), 0);
    if (!bResult) break;
  }
  return bResult;
}

BOOL CSysApiInstance::DisconnectAllByNames(const char* pszModule, const char* pszTask, const char* pszOutLink) {
  if (!pszModule || !pszTask || !pszOutLink) {
    CSystemApi::Print("DisconnectAll error: null parameter passed!\n");
    return FALSE;
  }
  return DisconnectAll(FindOutLink(pszModule, pszTask, pszOutLink));
}

int32_t CSysApiInstance::GetModuleCount() { return Modules() ? Modules()->GetModuleCount() : 0; }
CModule* CSysApiInstance::GetModule(int32_t nIndex) { return Modules() ? Modules()->GetModule(nIndex) : nullptr; }
CModule* CSysApiInstance::FindModule(const char* pszName) { return Modules() ? Modules()->FindModule(pszName) : nullptr; }
CTask* CSysApiInstance::FindTask(const char* pszModule, const char* pszTask) {
  return Modules() ? Modules()->FindTask(pszModule, pszTask) : nullptr;
}
COutLink* CSysApiInstance::FindOutLink(const char* pszModule, const char* pszTask, const char* pszOutLink) {
  return Modules() ? Modules()->FindOutLink(pszModule, pszTask, pszOutLink) : nullptr;
}
CLink* CSysApiInstance::FindLink(const char* pszSrcModule, const char* pszSrcTask, const char* pszOutLink,
                                 const char* pszDstModule, const char* pszDstTask) {
  return FindLinkTo(FindOutLink(pszSrcModule, pszSrcTask, pszOutLink), FindTask(pszDstModule, pszDstTask));
}
CLink* CSysApiInstance::FindLinkTo(COutLink* poOutLink, CTask* poTask) {
  return CModuleRegistry::FindLinkTo(poOutLink, poTask);
}

// Levels -------------------------------------------------------------------------------------

int32_t CSysApiInstance::SetLevelsEnabled(int32_t nEnabled) { return Levels() ? Levels()->SetEnabled(nEnabled) : 0; }
int32_t CSysApiInstance::AreLevelsEnabled() { return Levels() && Levels()->IsEnabled() ? 1 : 0; }
// Nothing in this class sets the flag back to 0, and ResetCounters leaves it alone.
void CSysApiInstance::SetKernelFlag() { m_dwKernelFlag = 1; }
int32_t CSysApiInstance::GetKernelFlag() { return int32_t(m_dwKernelFlag); }

// Returns the state before the call, 1 if the level was unlocked, so that a caller can restore it
// later. Enabling a locked level therefore returns 0, which is also the answer for a level that
// does not exist.
int32_t CSysApiInstance::EnableLevel(int32_t nLevel, int32_t nOn) {
  CLevelManager* po = GetLevelManager(nLevel);
  if (!po) return 0;
  const int32_t nWasUnlocked = po->IsLocked() ? 0 : 1;
  po->SetLocked(nOn ? 0 : 1);
  return nWasUnlocked;
}

// The task is needed twice, to find the level whose queue is searched and to select the messages
// to purge. Messages queued on other levels are not touched.
int32_t CSysApiInstance::PurgeMessageQueue(const CTask* pkoDstTask) {
  VARIX_ASSERT(pkoDstTask);
  CLevelManager* po = GetLevelManager(pkoDstTask->GetLevel());
  return po ? po->GetQueue().Purge(pkoDstTask) : 0;
}

// Trace and fatal errors ---------------------------------------------------------------------

namespace {
// Formats into the room given, cut where it does not fit, and ends the text with a newline.
void FormatLine(char* pszText, size_t uRoom, const char* pszFormat, va_list oArgs) {
  // One byte is held back from vsnprintf so that strcat has room for the newline. uRoom must be at
  // least 2, since with 1 nothing would be written and strcat would search uninitialised memory
  // for the end of the text.
  std::vsnprintf(pszText, uRoom - 1, pszFormat, oArgs);
  std::strcat(pszText, "\n");
}
}  // namespace

void CSysApiInstance::TraceF(const char* pszFormat, ...) {
  char szText[256];
  // The prefix takes 2 of the 256 bytes, so FormatLine gets 254: at most 252 characters of text,
  // the newline and the terminator.
  const int nUsed = std::snprintf(szText, sizeof(szText), "8\f");
  va_list oArgs;
  va_start(oArgs, pszFormat);
  FormatLine(szText + nUsed, sizeof(szText) - size_t(nUsed), pszFormat, oArgs);
  va_end(oArgs);
  Trace(szText);
}

// No newline is added here, unlike in TraceF and the fatal calls, so callers put it in their
// format. Text beyond the ring's kMaxText is cut.
void CSystemApi::Print(const char* pszFormat, ...) {
  char szText[CDiagnosticRing::kMaxText];
  va_list oArgs;
  va_start(oArgs, pszFormat);
  std::vsnprintf(szText, sizeof szText, pszFormat, oArgs);
  va_end(oArgs);
  CDiagnosticRing::Instance().Write(szText);
}

// Does not return, because Halt loops for good. Callers need no error path after it, but nothing
// they still hold is released either.
void CSysApiInstance::Fatal(const char* pszFormat, ...) {
  char szText[1024];
  va_list oArgs;
  va_start(oArgs, pszFormat);
  FormatLine(szText, sizeof(szText), pszFormat, oArgs);
  va_end(oArgs);
  CKernelHostPort::Instance().FatalText(szText);
  Halt();
}

void CSysApiInstance::FatalDebug(const char* pszFormat, ...) {
  char szText[1024];
  va_list oArgs;
  va_start(oArgs, pszFormat);
  FormatLine(szText, sizeof(szText), pszFormat, oArgs);
  va_end(oArgs);
  // The finished text is passed as an argument to "%s", so a percent sign in it is not taken for a
  // format code.
  CKernelHostPort::Instance().DebugPrint("%s", szText);
  Halt();
}

// Sleeping in each round keeps the stopped thread from using up the processor. The counter is
// volatile so that its updates are really written to memory.
void CSysApiInstance::Halt() {
  volatile DWORD dwRounds = 0;
  for (;;) {
    HostSleep(100);
    dwRounds = dwRounds + 1;
  }
}

void CSysApiInstance::Trace(const char* pszText) { CKernelHostPort::Instance().Trace(pszText); }

void CSysApiInstance::TraceNumbers(int nA, int nB) {
  char szText[24];
  std::snprintf(szText, sizeof(szText), "%d\f%d\r", nA, nB);
  Trace(szText);
}

void CSysApiInstance::TraceNumbersText(int nA, int nB, const char* pszText) {
  char szRecord[64];
  const int nUsed = std::snprintf(szRecord, sizeof(szRecord), "%d\f%d\r", nA, nB);
  // The text is cut so that the newline always fits.
  const size_t nRoom = sizeof(szRecord) - size_t(nUsed) - 2;
  // With the numbers 5 and 12 the head takes 5 characters, which leaves 64 - 5 - 2 = 57 for the
  // text. The newline then lands at index 62 at the latest and the terminator at 63. A null text
  // gives a record with just the numbers.
  const size_t nLength = pszText ? strnlen(pszText, nRoom) : 0;
  if (nLength) std::memcpy(szRecord + nUsed, pszText, nLength);
  szRecord[size_t(nUsed) + nLength] = '\n';
  szRecord[size_t(nUsed) + nLength + 1] = 0;
  Trace(szRecord);
}

// Returns the value before counting up, unlike GetUniqueID: after ResetCounters the first sequence
// number is 0, while the first id is 1.
DWORD CSysApiInstance::NextSequenceNumber() { return m_dwSequenceNumber++; }

DWORD CSysApiInstance::GetTime() { return CKernelHostPort::Instance().GetTime(); }

// No real-time clock driver exists in this system: the date is the build date.
void CSysApiInstance::GetDateTime(SVarixDateTime& roOut) { GetBuildDateTime(roOut); }

void CSysApiInstance::GetBuildDateTime(SVarixDateTime& roOut) {
  roOut = SVarixDateTime{0, 0, 0, 0, 12, 0, -1};
  int nHours = 0, nMinutes = 0, nSeconds = 0;
  // The values go through local variables, so a time that parses only in part leaves the defaults
  // in roOut untouched. The date below is handled in the same way and on its own, so one can be
  // filled in without the other.
  if (std::sscanf(GetBuildTimeText(), "%d:%d:%d", &nHours, &nMinutes, &nSeconds) == 3) {
    roOut.m_nHours = nHours;
    roOut.m_nMinutes = nMinutes;
    roOut.m_nSeconds = nSeconds;
  }
  char szMonth[4] = {};
  int nDay = 0, nYear = 0;
  if (std::sscanf(GetBuildDateText(), "%3s %d %d", szMonth, &nDay, &nYear) == 3) {
    // Months count from 0 and years from 1900, as in the C library's struct tm: "Mar 07 2021"
    // gives month 2, day 7 and year 121. A month name not in the table leaves the default month,
    // though day and year are still set.
    for (int i = 0; i < 12; ++i)
      if (std::strcmp(szMonth, kMonths[i]) == 0) roOut.m_nMonth = i;
    roOut.m_nDay = nDay;
    roOut.m_nYear = nYear - 1900;
  }
}

// The argument is dropped, and GetDateTime goes on returning the build date.
void CSysApiInstance::SetDateTime(DWORD) {}

// APIs and drivers ---------------------------------------------------------------------------

CApiBase* CSysApiInstance::GetApi(const char* pszName) {
  const CApiDescriptor* po = m_aApis.FindByName(pszName);
  return po ? po->GetApi() : nullptr;
}

// The name is the key. Registering the same object again changes nothing and still returns TRUE,
// while another object under that name takes the place of the old entry. The new descriptor goes
// to the end of the list, which makes it the first to be told to exit in ClearRegistries.
BOOL CSysApiInstance::RegisterApi(const char* pszName, CApiBase* poApi) {
  const int32_t nIndex = m_aApis.FindName(pszName);
  if (nIndex != VARIX_NOT_FOUND) {
    if (m_aApis.GetAt(nIndex)->GetApi() == poApi) {
      CSystemApi::Print("API <%s> already registered!\n", pszName);
      return TRUE;
    }
    CSystemApi::Print("Replacing API <%s>!\n", pszName);
    m_aApis.RemoveAt(nIndex, TRUE);
  }
  m_aApis.Add(new CApiDescriptor(pszName, poApi));
  return TRUE;
}

int32_t CSysApiInstance::GetDriverCount() { return m_aDrivers.GetCount(); }
IDriver* CSysApiInstance::FindDriver(const char* pszName) { return m_aDrivers.FindByName(pszName); }
IDriver* CSysApiInstance::GetDriver(int32_t nIndex) { return m_aDrivers.GetAt(nIndex); }

// Follows the same rules as RegisterApi, but stores the driver itself and takes the key from its
// GetName. A replacement moves to the end of the list, which matters for the order that
// UnregisterDriver demands.
BOOL CSysApiInstance::RegisterDriver(IDriver* poDriver) {
  if (!poDriver) return FALSE;
  const int32_t nIndex = m_aDrivers.FindName(poDriver->GetName());
  if (nIndex != VARIX_NOT_FOUND) {
    if (m_aDrivers.GetAt(nIndex) == poDriver) {
      CSystemApi::Print("Driver <%s> already registered!\n", poDriver->GetName());
      return TRUE;
    }
    CSystemApi::Print("Replacing driver <%s>!\n", poDriver->GetName());
    m_aDrivers.RemoveAt(nIndex, TRUE);
  }
  m_aDrivers.Add(poDriver);
  return TRUE;
}

BOOL CSysApiInstance::UnregisterDriver(IDriver* poDriver) {
  if (!poDriver) return FALSE;
  const int32_t nIndex = m_aDrivers.FindName(poDriver->GetName());
  // Drivers must be unregistered in reverse order of registration: with three in the list, only
  // the one at index 2 passes. The lookup goes by name, so the driver's name must not change while
  // it is registered.
  VARIX_ASSERT(nIndex == m_aDrivers.GetCount() - 1);
  // FALSE is passed here, whereas replacing a driver and ClearRegistries pass TRUE. Keep the
  // difference when changing this call.
  m_aDrivers.RemoveAt(nIndex, FALSE);
  m_aDrivers.Compact();
  return TRUE;
}

void CSysApiInstance::ClearRegistries() {
  while (m_aApis.GetCount() > 0) {
    const int32_t nLast = m_aApis.GetCount() - 1;
    // OnApiExit runs while the entry is still listed and before any driver is removed, so an API
    // can still find itself, the APIs registered before it and the drivers during its exit.
    if (CApiBase* po = m_aApis.GetAt(nLast)->GetApi()) po->OnApiExit(0);
    m_aApis.RemoveAt(nLast, TRUE);
  }
  while (m_aDrivers.GetCount() > 0) m_aDrivers.RemoveAt(m_aDrivers.GetCount() - 1, TRUE);
  m_aApis.RemoveAll();
  m_aDrivers.RemoveAll();
}

// Timers -------------------------------------------------------------------------------------

CTimerObject* CSysApiInstance::AddTimer(DWORD dwPeriodMs, TTimerCallback pfnCallback, void* pvUserData, BYTE byActive) {
  return KernelAddTimer(dwPeriodMs, pfnCallback, pvUserData, byActive);
}
BOOL CSysApiInstance::RemoveTimer(CTimerObject* poTimer) { return KernelRemoveTimer(poTimer); }

// Link values, suspension, muting ------------------------------------------------------------

void CSysApiInstance::SetTaskLinkValue(const char* pszModule, const char* pszTask, DWORD dwValue) {
  // Covers both directions: first the links that lead into the task, then those that leave it. A
  // value of 0 changes nothing on either path.
  SetInLinkValues(pszModule, pszTask, dwValue);
  CTask* poTask = FindTask(pszModule, pszTask);
  if (!poTask) return;
  for (int32_t i = 0; i < poTask->GetOutLinks().GetCount(); ++i)
    SetOutLinkValue(pszModule, pszTask, poTask->GetOutLinks().GetAt(i)->GetName(), dwValue);
}

void CSysApiInstance::SetInLinkValues(const char* pszModule, const char* pszTask, DWORD dwValue) {
  CTask* poTask = FindTask(pszModule, pszTask);
  if (!poTask) return;
  TNamedPtrArray<COutLink>& raIn = poTask->GetInLinks();
  for (int32_t i = raIn.GetCount() - 1; i >= 0; --i) {
    // In-links hold the senders' out-links, not the CLink objects. The link that ends at this task
    // is therefore found again from the names of the sending module, task and out-link.
    const COutLink* poOut = raIn.GetAt(i);
    const CTask* poSrc = poOut->GetOwner();
    SetLinkValueByNames(poSrc->GetModule()->GetName(), poSrc->GetName(), poOut->GetName(), pszModule, pszTask, dwValue);
  }
}

void CSysApiInstance::SetOutLinkValue(const char* pszModule, const char* pszTask, const char* pszOutLink,
                                      DWORD dwValue) {
  COutLink* poOut = FindOutLink(pszModule, pszTask, pszOutLink);
  if (!poOut || !dwValue) return;
  for (int32_t i = poOut->GetLinks().GetCount() - 1; i >= 0; --i) SetLinkValue(poOut->GetLinks().GetAt(i), dwValue);
}

void CSysApiInstance::SetLinkValueByNames(const char* pszSrcModule, const char* pszSrcTask, const char* pszOutLink,
                                          const char* pszDstModule, const char* pszDstTask, DWORD dwValue) {
  SetLinkValue(FindLink(pszSrcModule, pszSrcTask, pszOutLink, pszDstModule, pszDstTask), dwValue);
}

// Zero means no change, so it cannot be used to clear a link's value. A null link from a failed
// lookup is ignored as well.
void CSysApiInstance::SetLinkValue(CLink* poLink, DWORD dwValue) {
  if (poLink && dwValue) poLink->SetLinkValue(dwValue);
}

BOOL CSysApiInstance::SuspendTask(const char* pszModule, const char* pszTask) {
  CTask* poTask = FindTask(pszModule, pszTask);
  if (!poTask) return FALSE;
  poTask->Suspend(1);
  ModuleChanged(poTask->GetModule());
  return TRUE;
}

BOOL CSysApiInstance::ResumeTask(const char* pszModule, const char* pszTask) {
  CTask* poTask = FindTask(pszModule, pszTask);
  if (!poTask) return FALSE;
  poTask->Suspend(0);
  ModuleChanged(poTask->GetModule());
  return TRUE;
}

void CSysApiInstance::MuteLink(const char* pszSrcModule, const char* pszSrcTask, const char* pszOutLink,
                               const char* pszDstModule, const char* pszDstTask) {
  CLink* poLink = FindLink(pszSrcModule, pszSrcTask, pszOutLink, pszDstModule, pszDstTask);
  if (!poLink) return;
  poLink->SetMuted(1);
  // The link belongs to the sending side, so the source module is reported as changed and not the
  // destination's.
  ModuleChanged(poLink->GetOutLink()->GetOwner()->GetModule());
}

void CSysApiInstance::UnmuteLink(const char* pszSrcModule, const char* pszSrcTask, const char* pszOutLink,
                                 const char* pszDstModule, const char* pszDstTask) {
  CLink* poLink = FindLink(pszSrcModule, pszSrcTask, pszOutLink, pszDstModule, pszDstTask);
  if (!poLink) return;
  poLink->SetMuted(0);
  ModuleChanged(poLink->GetOutLink()->GetOwner()->GetModule());
}

void CSysApiInstance::ClearLookupCaches() {
  if (Modules()) Modules()->ClearLookupCache();
  if (Levels()) Levels()->ClearLookupCache();
}

// Gives out the address of the member, so callers read and write the word directly. The pointer
// stays valid as long as the static object exists.
DWORD* CSysApiInstance::GetKernelWordA() { return &m_dwKernelWordA; }
DWORD* CSysApiInstance::GetKernelWordB() { return &m_dwKernelWordB; }

// Registry and level forwarding --------------------------------------------------------------

void CSysApiInstance::AddModule(CModule* poModule) { Modules()->AddModule(poModule); }

void CSysApiInstance::ModuleChanged(CModule* poModule) {
  if (poModule && Modules()) Modules()->ModuleChanged(poModule->GetName());
}

BOOL CSysApiInstance::AddTaskToLevelByNames(const char* pszModule, const char* pszTask) {
  CTask* poTask = FindTask(pszModule, pszTask);
  return poTask ? AddTaskToLevel(poTask) : FALSE;
}

BOOL CSysApiInstance::AddTaskToLevel(CTask* poTask) { return Levels() ? Levels()->AddTask(poTask) : FALSE; }

BOOL CSysApiInstance::RemoveTaskByNames(const char* pszModule, const char* pszTask) {
  CTask* poTask = FindTask(pszModule, pszTask);
  return poTask ? RemoveTask(poTask) : FALSE;
}

// Inputs are cut before the task leaves its level, so that no sender still has a link to it. The
// task's own out-links stay connected here. Without a level array the result is FALSE, although
// the inputs are already gone.
BOOL CSysApiInstance::RemoveTask(CTask* poTask) {
  if (!poTask) return FALSE;
  DisconnectInputs(poTask);
  return Levels() ? Levels()->RemoveTask(poTask) : FALSE;
}

void CSysApiInstance::DisconnectInputs(CTask* poTask) {
  if (!poTask) return;
  TNamedPtrArray<COutLink>& raIn = poTask->GetInLinks();
  while (raIn.GetCount() > 0) {
    COutLink* poOut = raIn.GetAt(raIn.GetCount() - 1);
    CLink* poLink = FindLinkTo(poOut, poTask);
    // DisconnectLink takes the out-link off raIn itself. When it fails or no link is found, the
    // entry is removed directly, so each round shortens the list and the loop comes to an end.
    if (!poLink || !DisconnectLink(poOut, poLink, poTask)) raIn.Remove(poOut);
  }
}

CDummyMsgInput* CSysApiInstance::GetDummyMsgInput() { return CKernel::GetDummyMsgInput(); }

CLevelManager* CSysApiInstance::GetLevelManager(int32_t nLevel) { return Levels() ? Levels()->GetManager(nLevel) : nullptr; }

// Leaves a terminated text in any usable buffer, with "Unknown module" as the fallback, so
// ConnectFailed can print it without a check.
void CSysApiInstance::GetCurrentModuleText(char* pszOut, int32_t nSize) {
  if (!pszOut || nSize <= 0) return;
  if (!Modules() || !Modules()->GetCurrentModuleText(pszOut, nSize)) std::snprintf(pszOut, size_t(nSize), "Unknown module");
}

CLevelManager* CSysApiInstance::CreateLevel(int32_t nLevel) { return Levels() ? Levels()->CreateLevel(nLevel) : nullptr; }
CLevelManager* CSysApiInstance::RemoveLevel(int32_t nLevel) { return Levels() ? Levels()->RemoveLevel(nLevel) : nullptr; }

int32_t CSysApiInstance::IsLevelUnlocked(int32_t nLevel) {
  const CLevelManager* po = GetLevelManager(nLevel);
  return po && !po->IsLocked() ? 1 : 0;
}

// A level that does not exist also gives 0, so 0 does not prove that the level is ready.
// IsLevelUnlocked likewise gives 0 for a missing level.
int32_t CSysApiInstance::IsLevelNotReady(int32_t nLevel) {
  const CLevelManager* po = GetLevelManager(nLevel);
  return po && po->IsNotReady() ? 1 : 0;
}

int32_t CSysApiInstance::GetRunningLevel() { return Levels() ? Levels()->GetRunningLevel() : -1; }
int32_t CSysApiInstance::GetActiveLevel() { return Levels() ? Levels()->GetActiveLevel() : -1; }
int32_t CSysApiInstance::GetRunState(int32_t& rnRunning, int32_t& rnStopped) {
  // Both outputs are cleared first, so they hold 0 and not stale values when there is no level
  // array and -1 is returned.
  rnRunning = rnStopped = 0;
  return Levels() ? Levels()->GetRunState(rnRunning, rnStopped) : -1;
}

int32_t CSysApiInstance::GetLevelPeriodMs(int32_t nLevel) {
  const CLevelManager* po = GetLevelManager(nLevel);
  // The period is the level's divider times the host tick: a reload value of 5 with a 10 ms tick
  // gives 50 ms. The answer is 0 for a missing level, so test it before dividing by it.
  return po ? int32_t(po->GetDividerReload()) * CKernelHostPort::Instance().GetLevelTickMs() : 0;
}

bool CSysApiInstance::CanReenter(int32_t nLevel) { return Levels() ? Levels()->CanReenter(nLevel) : false; }
