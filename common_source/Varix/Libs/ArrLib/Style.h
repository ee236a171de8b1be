#pragma once
// The style the arranger plays: a style base plus the state machine that decides which
// element sounds next and when the change happens (at once, at the next bar line, or at the
// end of the element that plays), and the lit element lamps it reports to its owner. The
// style's own timer slot is the state machine's timer.
#include "Varix/Libs/ArrLib/StyBase.h"
#include "Varix/Libs/ArrLib/StyOwner.h"

class CStyle : public CStyBase {
 public:
  static constexpr WORD kwClassId = StyleRes::kwStyleClassId;
  static const SRTClassInfo sm_oClassInfo;
  static constexpr int knFillModes = 9;
  static constexpr int knVariations = 4;
  static constexpr int knRows = 15;
  static constexpr int knElements = SStyleResData::knElements;
  static constexpr int kiNone = -1;
  // The fill mode used when fills 3 and 4 are missing.
  static constexpr int kiTwoFillMode = 8;

  enum EKeyState { keyReleased = 0, keyHeld = 1, keyPressedAgain = 2 };
  enum ETimeoutKind { timeoutNone = 0, timeoutMeasure = 1, timeoutElement = 2 };

  struct CStyElemAndStatus {
    int m_nStyElem;
    int m_nStatus;
  };

  // The states (StyStates.h): singletons without data, shared by every style.
  class CStateBase;
  class CStateEmpty;
  class CStateLoopVar;
  class CStateLeaveVar;
  class CStateLoopBreak;
  class CStatePlayBreak;
  class CStateLeaveBreak;

  CStyle();
  ~CStyle() override;

  const SRTClassInfo* GetClassInfo() const override { return &sm_oClassInfo; }
  BOOL Read(CMStream& roStream) override;
  BOOL ReleaseResource() override;
  TTICK OnHappen() override;
  TTICK OnSeek(TTICK& rtTick, ESeekMode eMode) override;
  void SetChord(CChord oChord, int8_t chTransposition) override;

  void PressStyElem(int nStyElem);
  void ReleaseStyElem(int nStyElem);
  void ImmediateSetStyElem(int nStyElem);
  void ReturnToVariation();
  void SetFillMode(int nMode);
  void SetStyOwner(IStyOwner* poOwner) { m_poStyOwner = poOwner; }
  void SetAutoFill(bool bOn) { m_bAutoFill = bOn; }
  void SetLoopFill(bool bOn) { m_bLoopFill = bOn; }

  int GetHeldStyElem() const { return m_nHeld; }
  int GetNextStyElem() const { return m_nNext; }
  int GetReturnVariation() const { return m_nReturnVar; }
  int GetKeyState() const { return m_nKeyState; }
  int GetFillMode() const { return m_nFillMode; }
  bool IsAutoFill() const { return m_bAutoFill; }
  bool IsLoopFill() const { return m_bLoopFill; }
  bool IsStopAtEnd() const { return m_bStopAtEnd; }
  const CStateBase* GetState() const { return m_poState; }
  // The lamp status of an element; 0 when it is not lit.
  int GetLampStatus(int nStyElem) const;

  // Element classes of the state machine.
  static bool IsVariation(int nStyElem) { return nStyElem >= 0 && nStyElem <= 3; }
  static bool IsIntro(int nStyElem) { return nStyElem == 4 || nStyElem == 5 || nStyElem == 11; }
  static bool IsEnding(int nStyElem) { return nStyElem == 8 || nStyElem == 9 || nStyElem == 12; }
  static bool IsFillOrBreak(int nStyElem) {
    return nStyElem == 6 || nStyElem == 7 || nStyElem == 10 || nStyElem == 13 || nStyElem == 14;
  }
  // The fill auto-fill plays when variation nTo is pressed while nFrom plays.
  static int AutoFill(int nMode, int nFrom, int nTo);
  static const BYTE* FillRow(int nRow);

 private:
  void SwitchLampsOff();
  void SetLamps(const CStyElemAndStatus* patLamps, int nCount);
  TTICK SetState(const CStateBase* poState);
  // SetState, then the wake-up goes to the running slot or becomes the start delay.
  void GoTo(const CStateBase* poState);
  void InstallWakeUp(TTICK tDelta);
  TTICK WakeUpOf(int nKind) const;
  void ChangeStyElemNow(int nStyElem, bool bRunning);
  int MapStyElem(int nStyElem);
  int GetMeasureZone() const;
  bool IsSlow(int nStyElem) const;
  int CurrElem() const;
  // The fill row entry for a fill or break, or null for other elements.
  const BYTE* RowOf(int nStyElem) const;
  void TakeInitialSettings();

  IStyOwner* m_poStyOwner = nullptr;
  const CStateBase* m_poState = nullptr;
  int m_nHeld = kiNone;
  int m_nNext = kiNone;
  int m_nKeyState = keyReleased;
  int m_nReturnVar = kiNone;
  bool m_bStopAtEnd = false;
  const BYTE* m_apkbyFillRows[SStyInitialSettings::knFillRows];
  // The lamp list: at most every element once, so a fixed array (no heap on the real-time
  // path), with each element's index into it.
  CStyElemAndStatus m_atLamps[knElements];
  int m_nLampCount = 0;
  int m_anLampIndex[knElements];
  bool m_bPlayWholeIntro = false;
  bool m_bAutoFill = false;
  bool m_bLoopFill = false;
  int m_nFillMode = 1;
};
