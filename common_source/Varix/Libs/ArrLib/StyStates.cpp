/*
 * Decides which style element plays next and when, from button presses, releases and timeouts.
 * Looping states have no timeout; leaving and play-out states wait for a bar line or the element's
 * end. A handler puts its decision into the style's m_nNext and m_nKeyState and then switches
 * state, and the new state's Enter acts on them: it changes the element if one is due and sets the
 * lamps. Both fields must therefore be set before GoTo or SetState is called.
 */
#include "Varix/Libs/ArrLib/StyStates.h"

namespace {
typedef CStyle::CStyElemAndStatus SLamp;
}  // namespace

// Only before the first read: nothing sounds and nothing times out.
class CStyle::CStateEmpty : public CStyle::CStateBase {
 public:
  int GetTimeoutKind(const CStyle&) const override { return timeoutNone; }
  void Enter(CStyle&) const override {}
  void Leave(CStyle&) const override {}
  void OnPress(CStyle&, int) const override {}
  void OnRelease(CStyle&, int) const override {}
  // A wake-up aimed before the state changed: nothing is due in this state.
  TTICK Timeout(CStyle&) const override { return SEQ_SUSPEND; }
};

// A variation loops.
class CStyle::CStateLoopVar : public CStyle::CStateBase {
 public:
  int GetTimeoutKind(const CStyle&) const override { return timeoutNone; }
  // Uses up the pending element. When LeaveVar was cancelled there is none, and the current
  // variation plays on without a change. Whatever plays now becomes the variation that later
  // fills, breaks and intros return to.
  void Enter(CStyle& ro) const override {
    if (IsVariation(ro.m_nNext)) ro.ChangeStyElemNow(ro.m_nNext, ro.IsPlaying());
    ro.m_nReturnVar = ro.CurrElem();
    ro.m_nNext = kiNone;
    ro.m_nKeyState = keyReleased;
    const SLamp atLamps[] = {{ro.CurrElem(), IStyOwner::lampLooping}};
    ro.SetLamps(atLamps, 1);
  }
  void Leave(CStyle&) const override {}
  // The measure zone decides between now and the bar line: zone 2 waits, zone 1 waits only for a
  // slow element, and otherwise the change is immediate. Pressing what already plays does nothing.
  void OnPress(CStyle& ro, int nElem) const override {
    const int a = ro.MapStyElem(nElem);
    if (a == ro.CurrElem()) return;
    ro.m_nNext = a;
    ro.m_nKeyState = keyHeld;
    const int z = ro.GetMeasureZone();
    if (z == 2 || (z == 1 && ro.IsSlow(a))) ro.GoTo(&LeaveVar());
    else ro.GoTo(IsVariation(a) ? &LoopVar() : &LoopBreak());
  }
  void OnRelease(CStyle&, int) const override {}
  TTICK Timeout(CStyle&) const override { return SEQ_SUSPEND; }
};

// At the change point (bar line, or the end of an intro) the next element takes over.
static TTICK ChangeAtTimeout(CStyle& ro, int nNext, int nKeyState,
                             TTICK (CStyle::*pfnSetState)(const CStyle::CStateBase*)) {
  // A variation simply loops. Another element loops if its key is still held or was pressed again,
  // and plays through once if it was released.
  if (CStyle::IsVariation(nNext)) return (ro.*pfnSetState)(&CStyle::CStateBase::LoopVar());
  return (ro.*pfnSetState)(nKeyState != CStyle::keyReleased ? &CStyle::CStateBase::LoopBreak()
                                                            : &CStyle::CStateBase::PlayBreak());
}

