/*
 * Puts the kernel behind one object that the host calls for start, tick, MIDI bytes in and out,
 * style resources, traces and stop. The start variants end in StartKernel, which creates the
 * kernel, fills the resource table, applies the configuration, registers drivers and factories,
 * and then looks up the two MIDI buffer drivers that the byte calls use. While those pointers are
 * null, input is discarded and output reads as none. Stop takes the kernel down and bars another
 * start until ResetStatics; it also runs at process exit.
 */
#include "Varix/Interfaces/TMI/KernelHostPort.h"

#include <cstdio>
#include <cstdlib>

#include "OS/Cfg/Adapters/ResManAdapter.h"
#include "Varix/Interfaces/TMI/EngineHooks.h"
#include "Varix/Interfaces/TMI/UiQueueEntry.h"
#include "Varix/Kernel/Drivers/MIDIBufferRXDriver.h"
#include "Varix/Kernel/Drivers/MIDIBufferTXDriver.h"
#include "Varix/Kernel/Drivers/MidiBufferDrivers.h"
#include "Varix/Kernel/ModBase/Kernel.h"
#include "Varix/Kernel/ModBase/KernelConfig.h"
#include "Varix/Kernel/ModBase/ModuleRegistry.h"
#include "Varix/Kernel/ModBase/SysApiInstance.h"
#include "Varix/Kernel/Utils/DiagnosticRing.h"
#include "Varix/Kernel/Utils/KernelTraceStore.h"
#include "Varix/Libs/ArrLib/GtrEngine.h"
#include "Varix/Libs/ArrLib/GtrPendingStrings.h"
#include "Varix/Libs/ArrLib/PatSeekPoints.h"
#include "Varix/Libs/ArrLib/StyleResValidator.h"
#include "Varix/Modules/Arranger/ArrangerFactory.h"
#include "Varix/Modules/Arranger/RealTimeArrCmd.h"
#include "Varix/Modules/ChordRec/ChordAnalyzer.h"
#include "Varix/Modules/ChordRec/ChordRec.h"
#include "Varix/Modules/GenManV2/GM2Module.h"
#include "Varix/Modules/MidiIn/MidiIn.h"
#include "Varix/Modules/MidiOut/MidiOut.h"

namespace {
// The module factories in their registration order; a null entry is a module that is not
// built into this system yet (the configuration manager then reports its rows missing).
struct SFactoryStep {
  const char* m_pszClass;
  void (*m_pfnRegister)();
};
const SFactoryStep kFactorySteps[] = {
    {"MidiOutModule", &RegisterMidiOutFactory},
    {"MidiInModule", &RegisterMidiInFactory},
    {"ArrangerClass", &RegisterArrangerFactory},
    {"ChordRecClass", &RegisterChordRecFactory},
    {"GenManV2Factory", &RegisterGenManV2Factory},
};

// The application registers its drivers with the system API through this.
class CSystemApiDrivers : public IDriverRegistry {
 public:
  void RegisterDriver(IDriver* poDriver) override { CSysApiInstance::Instance().RegisterDriver(poDriver); }
};
}  // namespace

std::atomic<CKernelHostPort*> CKernelHostPort::sm_poInstance{nullptr};

CKernelHostPort& CKernelHostPort::Create() {
  // Constructed on first use and never destroyed, so it outlives every kernel static.
  static CKernelHostPort* s_poInstance = new CKernelHostPort();
  // Repeated calls store the same pointer. The release order lets a thread that loads it with
  // acquire see the finished object.
  sm_poInstance.store(s_poInstance, std::memory_order_release);
  return *s_poInstance;
}

void CKernelHostPort::Start(const SEngineStartParams& roParams) {
  StartConfigured(roParams, SKernelConfig::BuiltIn(), nullptr);
}

// Registers the standard drivers and factories first; pfnExtra then runs after them and may be
// null.
void CKernelHostPort::StartConfigured(const SEngineStartParams& roParams, const SKernelConfig& roConfig,
                                      TRegisterFn pfnExtra) {
  StartKernel(roParams, roConfig, pfnExtra, true);
}

// Leaves out the standard drivers and factories: what is registered here comes from pfnRegister
// alone.
void CKernelHostPort::StartWith(const SEngineStartParams& roParams, const SKernelConfig& roConfig,
                                TRegisterFn pfnRegister) {
  StartKernel(roParams, roConfig, pfnRegister, false);
}

