/*
 * Drives the style's choice of element by passing presses and timer wake-ups to the current state
 * object and turning the state's timeout kind into a delta for the timer slot. A state change runs
 * Leave on the old state, Enter on the new one, and then asks for the timeout kind, which may
 * depend on what Enter did. Reading a resource resets the key state and the pending element,
 * brings the owner's settings into range and picks the first state from them. Lamps go through one
 * list that is compared with the previous one, so the owner hears of changes only.
 */
#include "Varix/Libs/ArrLib/Style.h"


#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Kernel/Modules/SeqTimer/SeqApi.h"
#include "Varix/Kernel/Utils/VarixAssert.h"
#include "Varix/Libs/ArrLib/StyStates.h"

const SRTClassInfo CStyle::sm_oClassInfo = {CStyle::kwClassId, &TRTClassFactory<CStyle>::Create,
                                            &TRTClassFactory<CStyle>::Destroy};

namespace {
// Registration runs during static initialisation, before main. The constructor mentions the flag
// so that it counts as used.
const BOOL s_bRegistered = CDMSerial::RegisterClass(&CStyle::sm_oClassInfo);
}  // namespace

CStyle::CStyle() {
  (void)s_bRegistered;
  // The rows and lamp indexes have no initialisers in the class, so they are filled before Enter
  // gets the style. GetLampStatus would otherwise index the lamp list with an indeterminate
  // number.
  for (const BYTE*& rpkbyRow : m_apkbyFillRows) rpkbyRow = FillRow(0);
  for (int& rnIndex : m_anLampIndex) rnIndex = kiNone;
  m_poState = &CStateBase::Empty();
  m_poState->Enter(*this);
  InstallWakeUp(WakeUpOf(m_poState->GetTimeoutKind(*this)));
}

CStyle::~CStyle() = default;

// ---- Reading -----------------------------------------------------------------------------

BOOL CStyle::Read(CMStream& roStream) {
  // Lamps go out before the base reads, so the owner is told even if the read then fails.
  SwitchLampsOff();
  m_nKeyState = keyReleased;
  m_nNext = kiNone;
  if (!CStyBase::Read(roStream)) return FALSE;
  // TakeInitialSettings falls back on variation 1 without a further check, so a style lacking it
  // gives back its resource here.
  if (!IsAvailable(elemVariation1)) {
    CSystemApi::Print("CStyle::Read - Style without variation 1 refused\n");
    CStyBase::ReleaseResource();
    return FALSE;
  }
  if (!m_poStyOwner) return TRUE;
  TakeInitialSettings();
  // The pending element lies in 0 to 14 here: 0 to 3 start in LoopVar, higher ones such as intro 1
  // (4) in PlayBreak. It is set before Enter runs and cleared only after the wake-up is installed.
  SetState(m_nNext > elemVariation4 ? &CStateBase::PlayBreak() : &CStateBase::LoopVar());
  InstallWakeUp(WakeUpOf(m_poState->GetTimeoutKind(*this)));
  m_nNext = kiNone;
  m_nKeyState = keyReleased;
  return TRUE;
}

// Fallbacks run in order: a stored variation of 7 becomes 0, an absent variation becomes variation
// 1, and an absent or out-of-range element becomes the chosen variation. A fill row of 20 becomes
// the last row, 14.
void CStyle::TakeInitialSettings() {
  SStyInitialSettings tSettings;
  m_poStyOwner->GetInitialSettings(this, tSettings);
  // Stored performances may hold anything: every index is brought into range here.
  int nVariation = tSettings.eInitialVariation <= elemVariation4 ? static_cast<int>(tSettings.eInitialVariation) : 0;
  if (!IsAvailable(nVariation)) nVariation = elemVariation1;
  int nElem = tSettings.eInitialStyElem <= elemFill4 ? static_cast<int>(tSettings.eInitialStyElem) : kiNone;
  if (!IsAvailable(nElem)) nElem = nVariation;
  m_nReturnVar = nVariation;
  for (int i = 0; i < SStyInitialSettings::knFillRows; ++i) {
    const DWORD dwRow = tSettings.adwFillRow[i];
    m_apkbyFillRows[i] = FillRow(dwRow < static_cast<DWORD>(knRows) ? static_cast<int>(dwRow) : knRows - 1);
  }
  m_bPlayWholeIntro = m_poStyOwner->PlayWholeIntro() != 0;
  m_nNext = nElem;
}

BOOL CStyle::ReleaseResource() {
  SwitchLampsOff();
  m_nKeyState = keyReleased;
  m_nNext = kiNone;
  return CStyBase::ReleaseResource();
}

// ---- Timer and transport -----------------------------------------------------------------

TTICK CStyle::OnHappen() { return m_poState->Timeout(*this); }

// In a state that waits for the bar line, the delta comes from the tick after the base has handled
// it. With a measure of 1920 ticks, tick 2000 gives 1920 - 80 = 1840, and tick 1920 gives a whole
// measure, not 0.
TTICK CStyle::OnSeek(TTICK& rtTick, ESeekMode eMode) {
  CStyBase::OnSeek(rtTick, eMode);
  if (m_poState->GetTimeoutKind(*this) != timeoutMeasure) return WakeUpOf(m_poState->GetTimeoutKind(*this));
  const TTICK tMeasure = GetTimeSign().GetMeasureLength();
  return tMeasure - rtTick % tMeasure;
}

