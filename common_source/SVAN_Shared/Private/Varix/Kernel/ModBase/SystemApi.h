/*
 * Declares the abstract service table through which the rest of the engine reaches the kernel,
 * together with a static accessor and a static print function. Callers get the object from Get and
 * then make virtual calls on it; a derived class supplies the behaviour. Many operations come in
 * two forms, one taking names and one taking the objects themselves, so configuration text and
 * code that already holds pointers can both use them. The base itself holds no data but the static
 * instance pointer.
 */
#pragma once
// The kernel's system API: the one way for modules, tasks, other APIs and configuration to
// reach the kernel's registries and services. Composite operations call the elementary ones
// through this table, so an override of one changes the composites too.
#include "Varix/Kernel/ModBase/ApiBase.h"
#include "Varix/Kernel/ModBase/KernelRevision.h"
#include "Varix/Kernel/ModBase/TimerObject.h"
#include "Varix/Kernel/ModBase/VarixDateTime.h"

class CModule;
class CModuleFactory;
class CTask;
class COutLink;
class CLink;
class CLevelManager;
class CDummyMsgInput;
class IDriver;

// Lets GCC and Clang check the arguments against the format text. f is the position of the format
// and a that of the first variable argument, both counted from 1.
#define VARIX_PRINTF_LIKE(f, a) __attribute__((format(printf, f, a)))

class CSystemApi : public CApiBase {
 public:
  static constexpr const char* kName = "SysApi";
  // The one system API of the process.
  static CSystemApi& Get();
  // Every diagnostic text of the engine, formatted like printf. Inside the kernel's tick the
  // text is queued without locking or printing and the host writes it out later.
  VARIX_PRINTF_LIKE(1, 2) static void Print(const char* pszFormat, ...);

