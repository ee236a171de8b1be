/*
 * Parses the raw bytes of a MIDI receive driver into channel events and system-exclusive parts for
 * the router's outputs. Run reads a limited chunk; ParseByte and AddToMessage keep the message
 * state between runs; OnChannelMessage filters and queues events, which HandPending passes on in
 * order. A watchdog task silences the notes when active sensing stops, and a command task changes
 * the settings while the input runs. The router is built suspended, and Start resumes it after
 * clearing old input, provided a driver was opened.
 */
#include "Varix/Modules/MidiIn/MidiIn.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "Varix/Interfaces/TMI/KernelHostPort.h"
#include "Varix/Interfaces/TMI/MIDITXDriver.h"
#include "Varix/Kernel/ModBase/LevelMask.h"
#include "Varix/Kernel/ModBase/SysApiInstance.h"
#include "Varix/Kernel/RTEvents/EvBuffer.h"
#include "Varix/Kernel/RTEvents/EventPool.h"
#include "Varix/Kernel/Utils/VarixAssert.h"
#include "Varix/Modules/MidiIn/FreekOutput.h"

namespace {
constexpr WORD kwCmdMsgId = 0x801D;
constexpr WORD kwSignalMsgId = 0x804A;
// Message lengths with the status byte, indexed by the status byte's high nibble less 8: 0xC0
// gives index 4, so 2 bytes.
constexpr BYTE kabyMsgLength[7] = {3, 3, 3, 3, 2, 2, 3};
// Controllers the watchdog resets, ended by 0xFF.
constexpr BYTE kabyWatchdogCtrls[] = {1, 16, 64, 71, 74, 0xFF};
constexpr DWORD kdwSilenceMs = 1000;
constexpr DWORD kdwWatchdogPeriodMs = 500;
}  // namespace

CMidiInRouterTASK::CMidiInRouterTASK(CMidiIn* poModule, const char* pszDriver, const char* pszThru,
                                     const char* pszOpenParam)
    : CRTRouter(poModule, 1, kSysExOutput, 16, 0), m_poModule(poModule) {
  Suspend(1);
  for (WORD& rw : m_awSMTracks) rw = 0xFFFF;
  CSysApiInstance& roSys = CSysApiInstance::Instance();
  IMIDIRXDriver* poDriver = dynamic_cast<IMIDIRXDriver*>(roSys.FindDriver(pszDriver));
  if (!poDriver) {
    CSystemApi::Print("CMidiInRouterTASK::CMidiInRouterTASK(): Midi In device driver not found\n");
  } else if (!poDriver->Open(pszOpenParam)) {
    CSystemApi::Print("CMidiInRouterTASK::CMidiInRouterTASK(): Midi In device driver (async) 'open' fault.\n");
  } else {
    // Set only after a successful open, so a non-null m_poDriver means an open driver; Exec,
    // ResetInput and the destructor rely on this.
    m_poDriver = poDriver;
    NewSysExBuffer();
  }
  if (IMIDITXDriver* poThru = dynamic_cast<IMIDITXDriver*>(roSys.FindDriver(pszThru))) m_poThru = poThru->GetSyncTX();
  const char* pszDebug = roSys.GetConfigValue("DEBUG");
  CFreekOutput::SetNumberedName(0, pszDebug && std::strcmp(pszDebug, "ON") == 0);
  Add(m_poOutSignals = new COutLinkMono(this, "OutSignals", 0, kwSignalMsgId));
}

CMidiInRouterTASK::~CMidiInRouterTASK() {
  if (m_poDriver) m_poDriver->Close(nullptr);
  // Events not yet handed to the router are still owned here.
  if (m_poPendingFirst) CLinkedEvent::FreeList(m_poPendingFirst);
  m_oClinkedEv.MakeEmpty();
  CFreekOutput::Forget();
}

void CMidiInRouterTASK::SetSMTracks(const WORD* pkwTracks) { std::memcpy(m_awSMTracks, pkwTracks, sizeof m_awSMTracks); }

void CMidiInRouterTASK::NewSysExBuffer() {
  m_oClinkedEv.MakeEmpty();
  m_pbySysEx = m_oClinkedEv.SysExOpenCreate(kiSysExPartSize);
  m_iSysExLength = 0;
}