void CStyle::SetChord(CChord oChord, int8_t chTransposition) {
  CStyBase::SetChord(oChord, chTransposition);
  // The new chord variation may be of another length.
  if (m_poState->GetTimeoutKind(*this) == timeoutElement) InstallWakeUp(WakeUpOf(timeoutElement));
}

// ---- Presses -----------------------------------------------------------------------------

void CStyle::PressStyElem(int nStyElem) {
  // One element is held at a time: further presses are dropped until the held one is released.
  // m_nHeld changes before the state is called, here and in ReleaseStyElem, so the state sees the
  // new value.
  if (!IsAvailable(nStyElem) || m_nHeld != kiNone) return;
  m_nHeld = nStyElem;
  m_poState->OnPress(*this, nStyElem);
}

void CStyle::ReleaseStyElem(int nStyElem) {
  if (nStyElem == kiNone || nStyElem != m_nHeld) return;
  m_nHeld = kiNone;
  m_poState->OnRelease(*this, nStyElem);
}

// Switches at once without going through the state machine: m_poState stays as it is, and its
// wake-up is suspended. A variation also becomes the one to return to.
void CStyle::ImmediateSetStyElem(int nStyElem) {
  const CSeqBase* poChild = GetActiveChild();
  CSystemApi::Print("CStyle::ImmediateSetStyElem - SeqTick = %ld\n", static_cast<long>(poChild->GetCurrentTick()));
  if (!IsAvailable(nStyElem)) return;
  SwitchLampsOff();
  m_nNext = kiNone;
  if (IsVariation(nStyElem)) m_nReturnVar = nStyElem;
  m_nKeyState = keyReleased;
  m_bStopAtEnd = false;
  SilenceTracks();
  ActivateStyElem(static_cast<EStyElemType>(nStyElem), GetCtrlList(listElem), IsPlaying());
  ResendGluedNotes();
  FlushRouter();
  InstallWakeUp(SEQ_SUSPEND);
  const CStyElemAndStatus tLamp = {nStyElem, IStyOwner::lampLooping};
  SetLamps(&tLamp, 1);
}

// Does the steps of SetState by hand because the pending element has to be set between Leave and
// Enter. It is kiNone when the return variation already plays.
void CStyle::ReturnToVariation() {
  SwitchLampsOff();
  m_nKeyState = keyReleased;
  m_poState->Leave(*this);
  m_nNext = m_nReturnVar != CurrElem() ? m_nReturnVar : kiNone;
  m_poState = &CStateBase::LoopVar();
  m_poState->Enter(*this);
  InstallWakeUp(WakeUpOf(m_poState->GetTimeoutKind(*this)));
}

void CStyle::SetFillMode(int nMode) {
  const bool bFourFills = IsAvailable(elemFill3) && IsAvailable(elemFill4);
  // Modes 0 to 8 are accepted, and only with fills 3 and 4 both present. Anything else, such as 9
  // or -1, gives kiTwoFillMode.
  m_nFillMode = bFourFills && nMode >= 0 && nMode < knFillModes ? nMode : kiTwoFillMode;
}

// ---- Common operations -------------------------------------------------------------------

int CStyle::CurrElem() const {
  const EStyElemType eType = GetCurrStyElemType();
  return eType == elemUndefined ? kiNone : static_cast<int>(eType);
}

bool CStyle::IsSlow(int nStyElem) const {
  if (!IsAvailable(nStyElem)) return false;
  return AvailableStyElemPtr(static_cast<EStyElemType>(nStyElem))->dwChangeMode >= 2;
}

// Answers 0 up to and including the first quarter, 2 from an eighth before the bar line, and 1
// between. If a quarter were 480 ticks, a 4/4 measure would give 0 up to 480, 1 from 481 to 1679
// and 2 from 1680. The first test wins, so a measure of one quarter is zone 0 throughout.
int CStyle::GetMeasureZone() const {
  const CSeqBase* poChild = GetActiveChild();
  const TTICK tMeasure = poChild->GetTimeSign().GetMeasureLength();
  const TTICK tInMeasure = poChild->CalcInMeasTick(poChild->GetCurrentTick());
  if (tInMeasure <= TICKS_PER_QUARTER) return 0;
  if (tInMeasure + TICKS_PER_QUARTER / 2 >= tMeasure) return 2;
  return 1;
}

TTICK CStyle::WakeUpOf(int nKind) const {
  switch (nKind) {
    case timeoutNone: return SEQ_SUSPEND;
    case timeoutMeasure: return GetTimeSign().GetMeasureLength() - CalcInMeasTick(GetCurrentTick());
    case timeoutElement: {
      CSeqBase* poChild = GetActiveChild();
      const TTICK tLength = poChild->GetDuration();
      const TTICK tTick = poChild->GetCurrentTick();
      // An element already at or past its end gives 0 rather than a negative delta.
      return tLength > tTick ? tLength - tTick : 0;
    }
    default: return 0;
  }
}

