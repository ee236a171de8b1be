#pragma once
// The states of the style's element state machine. Each is a singleton without data: all
// state lives in the style, so one instance serves every style.
#include "Varix/Libs/ArrLib/Style.h"

class CStyle::CStateBase {
 public:
  // CStyle::ETimeoutKind: when the state wants its next wake-up.
  virtual int GetTimeoutKind(const CStyle& roStyle) const = 0;
  virtual void Enter(CStyle& roStyle) const = 0;
  virtual void Leave(CStyle& roStyle) const = 0;
  virtual void OnPress(CStyle& roStyle, int nStyElem) const = 0;
  virtual void OnRelease(CStyle& roStyle, int nStyElem) const = 0;
  // Answers the next wake-up delta.
  virtual TTICK Timeout(CStyle& roStyle) const = 0;

  static const CStateBase& Empty();
  static const CStateBase& LoopVar();
  static const CStateBase& LeaveVar();
  static const CStateBase& LoopBreak();
  static const CStateBase& PlayBreak();
  static const CStateBase& LeaveBreak();

 protected:
  ~CStateBase() = default;
};
