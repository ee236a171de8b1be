/*
 * Runs the engine's main loop on one thread and moves MIDI between its ports, the kernel and the
 * song sequencer. runEnginePump enters the pump, repeats cycle with a short sleep until a stop is
 * requested, then exits. Within a cycle, input is fed to the kernel before its tick and its output
 * is drained afterwards, followed by the sequencer and any style request. Other threads reach the
 * pump through atomic words, handed-over work and the arranger command lock.
 */
#include "app/EnginePump.h"

#include <atomic>
#include <cstdio>

#include "Drivers/MIDIDriver/SeqMIDIRXDriver.h"
#include "Drivers/MIDIDriver/Win32MIDIRXDriver.h"
#include "Drivers/MIDIDriver/Win32MIDITXDriver.h"
#include "Varix/Interfaces/TMI/KernelHostPort.h"
#include "app/AppReady.h"
#include "app/ArrangerCommandLock.h"
#include "app/ChordVariationResources.h"
#include "app/DiagnosticsDrain.h"
#include "app/EngineCallbacks.h"
#include "app/EnginePumpState.h"
#include "app/PumpHandOff.h"
#include "app/Services.h"

CByteSpinLock app::g_byArrangerCommandLock;

namespace {
// The program's one set of the pump's words.
app::EnginePumpState& PumpState() {
  static app::EnginePumpState s_oState;
  return s_oState;
}

void StartBuiltInKernel(const SEngineStartParams& rkParams) { CKernelHostPort::Instance().Start(rkParams); }

bool IsRealTime(uint8_t by) { return by == 0xF8 || (by >= 0xFA && by <= 0xFC); }
// Statuses 0xC0 to 0xDF (program change and channel pressure) carry one data byte; the rest are
// taken as two.
int DataBytesOf(uint8_t byStatus) { return byStatus >= 0xC0 && byStatus <= 0xDF ? 1 : 2; }
}  // namespace

void requestStylePerformance(int n) { PumpState().pendingStyle().store(n, std::memory_order_seq_cst); }
// Both kinds of request share one word, told apart by the offset: music style 5 is stored as 1005,
// performance 5 as 5. A performance number must therefore stay below 1000. A newer request
// replaces one not yet taken.
void requestMusicStyle(int n) { PumpState().pendingStyle().store(n + 1000, std::memory_order_seq_cst); }
void setCurrentStyleRequest(int n) { PumpState().currentStyle().store(n, std::memory_order_seq_cst); }
int getCurrentStyleRequest() { return PumpState().currentStyle().load(std::memory_order_seq_cst); }
int getPendingStyleRequest() { return PumpState().pendingStyle().load(std::memory_order_seq_cst); }

void runEnginePump() {
  app::EnginePump oPump;
  app::Clock& roClock = *app::services().clock;
  // In a special boot mode there is no engine to run, but work posted by other threads still has
  // to be done until the stop.
  if (!oPump.enter()) {
    while (!app::isEnginePumpStopRequested()) {
      app::runPostedWorkWithoutPump();
      roClock.sleepMs(app::EnginePump::knCycleMs);
    }
    return;
  }
  {
    // The engine's texts queued inside its ticks are printed from a thread of their own,
    // never from the pump.
    app::DiagnosticsDrain oDrain(CKernelHostPort::Instance());
    while (!app::isEnginePumpStopRequested()) {
      oPump.cycle();
      roClock.sleepMs(app::EnginePump::knCycleMs);
    }
  }
  oPump.exit();
}

