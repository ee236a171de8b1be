#pragma once
// The arranger's command task: the recognised chord, the application's commands, queries
// and settings, each turned into an operation of the style handler, the style or the router.
// Besides the messages, the engine pump sets styles through SetStyle on the engine's thread.
#include <cstdint>

#include "Varix/Kernel/ModBase/Task.h"
#include "Varix/Modules/Arranger/ArrOutLinks.h"

class CStyleHandler;
class CMessage;

// The message kinds of the command task.
enum EArrRTCommand : BYTE {
  arrChord = 0,
  arrRefreshPatterns = 1,
  arrStart = 160,
  arrPause = 161,
  arrStop = 162,
  arrContinue = 163,
  arrSeek = 164,
  arrReportTempo = 165,
  arrRestartMeasure = 166,
  arrRewind = 167,
  arrSetElemNow = 168,
  arrQuery = 169,
  arrElemPress = 170,
  arrElemRelease = 171,
  arrNothing172 = 172,
  arrSetStyle = 173,
  arrSetStyleSetup = 174,
  arrReadStyleSetup = 175,
  arrSettings = 176,
  arrQueryTransport = 177,
  arrStateReport = 178,
  arrStartNow = 179,
  arrStop2 = 180,
  arrCopyElemSettings = 181,
  arrNameAndSign = 182,
  arrCancelPending = 183,
  arrResendPresets = 184,
  arrNothing185 = 185,
  arrAutoFill = 186,
  arrLoopFill = 187,
  arrCtrlDefaults = 188
};

// Kind 174's data block: the result word, then the set-up record (ArrStyleSetup, 73 bytes).
struct SArrSetStyleRequest {
  DWORD m_dwResult;
  uintptr_t m_uSetup;
};

// Kind 182's data block and its reply record.
struct SStyNameAndSign {
  char sName[18];
  BYTE abySign[15];
};
struct SArrNameAndSignRequest {
  DWORD m_dwResult;
  DWORD m_dwIndex;
  uintptr_t m_uRecord;
};

class CRealTimeArrCmd : public CTask {
 public:
  static constexpr WORD MSG_ID = 0x8015;
  static constexpr int knPerformanceSize = 1472;

  CRealTimeArrCmd(CModule* poModule, CStyleHandler* poHandler);

  int Exec(CMessage& roMessage) override;
  using CTask::Exec;

  // From the application's style performance: 1 when the resource cannot be locked, else
  // RequestStyleActivation's answer.
  int SetStyle(const BYTE* pkbyPerformance);
  // 1; the reply's name stays empty.
  int GetStyNameAndSign(SStyNameAndSign& rtStyNameAndSign);

 private:
  class CCmdMessage;

  int ExecValue(BYTE byKind, uintptr_t uValue);
  int ExecData(BYTE byKind, BYTE* pbyData, WORD wLength, CCmdMessage& roMessage);
  int Query(BYTE* pbyData, WORD wLength);
  int QueryTransport(BYTE* pbyData, WORD wLength);
  int Settings(const BYTE* pkbyData, WORD wLength);
  int CopyElemSettings(const BYTE* pkbyData, WORD wLength);
  void ReadBackSetup(BYTE* pbySetup);
  void StateReport(BYTE* pbyReply);
  // Fills the pending slot (pfnFill) and locks (row, column); FALSE when the lock fails.
  template <class F>
  BOOL PreparePending(DWORD dwRow, DWORD dwColumn, F fnFill);

  CStyleHandler* m_poHandler;
  COutLinkArrCmdBG* m_poCmdBG;
};