// A variation plays to the end of the measure, then the next element starts.
class CStyle::CStateLeaveVar : public CStyle::CStateBase {
 public:
  int GetTimeoutKind(const CStyle&) const override { return timeoutMeasure; }
  void Enter(CStyle& ro) const override {
    const int nCurr = ro.CurrElem();
    // The return variation gets no lamp of its own if it is already the current or the next
    // element, so one element is never given two statuses.
    const int nRet = ro.m_nReturnVar == nCurr || ro.m_nReturnVar == ro.m_nNext ? kiNone : ro.m_nReturnVar;
    const SLamp atLamps[] = {
        {nCurr, IStyOwner::lampLeaving},
        {ro.m_nNext, ro.m_nKeyState != keyReleased ? IStyOwner::lampHeld : IStyOwner::lampNext},
        {nRet, IStyOwner::lampNext}};
    ro.SetLamps(atLamps, 3);
  }
  void Leave(CStyle&) const override {}
  // Going to LeaveVar again from within it is deliberate: Enter then shows the changed lamps.
  void OnPress(CStyle& ro, int nElem) const override {
    // With auto fill and loop fill on, pressing the return variation while a fill or break waits
    // swaps that for the fill AutoFill picks, and latches it.
    if (ro.m_bAutoFill && ro.m_bLoopFill && IsFillOrBreak(ro.m_nNext) && nElem == ro.m_nReturnVar) {
      ro.m_nNext = AutoFill(ro.m_nFillMode, ro.m_nReturnVar, ro.m_nReturnVar);
      ro.m_nKeyState = keyPressedAgain;
      ro.GoTo(&LeaveVar());
    } else if (nElem == ro.m_nNext) {
      ro.m_nKeyState = keyPressedAgain;
      ro.GoTo(&LeaveVar());
    } else if (nElem == ro.CurrElem()) {
      // Pressing the variation that still plays cancels the pending change.
      ro.m_nNext = kiNone;
      ro.GoTo(&LoopVar());
    } else {
      const int a = ro.MapStyElem(nElem);
      ro.m_nNext = a;
      ro.m_nKeyState = keyHeld;
      // Another variation waits for the bar line, as does a slow element; anything else starts at
      // once, whatever the measure zone.
      ro.GoTo(IsVariation(a) || ro.IsSlow(a) ? &LeaveVar() : &LoopBreak());
    }
  }
  // Only keyHeld turns into keyReleased. An element pressed twice is in keyPressedAgain, so
  // letting go does not end its looping.
  void OnRelease(CStyle& ro, int nElem) const override {
    if ((nElem == ro.m_nNext || nElem == ro.m_nReturnVar) && ro.m_nKeyState == keyHeld) {
      ro.m_nKeyState = keyReleased;
      ro.GoTo(&LeaveVar());
    }
  }
  TTICK Timeout(CStyle& ro) const override { return ChangeAtTimeout(ro, ro.m_nNext, ro.m_nKeyState, &CStyle::SetState); }
};

// A non-variation element plays and loops, typically while its button is held.
class CStyle::CStateLoopBreak : public CStyle::CStateBase {
 public:
  int GetTimeoutKind(const CStyle&) const override { return timeoutNone; }
  void Enter(CStyle& ro) const override {
    // The element that already plays is not changed to again, so a second press lets it loop on
    // without a restart. m_nKeyState is left alone because OnRelease needs it.
    if (ro.m_nNext != kiNone && ro.m_nNext != ro.CurrElem()) ro.ChangeStyElemNow(ro.m_nNext, ro.IsPlaying());
    ro.m_nNext = kiNone;
    const SLamp atLamps[] = {{ro.m_nReturnVar, IStyOwner::lampHeld}, {ro.CurrElem(), IStyOwner::lampLooping}};
    ro.SetLamps(atLamps, 2);
  }
  void Leave(CStyle&) const override {}
  void OnPress(CStyle& ro, int nElem) const override {
    int c = ro.MapStyElem(nElem);
    const int nCurr = ro.CurrElem();
    // Pressing the looping element again ends the loop: it plays to its end and then returns to
    // the variation.
    if (c == nCurr) {
      ro.m_nKeyState = keyReleased;
      ro.GoTo(&PlayBreak());
      return;
    }
    // A variation pressed during a fill or break is replaced by the fill that AutoFill picks for
    // the way there.
    if (ro.m_bAutoFill && ro.m_bLoopFill && IsFillOrBreak(nCurr) && IsVariation(c))
      c = AutoFill(ro.m_nFillMode, ro.m_nReturnVar, c);
    ro.m_nNext = c;
    ro.m_nKeyState = keyHeld;
    // Late in the measure the change waits. An intro that must play whole also holds back
    // everything but fills and breaks. In the remaining cases the new element starts at once.
    const int z = ro.GetMeasureZone();
    if (z == 2 || (z == 1 && ro.IsSlow(c))) ro.GoTo(&LeaveBreak());
    else if (ro.IsPlaying() && IsIntro(nCurr) && ro.m_bPlayWholeIntro && !IsFillOrBreak(c)) ro.GoTo(&LeaveBreak());
    else ro.GoTo(c > elemVariation4 ? &LoopBreak() : &LoopVar());
  }
  // Letting go of a held element turns looping into playing out; after a second press the release
  // is ignored.
  void OnRelease(CStyle& ro, int nElem) const override {
    if ((nElem == ro.CurrElem() || nElem == ro.m_nReturnVar) && ro.m_nKeyState == keyHeld) {
      ro.m_nKeyState = keyReleased;
      ro.GoTo(&PlayBreak());
    }
  }
  // A wake-up aimed before the state changed: nothing is due in this state.
  TTICK Timeout(CStyle&) const override { return SEQ_SUSPEND; }
};

