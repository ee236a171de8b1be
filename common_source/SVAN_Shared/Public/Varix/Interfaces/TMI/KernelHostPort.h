#pragma once
// The one way into the engine: the application starts the kernel, ticks it with the
// elapsed milliseconds, feeds MIDI bytes in and drains MIDI bytes out through this object.
// The kernel in turn reads the host time, brackets its critical sections and writes trace
// texts through it.
#include <atomic>

#include "Varix/Interfaces/TMI/EngineStartParams.h"
#include "Varix/Kernel/Utils/VarixTypes.h"

class CKernel;
class IDiagnosticSink;
class CKernelTraceStore;
class CMIDIBufferRXDriver;
class CMIDIBufferTXDriver;
struct SKernelConfig;

class CKernelHostPort {
 public:
  // Registration of drivers and module factories between the system and the user start.
  typedef void (*TRegisterFn)();

  // Inline: the kernel asks for it around every critical section and every event.
  static CKernelHostPort& Instance() {
    CKernelHostPort* po = sm_poInstance.load(std::memory_order_acquire);
    return po != nullptr ? *po : Create();
  }

  // Starts the kernel with the built-in configuration. A second Start does nothing; a Start
  // after Stop is refused with a diagnostic (the kernel is started once per process).
  void Start(const SEngineStartParams& roParams);
  // As Start, with the given configuration record; pfnExtra registers more after the kernel's
  // own drivers and factories.
  void StartConfigured(const SEngineStartParams& roParams, const SKernelConfig& roConfig, TRegisterFn pfnExtra);
  // A bare kernel for the runtime's own tests and demos: the configured user modules and what
  // pfnRegister registers, without the kernel's services (no system mains, configuration
  // delegates, buffer drivers or module factories).
  void StartWith(const SEngineStartParams& roParams, const SKernelConfig& roConfig, TRegisterFn pfnRegister);
  // Stores the elapsed milliseconds as host time and runs one kernel tick; nothing before Start.
  void Tick(DWORD dwMs);
  void Stop();
  // Returns the engine's statics to their state at process start, so that a Start after Stop
  // works again in the same process. For hosts that run several engines one after another
  // (the test runner between its cases); nothing while the kernel is started.
  void ResetStatics();

  // MIDI into the engine. Callers on several threads must hold one lock of theirs around each
  // whole message; a byte that does not fit is dropped (and counted by the input driver).
  void PutMidiInByte(BYTE byByte);
  // As PutMidiInByte for each of the bytes, in one call and under the same lock.
  void PutMidiInBytes(const BYTE* pkbyBytes, int nCount);
  // MIDI out of the engine, on the pump's thread. The byte comes as a signed char widened to
  // int (callers use its low 8 bits); -1 without driver. Precondition: GetMidiOutCount() > 0.
  int GetMidiOutCount() const;
  int GetMidiOutByte();
  // Takes up to nMax waiting bytes at once, in the order GetMidiOutByte gives them (here as
  // unsigned bytes); answers how many, 0 without driver.
  int GetMidiOutBytes(BYTE* pbyBuffer, int nMax);
  // Bytes the input driver dropped for want of room; 0 without driver.
  DWORD GetMidiInDroppedCount() const;
  // Switches the arranger to the style of a style performance record (1472 bytes), on the
  // pump's thread: the real-time command task's answer, 1 while a change is still in progress
  // or the style cannot be had, and 1 without a started kernel or arranger.
  int SetArrangerStyle(const BYTE* pkbyPerformance);
  // The style resource table the engine started with, for its owner. A style holds entry
  // ptEntry while it points into its bytes; those bytes must stay where they are.
  bool IsResourceHeld(const ResManAdapter::SResEntry* ptEntry);
  // The owner appended entries to the start array (up to its room) or replaced the bytes of
  // an entry of it; both only between two ticks, on the thread that ticks.
  void GrowResources(const ResManAdapter::SResEntry* ptEntries, DWORD dwCount);
  void ResourceReplaced(const ResManAdapter::SResEntry* ptEntry);
  // The check a style resource passes before a style reads it (prints why it fails).
  static bool CheckStyleResource(const BYTE* pkbyData, DWORD dwSize);
  // The engine's diagnostic texts go to this sink, standard output when it is null; returns
  // the sink that was installed.
  IDiagnosticSink* SetDiagnosticSink(IDiagnosticSink* poSink);
  // Writes out the texts the kernel queued during its ticks. Call it outside Tick, from one
  // thread at a time (the application drains from a thread of its own; Stop drains as well).
  void DrainDiagnostics();
  // Texts that found the queue full since the process started.
  DWORD GetDroppedDiagnosticCount() const;
  bool IsStarted() const { return m_byStarted != 0; }
  CKernel* GetKernel() const { return m_poKernel; }
  const CKernelTraceStore* GetTraceStore() const { return m_poTraceStore; }

  // A plain read that the application's input threads may make as well.
  DWORD GetTime() const { return m_dwHostTime.load(std::memory_order_relaxed); }
  // The milliseconds the kernel assumes for one run of a level.
  int GetLevelTickMs() const { return 10; }

  // Kernel critical sections. The engine is single-threaded, so the bracket only marks them.
  void DisableInterrupts() { m_byInterruptsEnabled = 0; }
  void EnableInterrupts() { m_byInterruptsEnabled = 1; }

  DWORD AtomicEnter(DWORD dwValue) { return dwValue; }
  void AtomicLeave(DWORD) {}
  DWORD AtomicFetchAndClear(DWORD* pdwWord) {
    const DWORD dwOld = *pdwWord;
    *pdwWord = 0;
    return dwOld;
  }

  // 1 when the text went into the trace ring; 0 for a null text, without a store, or when
  // the text does not fit.
  int PutTraceText(const char* pszText);
  int Trace(const char* pszText);
  void DebugPrint(const char*, ...) {}
  void FatalText(const char*) {}
  void LoadRevisionNumber() {}

  bool IsActiveSenseOutDisabled() const { return false; }
  int GetRevisionOffset() const { return 0; }

 private:
  CKernelHostPort() = default;
  static void TeardownAtExit();
  void StartKernel(const SEngineStartParams& roParams, const SKernelConfig& roConfig, TRegisterFn pfnRegister,
                   bool bServices);
  void RegisterDriversAndFactories();
  void FindMidiDrivers();
  static CKernelHostPort& Create();

  static std::atomic<CKernelHostPort*> sm_poInstance;

  CKernel* m_poKernel = nullptr;
  BYTE m_byStarted = 0;
  BYTE m_byStopping = 0;
  BYTE m_byStoppedOnce = 0;
  BYTE m_byExitHookSet = 0;
  CKernelTraceStore* m_poTraceStore = nullptr;
  CMIDIBufferTXDriver* m_poMidiOut = nullptr;
  CMIDIBufferRXDriver* m_poMidiIn = nullptr;
  std::atomic<DWORD> m_dwHostTime{0};
  BYTE m_byInterruptsEnabled = 0;
};