namespace app {

// A clock that setting the time does not move, counted in 64 bits; the kernel counts the
// milliseconds modulo 2^32.
uint32_t pumpMilliseconds(int64_t nStartNs, int64_t nNowNs) {
  // Dividing first drops the part millisecond: 7,900,000 ns after the start gives 7. The cast then
  // wraps to 0 after 2^32 ms, about 49.7 days.
  return uint32_t(uint64_t((nNowNs - nStartNs) / 1000000));
}

bool isEnginePumpRunning() { return PumpState().running().load(std::memory_order_acquire); }

EnginePump::EnginePump(void (*pfnStartKernel)(const SEngineStartParams&))
    : m_pfnStartKernel(pfnStartKernel ? pfnStartKernel : &StartBuiltInKernel) {}

EnginePump::~EnginePump() {
  // The input port exists from enter until exit, so it serves as the mark that the pump is still
  // entered.
  if (m_poToVarix) exit();
}

// Opens the ports, installs the hooks, starts the kernel and then the sequencer, and raises the
// running flag last. A false return comes before any port is made, so a later exit does nothing.
bool EnginePump::enter() {
  Services& roServices = services();
  if (isSpecialBootMode()) {
    roServices.clockDetector->resetMidiClockDetector();
    return false;
  }
  m_poToVarix.reset(new CWin32MIDIRXDriver("MIDIToVarix"));
  m_poToVarix->Open(nullptr);
  registerMidiInputPort(m_poToVarix.get());
  m_poFromVarix.reset(new CWin32MIDITXDriver("MIDIFromVarix"));
  m_poFromVarix->Open(nullptr);
  installEngineHooks();
  // The arranger commands of other threads write through the host port: not while it starts
  // (the table's start holds the command lock).
  api::chordVariation::startEngine(m_pfnStartKernel);
  m_poToSeq.reset(new CSeqMIDIRXDriver("MIDIToSeq"));
  m_poToSeq->Open(nullptr);
  m_poFromSeq.reset(new CWin32MIDITXDriver("MIDIFromSeq", 1));
  m_poFromSeq->Open(nullptr);
  roServices.sequencer->initSongSequencer();
  // Time zero for the kernel, sequencer and beat clock, taken after the start-up work above so
  // that their first tick comes near 0.
  m_nStartNs = roServices.clock->monotonicNs();
  m_dwLastMs = 0;
  m_wSysExLength = 0;
  m_bSysExPending = false;
  m_bSysExOverflow = false;
  roServices.clockDetector->resetMidiClockDetector();
  roServices.setList->recallCurrentSetList();
  roServices.settings->loadSettingData();
  roServices.keyScanner->keyScannerSendStart();
  PumpState().running().store(true, std::memory_order_release);
  return true;
}

// All three ticks get the same millisecond value, so kernel, sequencer and beat clock agree on the
// time within a cycle. The style request comes last and so takes effect from the next tick.
void EnginePump::cycle() {
  Services& roServices = services();
  setPumpThread(true);
  runHandedOverWork();  // the kernel reads the chord-variation rows only in its tick
  feedKernel();
  m_dwLastMs = pumpMilliseconds(m_nStartNs, roServices.clock->monotonicNs());
  CKernelHostPort::Instance().Tick(m_dwLastMs);
  drainKernel();
  roServices.sequencer->songSequencerTick(m_dwLastMs);
  roServices.beatClock->beatClockTick(m_dwLastMs);
  drainSequencer();
  applyStyleRequest();
}

void EnginePump::feedKernel() {
  CKernelHostPort& roPort = CKernelHostPort::Instance();
  // Held until the port is empty, so that a command another thread writes under this lock cannot
  // land in the middle of these bytes.
  ArrangerCommandLock oLock;
  BYTE abyBytes[256];
  int nCount;
  while ((nCount = m_poToVarix->Read(abyBytes, int(sizeof abyBytes))) > 0) roPort.PutMidiInBytes(abyBytes, nCount);
}

namespace {
// The engine's MIDI out for one cycle, taken from the port in blocks.
class CKernelOutput {
 public:
  explicit CKernelOutput(CKernelHostPort& roPort) : m_roPort(roPort) {}
  // Counts the bytes already fetched as well as those still in the port; the port alone would read
  // as empty while a block is half used.
  int Remaining() const { return (m_nEnd - m_nNext) + m_roPort.GetMidiOutCount(); }
  // Precondition: Remaining() > 0.
  uint8_t Next() {
    if (m_nNext == m_nEnd) {
      m_nEnd = m_roPort.GetMidiOutBytes(m_abyBytes, int(sizeof m_abyBytes));
      m_nNext = 0;
    }
    return m_abyBytes[m_nNext++];
  }