// A non-variation element plays to its end; an ending then stops the style.
class CStyle::CStatePlayBreak : public CStyle::CStateBase {
 public:
  int GetTimeoutKind(const CStyle&) const override { return timeoutElement; }
  void Enter(CStyle& ro) const override {
    if (ro.m_nNext != kiNone) ro.ChangeStyElemNow(ro.m_nNext, ro.IsPlaying());
    ro.m_nKeyState = keyReleased;
    ro.m_nNext = kiNone;
    // Set only while playing, and cleared by Leave, so an ending that is left early does not stop
    // the style.
    if (IsEnding(ro.CurrElem()) && ro.IsPlaying()) ro.m_bStopAtEnd = true;
    const SLamp atLamps[] = {{ro.m_nReturnVar, IStyOwner::lampHeld}, {ro.CurrElem(), IStyOwner::lampLeaving}};
    ro.SetLamps(atLamps, 2);
  }
  void Leave(CStyle& ro) const override { ro.m_bStopAtEnd = false; }
  // Pressing the current element, or the return variation during an automatic fill, latches
  // looping. Any other press chooses between an immediate change and LeaveBreak.
  void OnPress(CStyle& ro, int nElem) const override {
    const int z = ro.GetMeasureZone();
    const int d = ro.CurrElem();
    if (ro.m_bAutoFill && ro.m_bLoopFill && IsFillOrBreak(d) && nElem == ro.m_nReturnVar) {
      ro.m_nKeyState = keyPressedAgain;
      ro.m_nNext = AutoFill(ro.m_nFillMode, nElem, nElem);
      ro.GoTo(&LoopBreak());
      return;
    }
    if (nElem == d) {
      ro.m_nNext = d;
      ro.m_nKeyState = keyPressedAgain;
      ro.GoTo(&LoopBreak());
      return;
    }
    const int e = ro.MapStyElem(nElem);
    ro.m_nNext = e;
    ro.m_nKeyState = keyHeld;
    const bool bWholeIntro = ro.IsPlaying() && IsIntro(d) && ro.m_bPlayWholeIntro;
    if (IsVariation(e)) {
      // The measure zone is not consulted for a variation: while playing, only a slow variation or
      // an intro that must play whole makes it wait. A stopped style changes at once.
      ro.GoTo(ro.IsPlaying() && (ro.IsSlow(e) || (IsIntro(d) && ro.m_bPlayWholeIntro)) ? &LeaveBreak() : &LoopVar());
    } else if (bWholeIntro && !IsFillOrBreak(e)) {
      ro.GoTo(&LeaveBreak());
    } else if (z == 0) {
      ro.GoTo(&LoopBreak());
    } else if (z == 2) {
      ro.GoTo(&LeaveBreak());
    } else {
      // In zone 1, leaving a fill or break waits for the bar line, and so does going to a slow
      // element.
      ro.GoTo(IsFillOrBreak(d) || ro.IsSlow(e) ? &LeaveBreak() : &LoopBreak());
    }
  }
  void OnRelease(CStyle&, int) const override {}
  TTICK Timeout(CStyle& ro) const override {
    // Copied first, because leaving this state clears the flag.
    const bool bStop = ro.m_bStopAtEnd;
    ro.m_nNext = ro.m_nReturnVar;
    // The return variation is made current even after an ending, before the child is paused, so a
    // stopped style already stands on it.
    const TTICK tDelta = ro.SetState(&LoopVar());
    if (!bStop) return tDelta;
    // The ending is over: the style stops on its return variation.
    ro.GetActiveChild()->Pause(0);
    return SEQ_TERMINATE;
  }
};