void CMidiInRouterTASK::ReopenSysExBuffer() {
  // A count of 1 means that no receiver kept the part just delivered, so its buffer can be written
  // again. Otherwise a new buffer is needed, or the next part would overwrite data still in use.
  if (CEvBuffersPool::GetRefCount(m_oClinkedEv.GetBuffer()) == 1) {
    m_pbySysEx = m_oClinkedEv.SysExOpenWrite();
    m_iSysExLength = 0;
  } else {
    NewSysExBuffer();
  }
}

// Empties both the local buffer and the driver and forgets any half-read message, so that old
// bytes cannot join the first new ones. Needs a driver; without one it does nothing.
void CMidiInRouterTASK::ResetInput() {
  if (!m_poDriver) return;
  m_iSysExLength = 0;
  m_iInputAt = m_iInputCount = 0;
  while (m_poDriver->GetByte() >= 0) {
  }
  m_byRunningStatus = 0;
  m_wMsgCount = 0;
  m_bInSysEx = false;
  m_byVelocityIn = 0;
}

void CMidiInRouterTASK::Exec() {
  if (!m_poDriver) return;
  // The idle run asks only this much.
  const int nWaiting = m_poDriver->GetCount();
  // Bytes left in m_abyInput by a run that ended early count too; the driver's count alone would
  // miss them.
  if (nWaiting > 0 || m_iInputAt < m_iInputCount) Run(nWaiting);
}

// Under running status: the message grows by the byte and goes out once it is whole.
inline void CMidiInRouterTASK::AddToMessage(BYTE by) {
  WORD wCount = m_wMsgCount;
  // The status byte is put back for a message that came without one. In 90 3C 40 3E 40 the 3E
  // finds a count of 0, so 90 goes in first, and the second 40 completes 90 3E 40.
  if (wCount == 0) m_abyMsg[wCount++] = m_byRunningStatus;
  m_abyMsg[wCount++] = by;
  if (wCount == m_wMsgLength) {
    OnChannelMessage();
    wCount = 0;
  }
  m_wMsgCount = wCount;
}

void CMidiInRouterTASK::Run(int nWaiting) {
  const int nLeft = m_iInputCount - m_iInputAt;
  // Unparsed bytes move to the front, so that the new ones can be read in behind them.
  if (nLeft > 0 && m_iInputAt > 0) std::memmove(m_abyInput, m_abyInput + m_iInputAt, size_t(nLeft));
  m_iInputAt = 0;
  m_iInputCount = nLeft;
  int n = nLeft + nWaiting;
  m_poModule->GetWatchdog()->SetLastDataTime(CKernelHostPort::Instance().GetTime());
  // The rest waits in the driver for the next run. The limit includes the bytes left over, so if
  // these alone reach it, nothing is read.
  if (n > kiMaxBytesPerRun) n = kiMaxBytesPerRun;
  if (n > m_iInputCount) m_iInputCount += m_poDriver->Read(m_abyInput + m_iInputCount, n - m_iInputCount);
  bool bEndRun = false;
  int i = 0;
  while (i < m_iInputCount && !bEndRun) {
    const BYTE by = m_abyInput[i++];
    // Thru sends each byte as it is parsed, real-time and system-exclusive bytes included. Bytes
    // left for the next run are sent then, so none goes out twice.
    if (m_iThru == 1 && m_poThru) m_poThru->SendSync(by);
    // The common byte first: a data byte of a channel message under running status.
    if (by < 0x80 && m_byRunningStatus && !m_bInSysEx) {
      AddToMessage(by);
      continue;
    }
    ParseByte(by, bEndRun);
  }
  // After an early end this marks the first unparsed byte, where the next run goes on.
  m_iInputAt = i;
  HandPending(true);
}

