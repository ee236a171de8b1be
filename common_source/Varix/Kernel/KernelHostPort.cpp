#include "Varix/Interfaces/TMI/KernelHostPort.h"

#include <cstdio>
#include <cstdlib>

#include "Varix/Kernel/ModBase/Kernel.h"
#include "Varix/Kernel/ModBase/KernelConfig.h"
#include "Varix/Kernel/Utils/KernelTraceStore.h"

CKernelHostPort& CKernelHostPort::Instance() {
  // Constructed on first use and never destroyed, so it outlives every kernel static.
  static CKernelHostPort* s_poInstance = new CKernelHostPort();
  return *s_poInstance;
}

void CKernelHostPort::Start(const SEngineStartParams& roParams) {
  StartWith(roParams, SKernelConfig::BuiltIn(), nullptr);
}

void CKernelHostPort::StartWith(const SEngineStartParams&, const SKernelConfig& roConfig, TRegisterFn pfnRegister) {
  if (m_byStarted) return;
  if (m_byStoppedOnce) {
    std::printf("CKernelHostPort::Start - Error: the kernel was stopped and cannot be started again\n");
    return;
  }
  CKernel* poKernel = new CKernel();
  if (!KernelCreate(*poKernel)) {
    delete poKernel;
    return;
  }
  m_poKernel = poKernel;
  m_poTraceStore = new CKernelTraceStore();
  m_byStarted = 1;
  roConfig.ApplyToKernel();
  KernelSystemStart();
  if (pfnRegister) pfnRegister();
  KernelUserStart(*m_poKernel);
  // The exit teardown is registered after every kernel static exists, so it runs before any
  // of them is destroyed.
  if (!m_byExitHookSet) {
    m_byExitHookSet = 1;
    std::atexit(&CKernelHostPort::TeardownAtExit);
  }
}

void CKernelHostPort::Tick(DWORD dwMs) {
  if (!m_byStarted) return;
  m_dwHostTime = dwMs;
  KernelTick(0);
}

void CKernelHostPort::Stop() {
  if (!m_poKernel || !m_byStarted) return;
  m_byStopping = 1;
  KernelDeleteTimers();
  KernelDestroy(*m_poKernel);
  delete m_poKernel;
  m_poKernel = nullptr;
  delete m_poTraceStore;
  m_poTraceStore = nullptr;
  m_byStarted = 0;
  m_byStopping = 0;
  m_byStoppedOnce = 1;
}

int CKernelHostPort::PutTraceText(const char* pszText) {
  if (!pszText || !m_poTraceStore) return 0;
  return m_poTraceStore->Put(pszText) ? 1 : 0;
}

int CKernelHostPort::Trace(const char* pszText) {
  DisableInterrupts();
  const int nResult = PutTraceText(pszText);
  EnableInterrupts();
  return nResult;
}

void CKernelHostPort::TeardownAtExit() { Instance().Stop(); }
