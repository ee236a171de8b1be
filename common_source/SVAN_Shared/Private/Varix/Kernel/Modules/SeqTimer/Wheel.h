#pragma once
// A named timer wheel: a scheduler with its own internal clock and the modules mounted on
// it, linked into the engine's list of running wheels.
#include "Varix/Kernel/Modules/SeqTimer/SeqScheduler.h"
#include "Varix/Kernel/Modules/SeqTimer/WExtClk.h"
#include "Varix/Kernel/ModBase/OutLinkMono.h"
#include "Varix/Kernel/Utils/NamedPtrArray.h"

class CTimerEngine;

// The engine's link to one module's task, named after the module.
class CSeqTimerOut : public COutLinkMono {
 public:
  static constexpr WORD MSG_ID = 0x8022;
  enum ECode { codeFlush = 0, codeMaster = 1, codeMasterSlot = 2, codeLinkSlot = 3, codeSync = 4 };
  CSeqTimerOut(CTask* poOwner, const char* pszModule) : COutLinkMono(poOwner, pszModule, 1, MSG_ID) {}
  // Asks the module's task for a slot; the task writes it into the data during the send.
  HSEQSLOT AskSlot(BYTE byCode, WORD wLinkMode);
};

class CWheel : public CSeqScheduler {
 public:
  CWheel(CTimerEngine& roEngine, const char* pszName);
  ~CWheel() override;

  const char* GetName() const { return m_pszName; }
  CInternalClock& GetOwnClock() { return m_oOwnClock; }
  // Follows the given clock (null: its own), keeping its bucket phase and never running
  // ahead of the clock.
  void SetClock(CClockBase* poClock);

  void NotifyModules() override;
  HSEQSLOT GetLinkMaster() override;
  HSEQSLOT FindLinkSlot(int nLinkMode) override;
  // The first of this wheel's modules that names a slot to link to in this mode.
  HSEQSLOT AskModulesForLink(int nLinkMode);

  TNamedPtrArray<CSeqTimerOut>& GetModules() { return m_aModules; }
  CWheel* m_poPrev = nullptr;
  CWheel* m_poNext = nullptr;
  bool m_bRunning = false;

 private:
  CTimerEngine& m_roEngine;
  CInternalClock m_oOwnClock;
  TNamedPtrArray<CSeqTimerOut> m_aModules{1, 0, FALSE};
  char* m_pszName;
};