  // The order of these virtual methods fixes their places in the table, so after inserting or
  // moving one, all code that uses this header must be rebuilt.
  virtual int GetMajorVersion() = 0;
  virtual int GetMinorVersion() = 0;
  virtual int GetBuildNumber() = 0;
  virtual int GetRevisionValue() = 0;
  virtual const char* GetRevisionText() = 0;
  virtual const char* GetBuildDateText() = 0;
  virtual const char* GetBuildTimeText() = 0;
  virtual int GetRevisionValue2() = 0;
  virtual const char* GetRevisionText2() = 0;
  virtual void GetVersionText(char* pszOut, int32_t nSize) = 0;
  virtual bool GetConfigOption(const char* pszName, char* pszOut, int32_t nSize) = 0;
  virtual const char* GetConfigValue(const char* pszName) = 0;
  virtual DWORD GetUniqueID() = 0;
  virtual void RegisterModuleFactory(CModuleFactory* poFactory) = 0;
  // All five names have the same type, so swapping source and destination still compiles. The
  // order is source module, source task, out-link, then destination module and task.
  virtual int ConnectByNames(const char* pszSrcModule, const char* pszSrcTask, const char* pszOutLink,
                             const char* pszDstModule, const char* pszDstTask, int nMode) = 0;
  virtual int Connect(COutLink* poOutLink, CTask* poTask, int nMode) = 0;
  virtual BOOL DisconnectLink(COutLink* poOutLink, CLink* poLink, CTask* poTask) = 0;
  virtual BOOL Disconnect(COutLink* poOutLink, CTask* poTask, int nFlag) = 0;
  virtual BOOL DisconnectByNames(const char* pszSrcModule, const char* pszSrcTask, const char* pszOutLink,
                                 const char* pszDstModule, const char* pszDstTask, int nFlag) = 0;
  virtual BOOL DisconnectAll(COutLink* poOutLink) = 0;
  virtual BOOL DisconnectAllByNames(const char* pszModule, const char* pszTask, const char* pszOutLink) = 0;
  virtual int32_t GetModuleCount() = 0;
  virtual CModule* GetModule(int32_t nIndex) = 0;
  virtual CModule* FindModule(const char* pszName) = 0;
  virtual CTask* FindTask(const char* pszModule, const char* pszTask) = 0;
  virtual COutLink* FindOutLink(const char* pszModule, const char* pszTask, const char* pszOutLink) = 0;
  virtual CLink* FindLink(const char* pszSrcModule, const char* pszSrcTask, const char* pszOutLink,
                          const char* pszDstModule, const char* pszDstTask) = 0;
  virtual CLink* FindLinkTo(COutLink* poOutLink, CTask* poTask) = 0;
  virtual int32_t SetLevelsEnabled(int32_t nEnabled) = 0;
  virtual int32_t AreLevelsEnabled() = 0;
  virtual void SetKernelFlag() = 0;
  virtual int32_t GetKernelFlag() = 0;
  // The result matters: CLevelMask keeps it and unmasks only if it was non-zero. With two nested
  // masks on a level that was open, the outer one should get non-zero and the inner one 0, so the
  // inner scope ends without opening the level too early.
  virtual int32_t EnableLevel(int32_t nLevel, int32_t nOn) = 0;
  virtual int32_t PurgeMessageQueue(const CTask* poDstTask) = 0;
  // The positions are 2 and 3, not 1 and 2 as for Print, because a non-static method's hidden this
  // pointer counts as argument 1.
  VARIX_PRINTF_LIKE(2, 3) virtual void TraceF(const char* pszFormat, ...) = 0;
  // Nothing placed after a call to this runs, so any clean-up has to come before it. An
  // implementation that returned would cause undefined behaviour.
  [[noreturn]] VARIX_PRINTF_LIKE(2, 3) virtual void Fatal(const char* pszFormat, ...) = 0;
  [[noreturn]] VARIX_PRINTF_LIKE(2, 3) virtual void FatalDebug(const char* pszFormat, ...) = 0;
  virtual DWORD NextSequenceNumber() = 0;
  virtual DWORD GetTime() = 0;
  virtual void GetDateTime(SVarixDateTime& roOut) = 0;
  virtual void GetBuildDateTime(SVarixDateTime& roOut) = 0;
  // Takes a single DWORD, whereas GetDateTime fills a structure, so a time that was read cannot be
  // passed straight back.
  virtual void SetDateTime(DWORD dwValue) = 0;
  // Yields the base type, so the caller casts to the API class it expects, and the name is all
  // that ties the two together.
  virtual CApiBase* GetApi(const char* pszName) = 0;
  virtual BOOL RegisterApi(const char* pszName, CApiBase* poApi) = 0;
  virtual int32_t GetDriverCount() = 0;
  virtual IDriver* FindDriver(const char* pszName) = 0;
  virtual IDriver* GetDriver(int32_t nIndex) = 0;
  virtual BOOL RegisterDriver(IDriver* poDriver) = 0;
  virtual BOOL UnregisterDriver(IDriver* poDriver) = 0;
  virtual CTimerObject* AddTimer(DWORD dwPeriodMs, TTimerCallback pfnCallback, void* pvUserData, BYTE byActive) = 0;
  virtual BOOL RemoveTimer(CTimerObject* poTimer) = 0;
  virtual void SetTaskLinkValue(const char* pszModule, const char* pszTask, DWORD dwValue) = 0;
  // Has the same parameters as SetTaskLinkValue, so the compiler cannot catch a mix-up between the
  // two.
  virtual void SetInLinkValues(const char* pszModule, const char* pszTask, DWORD dwValue) = 0;
  virtual void SetOutLinkValue(const char* pszModule, const char* pszTask, const char* pszOutLink, DWORD dwValue) = 0;
  virtual void SetLinkValueByNames(const char* pszSrcModule, const char* pszSrcTask, const char* pszOutLink,
                                   const char* pszDstModule, const char* pszDstTask, DWORD dwValue) = 0;
  // CLink's own SetLinkValue ignores the value and returns 0, and this call returns nothing, so a
  // caller cannot tell whether the value had an effect.
  virtual void SetLinkValue(CLink* poLink, DWORD dwValue) = 0;
  virtual BOOL SuspendTask(const char* pszModule, const char* pszTask) = 0;
  virtual BOOL ResumeTask(const char* pszModule, const char* pszTask) = 0;
  // Gives no previous state, though CLink::SetMuted does; code that must restore the old setting
  // can ask CLink::IsMuted first.
  virtual void MuteLink(const char* pszSrcModule, const char* pszSrcTask, const char* pszOutLink,
                        const char* pszDstModule, const char* pszDstTask) = 0;
  virtual void UnmuteLink(const char* pszSrcModule, const char* pszSrcTask, const char* pszOutLink,
                          const char* pszDstModule, const char* pszDstTask) = 0;
  // Takes finished text and no arguments, so text that may contain a percent sign belongs here and
  // not in the format of TraceF.
  virtual void Trace(const char* pszText) = 0;
  virtual void TraceNumbers(int nA, int nB) = 0;
  virtual void TraceNumbersText(int nA, int nB, const char* pszText) = 0;
  virtual void ClearLookupCaches() = 0;
  // The pointer is to a non-const word, so a caller can change the word in place without another
  // call.
  virtual DWORD* GetKernelWordA() = 0;
  virtual DWORD* GetKernelWordB() = 0;
  virtual void AddModule(CModule* poModule) = 0;
  virtual void ModuleChanged(CModule* poModule) = 0;
  virtual BOOL AddTaskToLevelByNames(const char* pszModule, const char* pszTask) = 0;
  virtual BOOL AddTaskToLevel(CTask* poTask) = 0;
  virtual BOOL RemoveTaskByNames(const char* pszModule, const char* pszTask) = 0;
  virtual BOOL RemoveTask(CTask* poTask) = 0;
  virtual void DisconnectInputs(CTask* poTask) = 0;
  virtual CDummyMsgInput* GetDummyMsgInput() = 0;
  virtual CLevelManager* GetLevelManager(int32_t nLevel) = 0;
  virtual void GetCurrentModuleText(char* pszOut, int32_t nSize) = 0;
  virtual CLevelManager* CreateLevel(int32_t nLevel) = 0;
  virtual CLevelManager* RemoveLevel(int32_t nLevel) = 0;
  virtual int32_t IsLevelUnlocked(int32_t nLevel) = 0;
  virtual int32_t IsLevelNotReady(int32_t nLevel) = 0;
  virtual int32_t GetRunningLevel() = 0;
  virtual int32_t GetActiveLevel() = 0;
  virtual int32_t GetRunState(int32_t& rnRunning, int32_t& rnStopped) = 0;
  virtual int32_t GetLevelPeriodMs(int32_t nLevel) = 0;
  virtual bool CanReenter(int32_t nLevel) = 0;

 protected:
  // Protected, as is the destructor, so only a derived class can be constructed and code holding a
  // CSystemApi pointer cannot delete through it.
  CSystemApi();
  ~CSystemApi() override;

 private:
  // A single raw pointer for the whole process, so it can refer to one implementation at a time.
  static CSystemApi* sm_poInstance;
};