// Returns the delta without installing it, which suits a caller that has to answer a wake-up
// itself. GoTo is the variant that installs it.
TTICK CStyle::SetState(const CStateBase* poState) {
  m_poState->Leave(*this);
  m_poState = poState;
  m_poState->Enter(*this);
  return WakeUpOf(m_poState->GetTimeoutKind(*this));
}

void CStyle::GoTo(const CStateBase* poState) { InstallWakeUp(SetState(poState)); }

void CStyle::InstallWakeUp(TTICK tDelta) {
  if (IsRegistered() && GetSlotState() == slotRunning) {
    // Move answers the slot to use from now on, so the stored one is replaced. Without a running
    // slot the delta is kept as pending.
    SetSlot(CSeqApiInstance::Instance().Move(GetSlot(), tDelta));
    return;
  }
  SetPendingDelta(tDelta);
}

void CStyle::ChangeStyElemNow(int nStyElem, bool bRunning) {
  SilenceTracks();
  ActivateStyElem(static_cast<EStyElemType>(nStyElem), GetCtrlList(listElem), bRunning);
  ResendGluedNotes();
  FlushRouter();
}

const BYTE* CStyle::RowOf(int nStyElem) const {
  switch (nStyElem) {
    case elemFill1: return m_apkbyFillRows[0];
    case elemFill2: return m_apkbyFillRows[1];
    case elemFill3: return m_apkbyFillRows[2];
    case elemFill4: return m_apkbyFillRows[3];
    case elemBreak: return m_apkbyFillRows[4];
    default: return nullptr;
  }
}

// Answers the element to play and updates the return variation on the way. Pressing variation 3
// while 1 is the return variation stores 2 first, so an auto fill leads to the new variation. The
// auto fill's own row is not consulted.
int CStyle::MapStyElem(int nStyElem) {
  if (IsVariation(nStyElem)) {
    const int nFrom = m_nReturnVar;
    m_nReturnVar = nStyElem;
    if (!m_bAutoFill || IsFillOrBreak(CurrElem()) || !IsPlaying()) return nStyElem;
    const int nFill = AutoFill(m_nFillMode, nFrom, nStyElem);
    return IsAvailable(nFill) ? nFill : nStyElem;
  }
  if (const BYTE* pkbyRow = RowOf(nStyElem)) {
    // The row is indexed by the variation the fill comes from, and its entry is the variation to
    // go to afterwards. A return variation of kiNone uses column 0, and an unavailable entry
    // leaves the return variation alone.
    const int nReturn = pkbyRow[m_nReturnVar >= 0 && m_nReturnVar < knVariations ? m_nReturnVar : 0];
    if (IsAvailable(nReturn)) m_nReturnVar = nReturn;
  }
  return nStyElem;
}

// ---- Lamps -------------------------------------------------------------------------------

int CStyle::GetLampStatus(int nStyElem) const {
  if (nStyElem < 0 || nStyElem >= knElements || m_anLampIndex[nStyElem] == kiNone) return IStyOwner::lampOff;
  return m_atLamps[m_anLampIndex[nStyElem]].m_nStatus;
}

// Builds the new list on the stack and reports differences against the old one, which stays in
// place until every report is made. An owner that calls GetLampStatus from its callback therefore
// still gets the old status.
void CStyle::SetLamps(const CStyElemAndStatus* patLamps, int nCount) {
  CStyElemAndStatus atNew[knElements];
  int anNewIndex[knElements];
  for (int& rn : anNewIndex) rn = kiNone;
  int nNew = 0;
  for (int i = 0; i < nCount; ++i) {
    const CStyElemAndStatus& rkLamp = patLamps[i];
    // The first entry for an element wins. Dropping duplicates also keeps nNew within the
    // knElements places of atNew.
    if (rkLamp.m_nStyElem < 0 || rkLamp.m_nStyElem >= knElements || anNewIndex[rkLamp.m_nStyElem] != kiNone) continue;
    anNewIndex[rkLamp.m_nStyElem] = nNew;
    atNew[nNew++] = rkLamp;
    if (GetLampStatus(rkLamp.m_nStyElem) != rkLamp.m_nStatus && m_poStyOwner)
      m_poStyOwner->OnStyElemLamp(this, rkLamp.m_nStyElem, rkLamp.m_nStatus);
  }
  for (int i = 0; i < m_nLampCount; ++i) {
    const int nElem = m_atLamps[i].m_nStyElem;
    // Lamps that were lit and are not in the new list are reported as off. An empty list thus
    // turns off everything lit.
    if (anNewIndex[nElem] == kiNone && m_poStyOwner) m_poStyOwner->OnStyElemLamp(this, nElem, IStyOwner::lampOff);
  }
  for (int i = 0; i < nNew; ++i) m_atLamps[i] = atNew[i];
  for (int e = 0; e < knElements; ++e) m_anLampIndex[e] = anNewIndex[e];
  m_nLampCount = nNew;
}

void CStyle::SwitchLampsOff() { SetLamps(nullptr, 0); }
