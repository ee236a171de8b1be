#pragma once
// The MIDI out module ("MidiOutModule"): its router task encodes what reaches its 16 input
// tracks as MIDI bytes on its transmit driver; a command task and two active-sensing tasks.
#include "Varix/Kernel/ModBase/Module.h"
#include "Varix/Kernel/ModBase/ModuleFactory.h"
#include "Varix/Kernel/RTEvents/MidiEventFilter.h"
#include "Varix/Kernel/RTEvents/RTRouter.h"
#include "Varix/Kernel/RTEvents/RouterSysExInput.h"
#include "Varix/Modules/MidiOut/MidiOutWriter.h"

class CMidiOut;

class CMidiOutRouter final : public CRTRouter {
 public:
  // pkaszParam: four 32-byte texts (driver name, two unused, open parameter), or null.
  CMidiOutRouter(CMidiOut* poModule, const char (*pkaszParam)[32]);
  ~CMidiOutRouter() override;
  void ProcessChannelEvents(CLinkedEvent* poFirst, CLinkedEvent* poLast) override;
  // iSender owns a stream of parts from its first part to its last.
  void PutSysExEvent(const CEvent* pkoEvent, int iSender) override;
  CMidiOutWriter& GetWriter() { return m_oWriter; }

 private:
  CMidiOut* m_poModule;
  CMidiOutWriter m_oWriter;
  // Offered to the senders' "OutToSysExDeliverer" links.
  CRouterSysExInput m_oSysExInput;
};

// Both active-sensing tasks send 0xFE on the router's driver when their period comes.
class CActiveSenseOutTask final : public CTask {
 public:
  CActiveSenseOutTask(CMidiOut* poModule, const char* pszName, int32_t nLevel, int32_t nMode, DWORD dwPeriodMs);
  using CTask::Exec;
  void Exec() override;
  void RestartCountdown();

 private:
  CMidiOut* m_poModule;
  WORD m_wPeriodRuns;
};

class CMidiOutCmdRT final : public CTask {
 public:
  explicit CMidiOutCmdRT(CMidiOut* poModule);
  using CTask::Exec;
  int Exec(CMessage& roMsg) override;

 private:
  CMidiOut* m_poModule;
};

class CMidiOut final : public CModule {
 public:
  CMidiOut(const char* pszName, const void* pvParam) : CModule(pszName), m_pvParam(pvParam) {}
  void Init() override;
  void Prepare() override {}
  void Start() override;

  int DuplicateEvents(BYTE bySource, BYTE byChannel, BYTE byOn);
  int MoveDuplicate(BYTE byFrom, BYTE byTo);
  int ApplyFilter(BYTE byCode, BYTE byValue, BYTE byFlag) { return sm_oFilter.ApplyFilter(byCode, byValue, byFlag); }
  int PanicReset();
  CMidiOutRouter* GetRouter() const { return m_poMidiRouterTASK; }
  CActiveSenseOutTask* GetActiveSense() const { return m_poActiveSense; }
  // The output filter is one for the whole process.
  static CMidiEventFilter& Filter() { return sm_oFilter; }

 private:
  const void* m_pvParam;
  CMidiOutRouter* m_poMidiRouterTASK = nullptr;
  CActiveSenseOutTask* m_poActiveSense = nullptr;
  static CMidiEventFilter sm_oFilter;
};

class CMidiOutFactory final : public CModuleFactory {
 public:
  CMidiOutFactory() : CModuleFactory("MidiOutModule") {}
  CModule* Create(const char* pszInstanceName, const void* pvParam, int32_t) override {
    return new CMidiOut(pszInstanceName, pvParam);
  }
};

void RegisterMidiOutFactory();
