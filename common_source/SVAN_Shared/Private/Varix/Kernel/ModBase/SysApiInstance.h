/*
 * Implements the CSystemApi table in one concrete class, so other code can work with the base
 * interface and reach this object by virtual calls. Its own state is small: two named arrays, a
 * flag, two words and a sequence counter, plus a unique-id counter that is static. ClearRegistries
 * and ResetCounters are not in the base interface, so code that tears down or restarts the kernel
 * needs this type and not just CSystemApi.
 */
#pragma once
// The kernel's system API object ("SysApi"): owns the registered APIs and drivers and
// forwards everything else to the module registry, the levels, the timers and the host port.
#include "Varix/Interfaces/TMI/Driver.h"
#include "Varix/Kernel/ModBase/ApiDescriptor.h"
#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Kernel/Utils/NamedPtrArray.h"

class CSysApiInstance final : public CSystemApi {
 public:
  // Hands out the concrete type, which is what gives access to ClearRegistries and ResetCounters;
  // CSystemApi::Get returns the same kind of service through the base type.
  static CSysApiInstance& Instance();
  CSysApiInstance();
  ~CSysApiInstance() override;

  int GetMajorVersion() override;
  int GetMinorVersion() override;
  int GetBuildNumber() override;
  int GetRevisionValue() override;
  const char* GetRevisionText() override;
  const char* GetBuildDateText() override;
  const char* GetBuildTimeText() override;
  int GetRevisionValue2() override;
  const char* GetRevisionText2() override;
  void GetVersionText(char* pszOut, int32_t nSize) override;
  // The caller supplies the buffer and its size here and gets a bool back, while GetConfigValue
  // hands back a pointer and needs no buffer.
  bool GetConfigOption(const char* pszName, char* pszOut, int32_t nSize) override;
  const char* GetConfigValue(const char* pszName) override;
  DWORD GetUniqueID() override;
  void RegisterModuleFactory(CModuleFactory* poFactory) override;
  int ConnectByNames(const char* pszSrcModule, const char* pszSrcTask, const char* pszOutLink,
                             const char* pszDstModule, const char* pszDstTask, int nMode) override;
  int Connect(COutLink* poOutLink, CTask* poTask, int nMode) override;
  BOOL DisconnectLink(COutLink* poOutLink, CLink* poLink, CTask* poTask) override;
  BOOL Disconnect(COutLink* poOutLink, CTask* poTask, int nFlag) override;
  BOOL DisconnectByNames(const char* pszSrcModule, const char* pszSrcTask, const char* pszOutLink,
                                 const char* pszDstModule, const char* pszDstTask, int nFlag) override;
  BOOL DisconnectAll(COutLink* poOutLink) override;
  BOOL DisconnectAllByNames(const char* pszModule, const char* pszTask, const char* pszOutLink) override;
  int32_t GetModuleCount() override;
  CModule* GetModule(int32_t nIndex) override;
  CModule* FindModule(const char* pszName) override;
  CTask* FindTask(const char* pszModule, const char* pszTask) override;
  COutLink* FindOutLink(const char* pszModule, const char* pszTask, const char* pszOutLink) override;
  CLink* FindLink(const char* pszSrcModule, const char* pszSrcTask, const char* pszOutLink,
                          const char* pszDstModule, const char* pszDstTask) override;
  CLink* FindLinkTo(COutLink* poOutLink, CTask* poTask) override;
  int32_t SetLevelsEnabled(int32_t nEnabled) override;
  int32_t AreLevelsEnabled() override;
  void SetKernelFlag() override;
  int32_t GetKernelFlag() override;
  int32_t EnableLevel(int32_t nLevel, int32_t nOn) override;
  int32_t PurgeMessageQueue(const CTask* poDstTask) override;
  void TraceF(const char* pszFormat, ...) override;
  // The noreturn mark is repeated on the override because C++ does not carry it over from the base
  // declaration; without it, calls made through this type would lose the guarantee.
  [[noreturn]] void Fatal(const char* pszFormat, ...) override;
  [[noreturn]] void FatalDebug(const char* pszFormat, ...) override;
  DWORD NextSequenceNumber() override;
  DWORD GetTime() override;
  void GetDateTime(SVarixDateTime& roOut) override;
  void GetBuildDateTime(SVarixDateTime& roOut) override;
  void SetDateTime(DWORD dwValue) override;
  CApiBase* GetApi(const char* pszName) override;
  BOOL RegisterApi(const char* pszName, CApiBase* poApi) override;
  int32_t GetDriverCount() override;
  IDriver* FindDriver(const char* pszName) override;
  IDriver* GetDriver(int32_t nIndex) override;
  BOOL RegisterDriver(IDriver* poDriver) override;
  BOOL UnregisterDriver(IDriver* poDriver) override;
  // The returned object is what RemoveTimer takes, so a caller that wants to stop the timer later
  // has to keep the pointer.
  CTimerObject* AddTimer(DWORD dwPeriodMs, TTimerCallback pfnCallback, void* pvUserData, BYTE byActive) override;
  BOOL RemoveTimer(CTimerObject* poTimer) override;
  void SetTaskLinkValue(const char* pszModule, const char* pszTask, DWORD dwValue) override;
  void SetInLinkValues(const char* pszModule, const char* pszTask, DWORD dwValue) override;
  void SetOutLinkValue(const char* pszModule, const char* pszTask, const char* pszOutLink, DWORD dwValue) override;
  void SetLinkValueByNames(const char* pszSrcModule, const char* pszSrcTask, const char* pszOutLink,
                                   const char* pszDstModule, const char* pszDstTask, DWORD dwValue) override;
  void SetLinkValue(CLink* poLink, DWORD dwValue) override;
  BOOL SuspendTask(const char* pszModule, const char* pszTask) override;
  BOOL ResumeTask(const char* pszModule, const char* pszTask) override;
  void MuteLink(const char* pszSrcModule, const char* pszSrcTask, const char* pszOutLink,
                        const char* pszDstModule, const char* pszDstTask) override;
  void UnmuteLink(const char* pszSrcModule, const char* pszSrcTask, const char* pszOutLink,
                          const char* pszDstModule, const char* pszDstTask) override;
  void Trace(const char* pszText) override;
  void TraceNumbers(int nA, int nB) override;
  void TraceNumbersText(int nA, int nB, const char* pszText) override;
  // Both the module registry and the level array have a ClearLookupCache of their own, each
  // setting its own pointer to null.
  void ClearLookupCaches() override;
  DWORD* GetKernelWordA() override;
  DWORD* GetKernelWordB() override;
  void AddModule(CModule* poModule) override;
  // Takes the module object, whereas the registry's ModuleChanged takes a module name.
  void ModuleChanged(CModule* poModule) override;
  BOOL AddTaskToLevelByNames(const char* pszModule, const char* pszTask) override;
  BOOL AddTaskToLevel(CTask* poTask) override;
  BOOL RemoveTaskByNames(const char* pszModule, const char* pszTask) override;
  BOOL RemoveTask(CTask* poTask) override;
  void DisconnectInputs(CTask* poTask) override;
  CDummyMsgInput* GetDummyMsgInput() override;
  CLevelManager* GetLevelManager(int32_t nLevel) override;
  void GetCurrentModuleText(char* pszOut, int32_t nSize) override;
  CLevelManager* CreateLevel(int32_t nLevel) override;
  CLevelManager* RemoveLevel(int32_t nLevel) override;
  int32_t IsLevelUnlocked(int32_t nLevel) override;
  int32_t IsLevelNotReady(int32_t nLevel) override;
  int32_t GetRunningLevel() override;
  int32_t GetActiveLevel() override;
  int32_t GetRunState(int32_t& rnRunning, int32_t& rnStopped) override;
  int32_t GetLevelPeriodMs(int32_t nLevel) override;
  bool CanReenter(int32_t nLevel) override;

