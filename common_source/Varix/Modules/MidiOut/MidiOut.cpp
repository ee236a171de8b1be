/*
 * Sends the router's channel events and system-exclusive parts to a MIDI transmit driver and keeps
 * active sensing going beside them. The router applies the filter and leaves building the bytes to
 * its writer; output that the writer reports as sent restarts the active-sense countdown. A
 * command task sets duplicates and the filter, switches active sensing and triggers the panic
 * reset. Without an opened driver the router stays suspended.
 */
#include "Varix/Modules/MidiOut/MidiOut.h"

#include "Varix/Interfaces/TMI/KernelHostPort.h"
#include "Varix/Kernel/ModBase/SysApiInstance.h"
#include "Varix/Kernel/Utils/VarixAssert.h"

// Static, so a filter set through one module holds for all instances.
CMidiEventFilter CMidiOut::sm_oFilter;

namespace {
constexpr WORD kwCmdMsgId = 0x801C;
constexpr WORD kwActiveSenseMsgId = 0x804B;

WORD PeriodRuns(DWORD dwPeriodMs) {
  const DWORD dwLevelMs = DWORD(CKernelHostPort::Instance().GetLevelTickMs());
  // With 10 ms a run, 250 ms gives 25 runs and 5000 ms gives 500. Less than one run counts as 1.
  const DWORD dwRuns = dwPeriodMs / dwLevelMs;
  return WORD(dwRuns ? dwRuns : 1);
}
}  // namespace

CMidiOutRouter::CMidiOutRouter(CMidiOut* poModule, const char (*pkaszParam)[32])
    : CRTRouter(poModule, 0, kSysExInput, 0, 16), m_poModule(poModule), m_oSysExInput(*this) {
  RegisterIfc(&m_oSysExInput);
  IMIDITXDriver* poDriver = nullptr;
  // Entry 0 names the driver and entry 3 is its open parameter, so the block must hold at least
  // four strings of 32 bytes.
  if (pkaszParam && pkaszParam[0][0]) {
    poDriver = dynamic_cast<IMIDITXDriver*>(CSysApiInstance::Instance().FindDriver(pkaszParam[0]));
    // A driver that fails to open is treated as none, so the destructor closes only one that was
    // opened.
    if (poDriver && !poDriver->Open(pkaszParam[3])) poDriver = nullptr;
  }
  if (poDriver) {
    m_oWriter.SetDriver(poDriver);
    m_oWriter.ResetDuplicates();
  } else {
    Suspend(1);
  }
  CMidiOut::Filter().SetCodeBit(EVSC_SOUNDOFF);
  CMidiOut::Filter().SetCodeBit(EVSC_SOUNDON);
}

CMidiOutRouter::~CMidiOutRouter() {
  if (m_oWriter.GetDriver()) m_oWriter.GetDriver()->Close(nullptr);
}

void CMidiOutRouter::ProcessChannelEvents(CLinkedEvent* poFirst, CLinkedEvent*) {
  // The countdown restarts only if an event passed the filter; a list filtered out entirely leaves
  // it running.
  if (m_oWriter.GetDriver() && m_oWriter.WriteChannelEvents(poFirst, CMidiOut::Filter()) &&
      m_poModule->GetActiveSense())
    m_poModule->GetActiveSense()->RestartCountdown();
  // The list is owned here and is freed whether or not it was sent.
  if (poFirst) CLinkedEvent::FreeList(poFirst);
}

void CMidiOutRouter::PutSysExEvent(const CEvent* pkoEvent, int iSender) {
  if (!pkoEvent || !m_oWriter.GetDriver() || CMidiOut::Filter().IsSysExFiltered()) return;
  if (m_oWriter.WriteSysEx(*pkoEvent, iSender) && m_poModule->GetActiveSense())
    m_poModule->GetActiveSense()->RestartCountdown();
}

CActiveSenseOutTask::CActiveSenseOutTask(CMidiOut* poModule, const char* pszName, int32_t nLevel, int32_t nMode,
                                         DWORD dwPeriodMs)
    : CTask(poModule, pszName, nLevel, nMode, kwActiveSenseMsgId), m_poModule(poModule), m_wPeriodRuns(PeriodRuns(dwPeriodMs)) {
  SetPeriod(m_wPeriodRuns);
}