void CMidiInRouterTASK::ParseByte(BYTE by, bool& rbEndRun) {
  // Real-time bytes may fall in the middle of another message, so this branch leaves the running
  // status, the byte count and the SysEx state alone.
  if (by >= 0xF8) {
    switch (by) {
      case 0xFA:
      case 0xFB:
        // Start and continue split the run: events received before them are flushed now, and the
        // bytes behind them wait for the next run.
        HandPending(true);
        rbEndRun = true;
        break;
      case 0xFE: m_poModule->GetWatchdog()->OnActiveSensing(); break;
      case 0xFF: CSystemApi::Print("CMidiInRouterTASK::Exec(): Midi In: System reset: what can I do with this message ?\n"); break;
      case 0xF9:
      case 0xFD: CSystemApi::Print("CMidiInRouterTASK::Exec(): Midi In: unknown message\n"); break;
      default: break;
    }
    return;
  }
  if (by >= 0x80) {
    if (m_bInSysEx) {
      // A status byte below 0xF8 closes an open SysEx, whether it is 0xF7 or the start of another
      // message, and the part gets its 0xF7 here either way. There is room for it, because a part
      // that reaches kiSysExPartSize is delivered at once and the length returns to 0.
      m_pbySysEx[m_iSysExLength++] = 0xF7;
      DeliverSysEx();
      m_bInSysEx = false;
    }
    if (by < 0xF0) {
      m_byRunningStatus = by;
      // 0xC5 gives 12 - 8 = 4, so one data byte is still to come; 0x95 gives 1, so two are.
      m_wMsgLength = kabyMsgLength[(by >> 4) - 8];
      m_abyMsg[0] = by;
      m_wMsgCount = 1;
      return;
    }
    // System messages cancel running status. The data bytes of F2 10 20 therefore find no status
    // and are dropped at the end of this method.
    m_byRunningStatus = 0;
    m_wMsgCount = 0;
    if (by == 0xF0) {
      m_bInSysEx = true;
      m_pbySysEx[0] = 0xF0;
      m_iSysExLength = 1;
    } else if (by == 0xF4 || by == 0xF5) {
      CSystemApi::Print("CMidiInRouterTASK::Exec(): Midi In: unknown message\n");
    }
    return;
  }
  if (m_bInSysEx) {
    m_pbySysEx[m_iSysExLength++] = by;
    // A long message goes out in parts: the first begins with 0xF0, the last ends with 0xF7, and
    // those between have neither.
    if (m_iSysExLength == kiSysExPartSize) DeliverSysEx();
    return;
  }
  if (m_byRunningStatus) AddToMessage(by);
}

// Turns the complete message in m_abyMsg into an event. A set m_byVelocityIn replaces the velocity
// of note-on and note-off alike: 50 gives 89, and 100 gives 139, held at 127.
void CMidiInRouterTASK::OnChannelMessage() {
  // Status 0x93 gives code 1 and track 3.
  BYTE byCode = BYTE((m_abyMsg[0] >> 4) - 8);
  const BYTE byTrack = BYTE(m_abyMsg[0] & 0x0F);
  const BYTE by1 = m_abyMsg[1];
  BYTE by2 = kabyMsgLength[byCode] == 3 ? m_abyMsg[2] : 0;
  // By the MIDI standard a note-on with velocity 0 is a note-off. It gets the release velocity 127
  // unless m_byVelocityIn replaces it below.
  if (byCode == EVSC_NOTEON && by2 == 0) {
    byCode = EVSC_NOTEOFF;
    by2 = 127;
  }
  // The adjusted velocity stays a 7-bit data byte.
  if (m_byVelocityIn && (byCode == EVSC_NOTEON || byCode == EVSC_NOTEOFF))
    by2 = m_byVelocityIn + 39 > 127 ? 127 : BYTE(m_byVelocityIn + 39);
  // The filter sees such a note already as note-off, but controllers from 120 up still as control
  // changes, because they are recoded after it.
  if (m_oFilter.IsFiltered(byCode, by1)) return;
  if (byCode == EVSC_CTRL_CHANGE && by1 >= 120) byCode = EVSC_MODE_MSG;
  CLinkedEvent* poCurEvent = CEventPool::GetNewEvent();
  VARIX_ASSERT(poCurEvent);
  poCurEvent->SetChnMsg(byCode, byTrack, by1, by2);
  // The router owns the event once it is handed on: keep its word for the sends below.
  const DWORD dwWord = poCurEvent->GetDW1();
  Append(poCurEvent);
  if (byCode == EVSC_PRG_CHANGE) {
    // The program change and everything queued before it must reach the router before the signal
    // tells others of it.
    HandPending(true);
    m_poOutSignals->SendValue(0, dwWord);
  }
  // This goes out at once, while the event itself may still wait in the pending list for the end
  // of the run.
  CFreekOutput::Send(byTrack, dwWord);
}