// A non-variation element plays until the change point, then the next element starts.
class CStyle::CStateLeaveBreak : public CStyle::CStateBase {
 public:
  // A whole intro runs to its own end, unless a fill or break is next; that one comes in at the
  // bar line like any other change.
  int GetTimeoutKind(const CStyle& ro) const override {
    const bool bWholeIntro = ro.IsPlaying() && IsIntro(ro.CurrElem()) && ro.m_bPlayWholeIntro;
    return bWholeIntro && !IsFillOrBreak(ro.m_nNext) ? timeoutElement : timeoutMeasure;
  }
  void Enter(CStyle& ro) const override {
    // A pending variation gets no separate next lamp here; only an intro, fill, break or ending
    // does.
    const int nNext = ro.m_nNext > elemVariation4 ? ro.m_nNext : kiNone;
    const SLamp atLamps[] = {
        {ro.m_nReturnVar, IStyOwner::lampHeld},
        {ro.CurrElem(), IStyOwner::lampLeaving},
        {nNext, ro.m_nKeyState != keyReleased ? IStyOwner::lampHeld : IStyOwner::lampNext}};
    ro.SetLamps(atLamps, 3);
  }
  void Leave(CStyle&) const override {}
  void OnPress(CStyle& ro, int nElem) const override {
    if (ro.m_bAutoFill && ro.m_bLoopFill && IsFillOrBreak(ro.CurrElem()) && nElem == ro.m_nReturnVar) {
      ro.m_nKeyState = keyPressedAgain;
      ro.m_nNext = AutoFill(ro.m_nFillMode, ro.m_nReturnVar, ro.m_nReturnVar);
      ro.GoTo(&LeaveBreak());
    } else if (nElem == ro.m_nNext) {
      ro.m_nKeyState = keyPressedAgain;
      ro.GoTo(&LeaveBreak());
    } else {
      const int a = ro.MapStyElem(nElem);
      ro.m_nKeyState = keyHeld;
      ro.m_nNext = a;
      // Pressing the playing element cancels the departure. LoopBreak finds it already current and
      // lets it loop on.
      ro.GoTo(a == ro.CurrElem() ? &LoopBreak() : &LeaveBreak());
    }
  }
  void OnRelease(CStyle& ro, int nElem) const override {
    if ((nElem == ro.m_nNext || nElem == ro.m_nReturnVar) && ro.m_nKeyState == keyHeld) {
      // The release changes the outcome at the bar line: the next element then plays once instead
      // of looping. Entering the state again updates its lamp.
      ro.m_nKeyState = keyReleased;
      ro.GoTo(&LeaveBreak());
    }
  }
  TTICK Timeout(CStyle& ro) const override { return ChangeAtTimeout(ro, ro.m_nNext, ro.m_nKeyState, &CStyle::SetState); }
};

namespace {
// The states hold no data and their methods are const; everything variable lives in the CStyle
// passed in. One instance of each therefore serves any number of styles.
const CStyle::CStateEmpty s_oEmpty;
const CStyle::CStateLoopVar s_oLoopVar;
const CStyle::CStateLeaveVar s_oLeaveVar;
const CStyle::CStateLoopBreak s_oLoopBreak;
const CStyle::CStatePlayBreak s_oPlayBreak;
const CStyle::CStateLeaveBreak s_oLeaveBreak;
}  // namespace

// These accessors let the states refer to one another before the instances above are defined.
const CStyle::CStateBase& CStyle::CStateBase::Empty() { return s_oEmpty; }
const CStyle::CStateBase& CStyle::CStateBase::LoopVar() { return s_oLoopVar; }
const CStyle::CStateBase& CStyle::CStateBase::LeaveVar() { return s_oLeaveVar; }
const CStyle::CStateBase& CStyle::CStateBase::LoopBreak() { return s_oLoopBreak; }
const CStyle::CStateBase& CStyle::CStateBase::PlayBreak() { return s_oPlayBreak; }
const CStyle::CStateBase& CStyle::CStateBase::LeaveBreak() { return s_oLeaveBreak; }