void CActiveSenseOutTask::Exec() {
  CMidiOutRouter* poRouter = m_poModule->GetRouter();
  // Init adds this task before the router, so the router may not exist yet.
  if (poRouter && poRouter->GetWriter().GetDriver()) poRouter->GetWriter().GetDriver()->PutByte(0xFE);
}

void CActiveSenseOutTask::RestartCountdown() { SetPeriod(m_wPeriodRuns); }

CMidiOutCmdRT::CMidiOutCmdRT(CMidiOut* poModule)
    : CTask(poModule, "RealTimeCommands", 2, kTaskMessageOnly, kwCmdMsgId), m_poModule(poModule) {}

int CMidiOutCmdRT::Exec(CMessage& roMsg) {
  const BYTE byKind = roMsg.GetCode();
  // The panic command carries no data block, so it is handled before the block is asserted below.
  if (byKind == 6) {
    VARIX_ASSERT(roMsg.IsImmediate());
    VARIX_ASSERT(m_poModule->GetRouter());
    m_poModule->PanicReset();
    return 0;
  }
  if (byKind < 1 || byKind > 5) return -1;
  VARIX_ASSERT(roMsg.HasData());
  BYTE* pby = reinterpret_cast<BYTE*>(roMsg.m_uPayload);
  if (byKind <= 3) VARIX_ASSERT(m_poModule->GetRouter());
  // Commands 1 to 3 use bytes up to index 4. A shorter block is acknowledged in byte 0 but changes
  // nothing.
  if (byKind <= 3 && roMsg.m_wLength < 5) {
    pby[0] = 1;
    return 0;
  }
  switch (byKind) {
    // Byte 1 is the switch, byte 2 the source and byte 3 the added channel: 1, 0, 3 makes channel
    // 0 sound on channel 3 as well.
    case 1: m_poModule->DuplicateEvents(pby[2], pby[3], pby[1]); break;
    case 2: m_poModule->MoveDuplicate(pby[2], pby[3]); break;
    case 3: pby[1] = BYTE(m_poModule->ApplyFilter(pby[2], pby[3], pby[4])); break;
    case 4: if (m_poModule->GetActiveSense()) m_poModule->GetActiveSense()->Suspend(0); break;
    case 5: if (m_poModule->GetActiveSense()) m_poModule->GetActiveSense()->Suspend(1); break;
  }
  pby[0] = 1;
  return 0;
}

void CMidiOut::Init() {
  AddTask(new CMidiOutCmdRT(this));
  // Not kept in a member, so commands 4 and 5 and the countdown restart reach only the 250 ms task
  // below.
  AddTask(new CActiveSenseOutTask(this, "ActiveSenseSlowOutTask", 4, kTaskPeriodicSuspended, 5000));
  // Message-driven: its period is kept and restarted, but the level never runs it.
  AddTask(m_poActiveSense = new CActiveSenseOutTask(this, "ActiveSenseOutTask", 2, kTaskMessageOnly, 250));
  AddTask(m_poMidiRouterTASK = new CMidiOutRouter(this, static_cast<const char(*)[32]>(m_pvParam)));
}

void CMidiOut::Start() {
  if (CKernelHostPort::Instance().IsActiveSenseOutDisabled() && m_poActiveSense) m_poActiveSense->Suspend(1);
}

int CMidiOut::DuplicateEvents(BYTE bySource, BYTE byChannel, BYTE byOn) {
  VARIX_ASSERT(m_poMidiRouterTASK);
  return m_poMidiRouterTASK->GetWriter().DuplicateEvents(bySource, byChannel, byOn);
}

int CMidiOut::MoveDuplicate(BYTE byFrom, BYTE byTo) {
  VARIX_ASSERT(m_poMidiRouterTASK);
  return m_poMidiRouterTASK->GetWriter().MoveDuplicate(byFrom, byTo);
}

// May be called without a router and then returns 0; the two methods above assert one.
int CMidiOut::PanicReset() { return m_poMidiRouterTASK ? m_poMidiRouterTASK->GetWriter().PanicReset() : 0; }

void RegisterMidiOutFactory() { CSysApiInstance::Instance().RegisterModuleFactory(new CMidiOutFactory()); }