void CMidiInRouterTASK::Append(CLinkedEvent* poEvent) {
  if (m_poPendingLast)
    m_poPendingLast->SetNext(poEvent);
  else
    m_poPendingFirst = poEvent;
  m_poPendingLast = poEvent;
}

void CMidiInRouterTASK::HandPending(bool bFlush) {
  if (m_poPendingFirst) {
    PutChMsgEvents(m_poPendingFirst);
    // The list belongs to the router now; keeping the pointers would hand it over again or free it
    // twice.
    m_poPendingFirst = m_poPendingLast = nullptr;
  }
  if (bFlush) Flush();
}

void CMidiInRouterTASK::DeliverSysEx() {
  if (m_oFilter.IsSysExFiltered()) {
    m_iSysExLength = 0;  // the buffer is used again
    return;
  }
  // Channel events received before this part go first, which keeps the order of the input. They
  // need no flush of their own here.
  HandPending(false);
  m_oClinkedEv.SysExClose(m_iSysExLength);
  VARIX_ASSERT(m_oClinkedEv.Next() == NULL);
  PutSingleSysExEvent(&m_oClinkedEv, nullptr);
  // Sets the length back to 0 in both of its branches, as the parser expects when a long message
  // goes on.
  ReopenSysExBuffer();
}

CActiveSenseTask::CActiveSenseTask(CMidiIn* poModule)
    : CTask(poModule, "ActiveSenseTask", 2, kTaskPeriodic, 0xFFFF), m_poModule(poModule) {
  // Levels count 10 ms per run (GetLevelTickMs), whatever the pump's 2 ms tick: the period
  // is in level runs.
  const DWORD dwRuns = kdwWatchdogPeriodMs / DWORD(CKernelHostPort::Instance().GetLevelTickMs());
  SetPeriod(WORD(dwRuns ? dwRuns : 1));
}

void CActiveSenseTask::Exec() {
  const DWORD dwNow = CKernelHostPort::Instance().GetTime();
  // The unsigned difference stays right when the clock wraps: now 5 and last 0xFFFFFFF0 give 21.
  if (dwNow - m_dwLastData <= kdwSilenceMs) return;
  if (m_bHadData && !m_bSensing) {  // data without active sensing: nothing to watch
    Suspend(1);
    return;
  }
  m_bSensing = false;
  CKernelHostPort::Instance().DebugPrint("ActiveSense Timeout: time=%d, last=%d", int(dwNow), int(m_dwLastData));
  CMidiInRouterTASK* poRouter = m_poModule->GetRouter();
  if (poRouter) {
    // Lives to the end of the block and so spans the whole reset, the flush included.
    const CLevelMask oMask(2);
    poRouter->AllNotesOff();
    poRouter->ClearNotes();
    poRouter->ResetControllers(kabyWatchdogCtrls);
    poRouter->ResetAllControllers(kabyWatchdogCtrls);
    poRouter->Flush();
  }
  // One silence thus causes one reset, not a new one every period.
  Suspend(1);
}

CMidiInCmdRT::CMidiInCmdRT(CMidiIn* poModule)
    : CTask(poModule, "RealTimeCommands", 2, kTaskMessageOnly, kwCmdMsgId), m_poModule(poModule) {}

namespace {
// The block each command needs; 0: not a command of this task.
WORD CommandBlockLength(BYTE byKind) {
  switch (byKind) {
    case midiInCmdPing: return 2;
    case midiInCmdFilter: return 5;
    case midiInCmdVelocityIn: return 2;
    case midiInCmdSMTracks: return 16 * sizeof(WORD);
    case midiInCmdThru: return 2;
    case midiInCmdAlternateOutput: return sizeof(SAlternateOutputCmd);
    default: return 0;
  }
}
}  // namespace