void CKernelHostPort::StartKernel(const SEngineStartParams& roParams, const SKernelConfig& roConfig,
                                  TRegisterFn pfnRegister, bool bServices) {
  // A second start while running is ignored without a message; the running kernel keeps its
  // configuration.
  if (m_byStarted) return;
  if (m_byStoppedOnce) {
    CSystemApi::Print("CKernelHostPort::Start - Error: the kernel was stopped and cannot be started again\n");
    return;
  }
  // Every call out of the engine goes through the installed table: none may be missing.
  if (CEngineHooks::ReportMissing() != 0) return;
  CKernel* poKernel = new CKernel();
  if (!KernelCreate(*poKernel)) {
    // Nothing else has been set up yet and m_byStarted is still 0, so a later start may try again.
    delete poKernel;
    return;
  }
  m_poKernel = poKernel;
  ui_core::openPostedChords();
  // Must exist before the first Trace below, because PutTraceText drops text while there is no
  // store.
  m_poTraceStore = new CKernelTraceStore();
  m_byStarted = 1;
  // Each step leaves its name in the kernel trace, so the start order can be read back.
  Trace("resource table");
  ResManAdapter::CTinyResTable& roTable = ResManAdapter::CTinyResTable::Instance();
  // Installed before Init, so the check is already in place when the entries are handed over.
  roTable.SetResourceCheck(&CStyleResValidator::Check);
  roTable.Init(roParams.m_ptEntries, roParams.m_dwEntryCount, roParams.m_dwRowWidth);
  Trace("configuration");
  roConfig.ApplyToKernel(bServices);
  Trace("KernelSystemStart");
  KernelSystemStart();
  if (bServices) RegisterDriversAndFactories();
  if (pfnRegister) pfnRegister();
  Trace("KernelUserStart");
  KernelUserStart(*m_poKernel);
  // Has to follow both registration steps, since a driver registered later would not be found and
  // its pointer would stay null.
  FindMidiDrivers();
  // The exit teardown is registered after every kernel static exists, so it runs before any
  // of them is destroyed.
  if (!m_byExitHookSet) {
    // Stop and ResetStatics leave this flag set, so a kernel started several times in one process
    // still registers one exit handler.
    m_byExitHookSet = 1;
    std::atexit(&CKernelHostPort::TeardownAtExit);
  }
}

void CKernelHostPort::RegisterDriversAndFactories() {
  Trace("RegisterMidiBufferDrivers");
  RegisterMidiBufferDrivers();
  Trace("RegisterMIDIDrivers");
  CSystemApiDrivers oDrivers;
  CEngineHooks::Get().RegisterMIDIDrivers(oDrivers);
  char szText[64];
  for (const SFactoryStep& ro : kFactorySteps) {
    std::snprintf(szText, sizeof szText, "factory %s%s", ro.m_pszClass, ro.m_pfnRegister ? "" : " not built");
    Trace(szText);
    if (ro.m_pfnRegister) ro.m_pfnRegister();
  }
}

void CKernelHostPort::FindMidiDrivers() {
  Trace("FindDriver");
  CSysApiInstance& roSys = CSysApiInstance::Instance();
  // The cast gives null both for a driver that was not found and for one of another type; the byte
  // calls below check for null.
  m_poMidiIn = dynamic_cast<CMIDIBufferRXDriver*>(roSys.FindDriver(CMIDIBufferRXDriver::NAME));
  m_poMidiOut = dynamic_cast<CMIDIBufferTXDriver*>(roSys.FindDriver(CMIDIBufferTXDriver::NAME));
}

void CKernelHostPort::Tick(DWORD dwMs) {
  if (!m_byStarted) return;
  // Stored before KernelTick, so that work done in this tick sees the new host time rather than
  // that of the previous tick.
  m_dwHostTime.store(dwMs, std::memory_order_relaxed);
  const CDiagnosticRing::CTickScope oTick;
  // A style's seek points are made in the ticks that have time for them: not in one that
  // has input to work through.
  CPatSeekPoints& roSeekPoints = CPatSeekPoints::Shared();
  // Sampled before KernelTick, which may use up the waiting input: a count of 5 here could be 0
  // afterwards, and the tick would wrongly look idle. The count is only looked at while seek
  // points are being built.
  const bool bInput = roSeekPoints.IsBuilding() && m_poMidiIn != nullptr && m_poMidiIn->GetCount() > 0;
  KernelTick(0);
  roSeekPoints.Step(bInput);
}

void CKernelHostPort::PutMidiInByte(BYTE byByte) {
  if (m_poMidiIn) m_poMidiIn->Put(byByte, GetTime());
}

// The whole block is put with a single GetTime value, so real-time bytes within it share one time
// stamp.
void CKernelHostPort::PutMidiInBytes(const BYTE* pkbyBytes, int nCount) {
  if (m_poMidiIn && pkbyBytes) m_poMidiIn->Put(pkbyBytes, nCount, GetTime());
}

int CKernelHostPort::GetMidiOutBytes(BYTE* pbyBuffer, int nMax) {
  return m_poMidiOut && pbyBuffer ? m_poMidiOut->Get(pbyBuffer, nMax) : 0;
}

int CKernelHostPort::GetMidiOutCount() const { return m_poMidiOut ? m_poMidiOut->GetCount() : 0; }

