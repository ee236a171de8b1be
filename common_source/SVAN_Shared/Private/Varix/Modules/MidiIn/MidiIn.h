#pragma once
// The MIDI in module ("MidiInModule"): its router task parses the bytes of a receive driver
// into events on router tracks 0-15 (track = channel), assembles SysEx in parts of at most
// 512 bytes, echoes bytes to a thru driver when asked and filters event kinds; a watchdog
// silences the outputs when active sensing stops; a command task configures it.
#include <cstdint>

#include "Varix/Interfaces/TMI/MIDIRXDriver.h"
#include "Varix/Kernel/ModBase/Module.h"
#include "Varix/Kernel/ModBase/ModuleFactory.h"
#include "Varix/Kernel/ModBase/OutLinkMono.h"
#include "Varix/Kernel/RTEvents/LinkedEv.h"
#include "Varix/Kernel/RTEvents/MidiEventFilter.h"
#include "Varix/Kernel/RTEvents/RTRouter.h"

class CMidiIn;

// The message kinds of the command task "RealTimeCommands". Each carries a data block whose
// byte 0 receives 1 when the command is done (kind 4 leaves it as it is).
enum EMidiInCommand : BYTE {
  midiInCmdPing = 0,             // 2 bytes: bytes 0 and 1 := 1
  midiInCmdFilter = 2,           // bytes 2 code, 3 value, 4 flag; byte 1 := the filter's answer
  midiInCmdVelocityIn = 3,       // byte 1: the input velocity
  midiInCmdSMTracks = 4,         // sixteen 16-bit values
  midiInCmdThru = 5,             // byte 1: the thru flag
  midiInCmdAlternateOutput = 6,  // an SAlternateOutputCmd
};

// The block of the alternate-output command (kind 6). Byte 0 receives 1 when the command is
// done; the result goes to word 3 and, as the answer, to word 1.
struct SAlternateOutputCmd {
  DWORD m_dwAnswer;
  DWORD m_dwChannel;  // 0-15
  uintptr_t m_uTask;  // the target CTask*, or 0 to release the channel's link
  DWORD m_dwResult;
};

class CMidiInRouterTASK final : public CRTRouter {
 public:
  class CFreekOutput;
  static constexpr int kiMaxBytesPerRun = 512;
  static constexpr int kiSysExPartSize = 512;

  CMidiInRouterTASK(CMidiIn* poModule, const char* pszDriver, const char* pszThru, const char* pszOpenParam);
  ~CMidiInRouterTASK() override;
  using CRTRouter::Exec;
  void Exec() override;

  bool HasDriver() const { return m_poDriver != nullptr; }
  // Drops a SysEx being assembled, every waiting byte and the parser state.
  void ResetInput();
  void SetVelocityIn(BYTE byVelocity) { m_byVelocityIn = byVelocity; }
  void SetThruMode(BYTE byOn) { m_iThru = byOn; }
  CMidiEventFilter& Filter() { return m_oFilter; }
  void SetSMTracks(const WORD* pkwTracks);

 private:
  // One run over what waits: the bytes left from the last run, then up to 512 in all.
  void Run(int nWaiting);
  void ParseByte(BYTE byByte, bool& rbEndRun);
  void AddToMessage(BYTE byData);
  void OnChannelMessage();
  void Append(CLinkedEvent* poEvent);
  void HandPending(bool bFlush);
  void NewSysExBuffer();
  // Writes the next part into the delivered buffer when no receiver kept it, else into a
  // new one: no allocation per message.
  void ReopenSysExBuffer();
  void DeliverSysEx();

  CMidiIn* m_poModule;
  IMIDIRXDriver* m_poDriver = nullptr;
  // A run reads its bytes from the driver in one go; what a start or continue byte leaves
  // unparsed stays here, first in line for the next run.
  BYTE m_abyInput[kiMaxBytesPerRun];
  int m_iInputAt = 0;
  int m_iInputCount = 0;
  ISyncTX* m_poThru = nullptr;
  CLinkedEvent m_oClinkedEv;  // the SysEx event under construction
  BYTE* m_pbySysEx = nullptr;
  int m_iSysExLength = 0;
  bool m_bInSysEx = false;
  BYTE m_byRunningStatus = 0;
  BYTE m_abyMsg[3] = {};
  WORD m_wMsgCount = 0;
  WORD m_wMsgLength = 0;  // of the running status's messages
  BYTE m_byVelocityIn = 0;
  int m_iThru = 0;  // the thru path starts off
  CMidiEventFilter m_oFilter;
  WORD m_awSMTracks[16];
  CLinkedEvent* m_poPendingFirst = nullptr;
  CLinkedEvent* m_poPendingLast = nullptr;
  COutLinkMono* m_poOutSignals = nullptr;
};

// Silences the router's outputs once when more than 1000 ms pass without data, then waits
// for the next active-sensing byte. Only a stream that carries active sensing is watched (and
// one that has carried nothing at all since the start): on a keyboard's stream a second
// without key events is a player holding a chord, and the keys held must stay held.
class CActiveSenseTask final : public CTask {
 public:
  explicit CActiveSenseTask(CMidiIn* poModule);
  using CTask::Exec;
  void Exec() override;
  void SetLastDataTime(DWORD dwTime) {
    m_dwLastData = dwTime;
    m_bHadData = true;
  }
  // An active-sensing byte: the stream is watched from now on.
  void OnActiveSensing() {
    m_bSensing = true;
    Suspend(0);
  }

 private:
  CMidiIn* m_poModule;
  DWORD m_dwLastData = 0;
  bool m_bHadData = false;
  bool m_bSensing = false;
};

class CMidiInCmdRT final : public CTask {
 public:
  explicit CMidiInCmdRT(CMidiIn* poModule);
  using CTask::Exec;
  int Exec(CMessage& roMsg) override;

 private:
  CMidiIn* m_poModule;
};

class CMidiIn final : public CModule {
 public:
  CMidiIn(const char* pszName, const void* pvParam);
  void Init() override;
  void Prepare() override {}
  void Start() override;

  int ApplyFilter(BYTE byCode, BYTE byValue, BYTE byFlag);
  // 1 when the channel's alternate output changed, 0 when nothing did.
  int AlternateOutput(unsigned uChannel, CTask* poTask);
  CMidiInRouterTASK* GetRouter() const { return m_poMidiRouterTASK; }
  CActiveSenseTask* GetWatchdog() const { return m_poWatchdog; }

 private:
  char m_aszParam[3][33] = {};
  CMidiInRouterTASK* m_poMidiRouterTASK = nullptr;
  CActiveSenseTask* m_poWatchdog = nullptr;
};

class CMidiInFactory final : public CModuleFactory {
 public:
  CMidiInFactory() : CModuleFactory("MidiInModule") {}
  CModule* Create(const char* pszInstanceName, const void* pvParam, int32_t) override {
    return new CMidiIn(pszInstanceName, pvParam);
  }
};

void RegisterMidiInFactory();