// The sender's block is both input and reply: results are written into it, and byte 0 becomes 1
// when the command is done. An unknown command or a short block returns -1 and leaves the block
// unchanged.
int CMidiInCmdRT::Exec(CMessage& roMsg) {
  const BYTE byKind = roMsg.GetCode();
  const WORD wNeeded = CommandBlockLength(byKind);
  if (wNeeded == 0) return -1;
  VARIX_ASSERT(roMsg.HasData());
  if (roMsg.m_wLength < wNeeded) {
    CSystemApi::Print("CMidiInCmdRT::Exec - Command %u with a block of %u bytes (%u needed) ignored\n", unsigned(byKind),
                      unsigned(roMsg.m_wLength), unsigned(wNeeded));
    return -1;
  }
  BYTE* pby = reinterpret_cast<BYTE*>(roMsg.m_uPayload);
  CMidiInRouterTASK* poRouter = m_poModule->GetRouter();
  if (byKind != midiInCmdPing) VARIX_ASSERT(poRouter);
  switch (static_cast<EMidiInCommand>(byKind)) {
    case midiInCmdPing: pby[1] = 1; break;
    case midiInCmdFilter: pby[1] = BYTE(m_poModule->ApplyFilter(pby[2], pby[3], pby[4])); break;
    case midiInCmdVelocityIn: poRouter->SetVelocityIn(pby[1]); break;
    case midiInCmdSMTracks: {
      // All 32 bytes are track numbers, so the mark in byte 0 would spoil the first of them; hence
      // the early return.
      WORD aw[16];
      std::memcpy(aw, pby, sizeof aw);
      poRouter->SetSMTracks(aw);
      return 0;  // byte 0 stays as it is
    }
    case midiInCmdThru: poRouter->SetThruMode(pby[1]); break;
    case midiInCmdAlternateOutput: {
      SAlternateOutputCmd oCmd;
      // Copied out and back by memcpy, so the block needs no special alignment. The result goes
      // into both the channel and the result field.
      std::memcpy(&oCmd, pby, sizeof oCmd);
      oCmd.m_dwResult = DWORD(m_poModule->AlternateOutput(oCmd.m_dwChannel, reinterpret_cast<CTask*>(oCmd.m_uTask)));
      oCmd.m_dwChannel = oCmd.m_dwResult;
      std::memcpy(pby + offsetof(SAlternateOutputCmd, m_dwChannel), &oCmd.m_dwChannel, sizeof(DWORD));
      std::memcpy(pby + offsetof(SAlternateOutputCmd, m_dwResult), &oCmd.m_dwResult, sizeof(DWORD));
      break;
    }
  }
  pby[0] = 1;
  return 0;
}

CMidiIn::CMidiIn(const char* pszName, const void* pvParam) : CModule(pszName) {
  if (!pvParam) return;
  const char(*pkasz)[32] = static_cast<const char(*)[32]>(pvParam);
  // Driver name, thru driver name and open parameter, 32 bytes each. They are copied, so the
  // caller's block need not stay. A null parameter leaves m_aszParam as it is.
  for (int i = 0; i < 3; ++i) std::memcpy(m_aszParam[i], pkasz[i], 32);
}

void CMidiIn::Init() {
  AddTask(new CMidiInCmdRT(this));
  // Created before the router, whose Run uses the watchdog without a null check.
  AddTask(m_poWatchdog = new CActiveSenseTask(this));
  AddTask(m_poMidiRouterTASK = new CMidiInRouterTASK(this, m_aszParam[0], m_aszParam[1], m_aszParam[2]));
}

void CMidiIn::Start() {
  VARIX_ASSERT(m_poMidiRouterTASK);
  if (!m_poMidiRouterTASK->HasDriver()) return;
  // Has to come before the resume, or the first run would parse bytes that arrived before the
  // start.
  m_poMidiRouterTASK->ResetInput();
  m_poMidiRouterTASK->Suspend(0);
}

int CMidiIn::ApplyFilter(BYTE byCode, BYTE byValue, BYTE byFlag) {
  VARIX_ASSERT(m_poMidiRouterTASK);
  return m_poMidiRouterTASK->Filter().ApplyFilter(byCode, byValue, byFlag);
}

// A null task removes the channel's alternate output. Returns 1 if the table changed and 0 if not,
// also for a channel out of range.
int CMidiIn::AlternateOutput(unsigned uChannel, CTask* poTask) {
  VARIX_ASSERT(m_poMidiRouterTASK);
  return CMidiInRouterTASK::CFreekOutput::SetTheOut(uChannel, poTask);
}

void RegisterMidiInFactory() { CSysApiInstance::Instance().RegisterModuleFactory(new CMidiInFactory()); }