 private:
  CKernelHostPort& m_roPort;
  BYTE m_abyBytes[512];
  int m_nNext = 0;
  int m_nEnd = 0;
};
}  // namespace

// Rebuilds whole messages from the kernel's byte stream and sends them one by one. For 90 3C 80 3C
// 40, the 80 stands where a data byte belongs, so the unfinished 90 3C is dropped and 80 3C 40
// goes out.
void EnginePump::drainKernel() {
  CKernelOutput oOutput(CKernelHostPort::Instance());
  int nCarried = -1;  // a status byte found in a data place starts the next message
  while (nCarried >= 0 || oOutput.Remaining() > 0) {
    const uint8_t byStatus = uint8_t(nCarried >= 0 ? nCarried : oOutput.Next());
    nCarried = -1;
    if (IsRealTime(byStatus)) {
      m_poFromVarix->SendSync(byStatus);
      continue;
    }
    // Skips stray data bytes, such as those left from a message that was cut, and system bytes
    // that are not real-time.
    if (byStatus < 0x80 || byStatus >= 0xF0) continue;
    const int nData = DataBytesOf(byStatus);
    if (oOutput.Remaining() < nData) continue;  // cut at the end of this cycle's output
    uint8_t abyMessage[3] = {byStatus, 0, 0};
    bool bWhole = true;
    for (int i = 1; i <= nData; ++i) {
      const uint8_t by = oOutput.Next();
      if (by >= 0x80) {
        nCarried = by;
        bWhole = false;
        break;
      }
      abyMessage[i] = by;
    }
    if (bWhole) m_poFromVarix->Send(abyMessage, nData + 1);
  }
}

// Gathers one SysEx message in members rather than locals, so a message split over several cycles
// is continued. After an overflow the bytes are still consumed up to F7, otherwise the tail would
// be read as new messages.
void EnginePump::collectSysEx(uint8_t byByte) {
  if (byByte == 0xF0 && !m_bSysExPending) {
    m_wSysExLength = 0;
    m_bSysExOverflow = false;
  }
  m_bSysExPending = true;
  if (!m_bSysExOverflow) {
    // The limit includes the F0 and F7 themselves, so a message of exactly knSysExBufferSize bytes
    // is still sent.
    if (m_wSysExLength < knSysExBufferSize) {
      m_abySysEx[m_wSysExLength++] = byByte;
    } else {
      m_bSysExOverflow = true;
      std::printf("[Seq] SysEx over %d bytes dropped\n", knSysExBufferSize);
    }
  }
  if (byByte != 0xF7) return;
  if (!m_bSysExOverflow) m_poFromSeq->Send(m_abySysEx, m_wSysExLength);
  m_bSysExPending = false;
  m_bSysExOverflow = false;
  m_wSysExLength = 0;
}

// Splits the sequencer's bytes into SysEx, tempo and ordinary messages. Status bytes found in a
// data place are carried over as in drainKernel.
void EnginePump::drainSequencer() {
  SongSequencer& roSeq = *services().sequencer;
  int nCarried = -1;
  while (nCarried >= 0 || roSeq.getSequencerMidiOutCount() > 0) {
    const uint8_t byFirst = uint8_t(nCarried >= 0 ? nCarried : roSeq.getSequencerMidiOutByte());
    nCarried = -1;
    // While a SysEx is open, every byte belongs to it, including the first one of a new cycle.
    if (byFirst == 0xF0 || m_bSysExPending) {
      collectSysEx(byFirst);
      while (m_bSysExPending && roSeq.getSequencerMidiOutCount() > 0)
        collectSysEx(uint8_t(roSeq.getSequencerMidiOutByte()));
      continue;
    }
    if (byFirst < 0x80) continue;
    if (byFirst == 0xFF) {  // meta: only a tempo, FF 51 x, is passed on
      if (roSeq.getSequencerMidiOutCount() == 0) continue;
      const uint8_t byType = uint8_t(roSeq.getSequencerMidiOutByte());
      // The type byte is used up either way; data bytes after another meta type are then skipped
      // one at a time as stray data.
      if (byType != 0x51 || roSeq.getSequencerMidiOutCount() == 0) continue;
      const uint8_t abyTempo[3] = {0xFF, 0x51, uint8_t(roSeq.getSequencerMidiOutByte())};
      m_poFromSeq->Send(abyTempo, 3);
      continue;
    }
    const int nData = DataBytesOf(byFirst);
    if (roSeq.getSequencerMidiOutCount() < nData) continue;
    uint8_t abyMessage[3] = {byFirst, 0, 0};
    bool bWhole = true;
    for (int i = 1; i <= nData; ++i) {
      const uint8_t by = uint8_t(roSeq.getSequencerMidiOutByte());
      if (by >= 0x80) {
        nCarried = by;
        bWhole = false;
        break;
      }
      abyMessage[i] = by;
    }
    if (bWhole) m_poFromSeq->Send(abyMessage, nData + 1);
  }
}

void EnginePump::applyStyleRequest() {
  // One exchange takes the request, so one stored meanwhile waits for the next cycle.
  const int32_t nRequest = PumpState().pendingStyle().exchange(-1, std::memory_order_seq_cst);
  if (nRequest == -1) return;
  // Stored with its offset, so 1005 still reads as music style 5, and stored before the lookup, so
  // it changes even when no performance is found.
  setCurrentStyleRequest(nRequest);
  PresetLoaders& roPresets = *services().presets;
  const uint8_t* pkbyPerformance =
      nRequest < 1000 ? roPresets.stylePerformanceAt(nRequest) : roPresets.getMusicStylePerformance(nRequest - 1000);
  if (!pkbyPerformance) return;
  CKernelHostPort::Instance().SetArrangerStyle(pkbyPerformance);  // consumed even when refused
}

// Undoes enter; a second call returns at once because the ports are gone. The running flag falls
// first, so other threads see the pump as stopped before the kernel is.
void EnginePump::exit() {
  if (!m_poToVarix) return;
  PumpState().running().store(false, std::memory_order_release);
  setPumpThread(false);
  {
    // Other threads write arranger commands under this lock, so none is halfway through when the
    // kernel stops.
    ArrangerCommandLock oLock;
    CKernelHostPort::Instance().Stop();
  }
  m_poFromVarix->Close(nullptr);
  // Must come before the port is destroyed, or the registration would point at a deleted driver.
  unregisterMidiInputPort(m_poToVarix.get());
  m_poToVarix->Close(nullptr);
  services().sequencer->closeSongSequencer();
  m_poFromSeq->Close(nullptr);
  m_poToSeq->Close(nullptr);
  m_poFromVarix.reset();
  m_poToVarix.reset();
  m_poFromSeq.reset();
  m_poToSeq.reset();
}

}  // namespace app