int CKernelHostPort::GetMidiOutByte() {
  if (!m_poMidiOut) return -1;
  // The byte is sign-extended: 0x90 comes back as -112, and masking with 0xFF restores it.
  return static_cast<int>(static_cast<int8_t>(m_poMidiOut->Get()));
}

bool CKernelHostPort::IsResourceHeld(const ResManAdapter::SResEntry* ptEntry) {
  return ResManAdapter::CTinyResTable::Instance().IsLocked(ptEntry);
}

void CKernelHostPort::GrowResources(const ResManAdapter::SResEntry* ptEntries, DWORD dwCount) {
  ResManAdapter::CTinyResTable::Instance().Grow(ptEntries, dwCount);
}

void CKernelHostPort::ResourceReplaced(const ResManAdapter::SResEntry* ptEntry) {
  ResManAdapter::CTinyResTable& roTable = ResManAdapter::CTinyResTable::Instance();
  // An entry that the table does not know is ignored; IndexOf is asked only after the pointer has
  // proved to be one of the table's.
  if (roTable.IsValidHandler(ptEntry)) roTable.Recheck(roTable.IndexOf(ptEntry));
}

bool CKernelHostPort::CheckStyleResource(const BYTE* pkbyData, DWORD dwSize) {
  return CStyleResValidator::Check(pkbyData, dwSize);
}

// Answers 1 when there is no data, no running kernel, fewer than four modules or no task of the
// expected type; otherwise the answer is that of SetStyle.
int CKernelHostPort::SetArrangerStyle(const BYTE* pkbyPerformance) {
  CModuleRegistry* poModules = m_byStarted ? CKernel::GetModules() : nullptr;
  // The arranger is the fourth module of the configuration.
  if (!pkbyPerformance || !poModules || poModules->GetModuleCount() < 4) return 1;
  CRealTimeArrCmd* poCmd = dynamic_cast<CRealTimeArrCmd*>(poModules->GetArrangerModuleTask());
  return poCmd ? poCmd->SetStyle(pkbyPerformance) : 1;
}

DWORD CKernelHostPort::GetMidiInDroppedCount() const { return m_poMidiIn ? m_poMidiIn->GetDroppedCount() : 0; }

// Does nothing unless a kernel is running, so the exit handler is harmless after an explicit Stop.
void CKernelHostPort::Stop() {
  if (!m_poKernel || !m_byStarted) return;
  m_byStopping = 1;
  // The style resource table's Exit joins here with its Init.
  m_poMidiIn = nullptr;
  m_poMidiOut = nullptr;
  // By now the MIDI pointers are null, so the byte calls no longer reach drivers. Timers are
  // deleted while the kernel they may refer to still exists.
  KernelDeleteTimers();
  ui_core::closePostedChords();  // the chord recogniser's word goes with the kernel
  KernelDestroy(*m_poKernel);
  delete m_poKernel;
  m_poKernel = nullptr;
  // Deleted after the kernel, so that traces written during KernelDestroy still have a store.
  delete m_poTraceStore;
  m_poTraceStore = nullptr;
  m_byStarted = 0;
  m_byStopping = 0;
  m_byStoppedOnce = 1;
  // Comes last, so that messages queued during the teardown are drained too.
  DrainDiagnostics();
}

// Works only while stopped. Clearing m_byStoppedOnce is what allows a new start in the same
// process, so state kept in statics is put back along with it.
void CKernelHostPort::ResetStatics() {
  if (m_byStarted) return;
  m_byStoppedOnce = 0;
  m_dwHostTime.store(0, std::memory_order_relaxed);
  KernelResetStatics();
  CGtrEngine::ResetSharedState();
  CGtrPendingStrings::SetTimeSource(nullptr);
  CChordAnalyzer::ResetLastFullKeyboardResult();
  CMidiOut::Filter() = CMidiEventFilter();
}

IDiagnosticSink* CKernelHostPort::SetDiagnosticSink(IDiagnosticSink* poSink) {
  return CDiagnosticRing::Instance().SetSink(poSink);
}

void CKernelHostPort::DrainDiagnostics() { CDiagnosticRing::Instance().Drain(); }

DWORD CKernelHostPort::GetDroppedDiagnosticCount() const { return CDiagnosticRing::Instance().GetDroppedCount(); }

int CKernelHostPort::PutTraceText(const char* pszText) {
  if (!pszText || !m_poTraceStore) return 0;
  return m_poTraceStore->Put(pszText) ? 1 : 0;
}

int CKernelHostPort::Trace(const char* pszText) {
  // With interrupts off, no interrupt handler can run in the middle of the write to the store.
  DisableInterrupts();
  const int nResult = PutTraceText(pszText);
  EnableInterrupts();
  return nResult;
}

void CKernelHostPort::TeardownAtExit() { Instance().Stop(); }