  // Kernel destruction: unregisters every API (newest first, each hearing OnApiExit) and
  // deletes every driver (newest first).
  void ClearRegistries();
  // The unique-id and sequence counters start again from the beginning.
  void ResetCounters();

 private:
  // Not marked noreturn, unlike Halt below, so the code that calls it must still have a valid path
  // and a result to give afterwards.
  void ConnectFailed(int nResult);
  // Must not come back to its caller. Fatal and FatalDebug make the same promise, so each of their
  // paths has to end in something that does not return.
  [[noreturn]] void Halt();

  // APIs are held through descriptor objects, whereas drivers are held directly as IDriver
  // pointers. Members are destroyed in reverse order of declaration, so the driver array goes
  // before this one.
  TNamedPtrArray<CApiDescriptor> m_aApis;
  TNamedPtrArray<IDriver> m_aDrivers;
  DWORD m_dwKernelFlag = 0;
  DWORD m_dwKernelWordA = 0;
  DWORD m_dwKernelWordB = 0;
  // Belongs to the object, so it starts at 0 with each new instance, unlike the static counter
  // below.
  DWORD m_dwSequenceNumber = 0;
  // Static, so it outlives the object and a newly constructed instance does not set it back; that
  // takes ResetCounters. After a reset, ids given out earlier come round again, so an id kept from
  // before can equal a new one.
  static DWORD sm_dwUniqueID;
};
