// Element activation, track sounds, chord-variation choice and position carry-over.

#include "Varix/Kernel/ModBase/LevelMask.h"
#include "Varix/Kernel/ModBase/SysApiInstance.h"
#include "Varix/Kernel/RTEvents/LinkedEv.h"
#include "Varix/Kernel/SeqBase/DecBase.h"
#include "Varix/Kernel/Utils/VarixAssert.h"
#include "Varix/Libs/ArrLib/StyBase.h"
#include "Varix/Libs/ArrLib/Variator.h"
#include "Varix/Libs/ArrLib/ArrTrackBase.h"

namespace {

// Relies on the variations coming first in the element enum, up to elemVariation4.
bool IsVariationType(BYTE byType) { return byType <= elemVariation4; }

CArrTrackBase::STrackPreset ToTrackPreset(const STrackPreset& rkPreset) {
  return {rkPreset.m_byExpression, rkPreset.m_bySoundBankHigh, rkPreset.m_bySoundBankLow, rkPreset.m_byProgram};
}

}  // namespace

// ---- Element access ----------------------------------------------------------------------

const SStyleElement* CStyBase::AvailableStyElemPtr(EStyElemType eType) const {
  VARIX_ASSERT(IsValid(eType));
  if (!m_pktResData) return nullptr;
  const SStyleElement& rkElem = m_pktResData->atStyElems[eType];
  if (rkElem.IsPresent()) return &rkElem;
  if (eType == elemCountIn) return &m_tCountInElem;
  if (eType == elemBreak) return &m_tBreakElem;
  return nullptr;
}

// The range is tested before the cast because AvailableStyElemPtr asserts a valid type.
bool CStyBase::IsAvailable(int nStyElem) const {
  return nStyElem >= 0 && nStyElem <= elemFill4 && AvailableStyElemPtr(static_cast<EStyElemType>(nStyElem));
}

WORD CStyBase::GetDefaultTimeSign() const {
  if (!m_pktResData) return kwDefaultTimeSign;
  for (const SStyleElement& rkElem : m_pktResData->atStyElems) {
    // Numerator in the low byte, denominator exponent in the high byte: 3 with exponent 2 gives
    // 0x0203. The first element present in array order decides.
    if (rkElem.IsPresent()) return static_cast<WORD>(rkElem.m_byNumerator | (rkElem.m_byDenomExponent << 8));
  }
  return kwDefaultTimeSign;
}

// Compares addresses, not types, so a count-in or break stored in the style does not count as
// built-in.
bool CStyBase::IsDefaultStyElem(const SStyleElement* pktElem) const {
  return pktElem == &m_tCountInElem || pktElem == &m_tBreakElem;
}

EStyElemType CStyBase::GetCurrStyElemType() const {
  return m_pktCurrStyElem ? static_cast<EStyElemType>(m_pktCurrStyElem->m_byType) : elemUndefined;
}

// Two steps: the chord type picks an index from the element's table, and the index picks a handle.
// Without a chord, type 0 is used.
WORD CStyBase::ChoVarHandleFor(const SStyleElement& rkElem, CChord oChord) const {
  const int nType = oChord.IsNull() ? 0 : oChord.GetType();
  VARIX_ASSERT(nType < SStyleElement::knChordTypes);
  const BYTE byIndex = rkElem.abyChordTable[nType];
  // Stored data: an index past the six handles takes the first.
  return rkElem.ahChoVar[byIndex < SStyleElement::knChoVars ? byIndex : 0];
}

// TTICK_MAX stands for "no length known", both for an unavailable element and for an unreadable
// variation.
TTICK CStyBase::GetChoVarDuration(EStyElemType eType, CChord oChord) {
  const SStyleElement* pktElem = AvailableStyElemPtr(eType);
  if (!pktElem) return TTICK_MAX;
  if (IsDefaultStyElem(pktElem)) return m_oCountIn.GetDuration();
  const WORD hChoVar = ChoVarHandleFor(*pktElem, oChord);
  // Measured on a player of its own, read with the parameters of the element it measures.
  CVariator oVar;
  oVar.SetVarOwner(this);
  const SStyleElement* pktSaved = m_pktCurrStyElem;
  m_pktCurrStyElem = pktElem;
  const bool bRead = m_oChoVarPool.ReadObject(hChoVar, &oVar) == &oVar;
  // Restored before the result is looked at, so the failing exit also leaves the current element
  // as it was.
  m_pktCurrStyElem = pktSaved;
  if (!bRead) {
    CSystemApi::Print("CStyBase::GetChoVarDuration - Chord variation %u unreadable\n", static_cast<unsigned>(hChoVar));
    return TTICK_MAX;
  }
  const TTICK tLength = oVar.GetDuration();
  oVar.ReleaseResource();
  return tLength;
}

// ---- Activation --------------------------------------------------------------------------

void CStyBase::ReadChoVar(WORD hChoVar) {
  // Taken before the read, because the read refills the same player object and the old length
  // would be lost.
  const TTICK tOldLength = m_poChoVar->GetDuration();
  CDMSerial* poRead = m_oChoVarPool.ReadObject(hChoVar, m_poChoVar);
  if (poRead != m_poChoVar) {
    CSystemApi::Print("CStyBase::ReadChoVar - Chord variation %u unreadable\n", static_cast<unsigned>(hChoVar));
  }
  m_hCurrChoVar = hChoVar;
  if (m_poChoVar->GetDuration() != tOldLength && m_poOwner) m_poOwner->OnChoVarDurationChanged(this);
}

// Works out the tick at which the new element's sequence goes on. It needs the old time signature,
// so it has to run before ActivateStyElem calls ChangeTimeSign.
TTICK CStyBase::NewPosition(const SStyleElement& rkNew, bool bOldWasVar, TTICK tPos, TTICK tOldLength,
                            TTICK tNewLength) const {
  const CTimeSign oOld = GetTimeSign();
  const TTICK tOldMeasure = oOld.GetMeasureLength();
  const TTICK tNewMeasure = MeasureOf(rkNew.m_byNumerator, rkNew.m_byDenomExponent);
  const bool bSameMeter = oOld == CTimeSign(rkNew.m_byNumerator, rkNew.m_byDenomExponent);
  // A zero or endless length has no position to fold into, and zero would divide by zero below.
  if (tNewLength == 0 || tNewLength == SEQ_TERMINATE) return 0;
  TTICK tNew;
  // Mode 3 keeps the place within the whole variation: tick 5000 in a new length of 3840 gives
  // 1160. It holds only between variations of the same meter; otherwise the position is folded by
  // measure in the last branch.
  if (IsVariationType(rkNew.m_byType) && bOldWasVar && bSameMeter && rkNew.dwChangeMode == 3) {
    tNew = tPos % tNewLength;
  } else if (rkNew.dwChangeMode == 1) {
    // A one-measure element takes over the place within the measure. For other lengths, an old
    // sequence standing exactly at its end restarts at 0: at tick 1920 of 1920, the plain
    // remainder in a length of 3840 would land on 1920 instead.
    if (tNewLength == tNewMeasure) tNew = (tPos % tOldMeasure) % tNewLength;
    else if (tPos == tOldLength) tNew = 0;
    else tNew = tPos % tNewLength;
  } else {
    // Only the place within the measure survives. With measures of 1920 and 1440 ticks, tick 1600
    // becomes 160.
    tNew = (tPos % tOldMeasure) % tNewMeasure;
  }
  // A child shorter than a measure is sought within its own length.
  return tNew % tNewLength;
}

// Returns FALSE with nothing touched if the element is unavailable. Otherwise the order is: new
// element, owner, tracks and sounds, then sequence, position and time signature.
BOOL CStyBase::ActivateStyElem(EStyElemType eType, const BYTE* pkbyCtrlList, BOOL bPlaying) {
  const SStyleElement* pktElem = AvailableStyElemPtr(eType);
  if (!pktElem) return FALSE;
  const bool bBuiltIn = IsDefaultStyElem(pktElem);
  // True when crossing between the built-in sequence and the chord variation player, or on the
  // first activation. It must be worked out before m_pktCurrStyElem is overwritten.
  const bool bSeqChanges = !m_pktCurrStyElem || bBuiltIn != IsDefaultStyElem(m_pktCurrStyElem);
  const bool bOldWasVar = m_pktCurrStyElem && IsVariationType(m_pktCurrStyElem->m_byType);

  m_pktCurrStyElem = pktElem;
  if (m_poOwner) m_poOwner->OnStyElemChanged(this, eType);
  for (int t = 0; t < knTracks; ++t) {
    CArrTrackBase* poTrack = GetTrack(t);
    if (!poTrack) continue;
    poTrack->SendCtrlValues(pkbyCtrlList, sm_aabySnapshot[t]);
    poTrack->ResetTrack(pkbyCtrlList);
  }
  SendTracksPreset();

  // Position and length are captured now: if the sequence does not change, the old child is the
  // very player that ReadChoVar refills below.
  CSeqBase* poOldChild = m_poActiveChild;
  const TTICK tOldLength = poOldChild->GetDuration();
  const TTICK tPos = tOldLength == 0 || tOldLength == SEQ_TERMINATE ? 0 : poOldChild->GetCurrentTick();
  {
    const CLevelMask oMask(0);  // level 0 stays out while the style is half-changed
    if (bSeqChanges) {
      if (bPlaying) poOldChild->Pause(0);
      m_poActiveChild = bBuiltIn ? static_cast<CSeqBase*>(&m_oCountIn) : m_poChoVar;
    }
    if (!bBuiltIn) {
      // During the read the previous chord equals the current one, so no chord change shows.
      // Outside such operations it is kept at NoChord.
      m_oPrevChord = m_oChord;
      ReadChoVar(ChoVarHandleFor(*pktElem, m_oChord));
      m_oPrevChord = CChord::NoChord();
    }
    const TTICK tNewLength = m_poActiveChild->GetDuration();
    const TTICK tNew = NewPosition(*pktElem, bOldWasVar, tPos, tOldLength, tNewLength);
    const CTimeSign oNewSign(pktElem->m_byNumerator, pktElem->m_byDenomExponent);
    if (!(oNewSign == GetTimeSign())) {
      const TTICK tNow = GetCurrentTick();
      // The new signature is dated back to where the element would have begun. At tick 10000 with
      // new position 1160 it starts at 8840, which keeps bar lines in step with the child. It goes
      // neither below 0 nor before the signature already in force.
      TTICK tSignTick = tNow >= tNew ? tNow - tNew : 0;
      if (tSignTick < GetSignTick()) tSignTick = GetSignTick();
      ChangeTimeSign(oNewSign.m_byNum, oNewSign.m_byDenomExp, tSignTick);
    }
    SeekChild(*m_poActiveChild, tNew);
    ForEachTrackSendNonDefault(sm_apkbyCtrlLists[listChoVar]);
    // Started only after the seek and the controllers. A sequence that stays the same was never
    // paused and just runs on from the new position.
    if (bPlaying && bSeqChanges) m_poActiveChild->Start(startNow);
  }
  // The built-in count-in and break share one sequence, so it has to be told which of the two to
  // play.
  if (eType == elemBreak && bBuiltIn) m_oCountIn.StartBreak();
  if (eType == elemCountIn && bBuiltIn) m_oCountIn.ResetBreak();
  return TRUE;
}

// Requires a current element. A built-in element touches only the count-in track; a stored one
// sets all tracks, with full presets or just expression depending on the owner.
void CStyBase::SendTracksPreset() {
  VARIX_ASSERT(m_pktCurrStyElem);
  const bool bStyleSounds = m_poOwner && m_poOwner->UseStyleSounds() != 0;
  CArrTrackBase* poCountInTrack = GetTrack(static_cast<int>(m_dwCountInTrack));
  if (IsDefaultStyElem(m_pktCurrStyElem)) {
    if (!poCountInTrack) return;
    // The flag guards the first save. Going from a built-in count-in to a built-in break must not
    // save the count-in sound over the player's own sound.
    if (!bStyleSounds && !m_tSavedSound.m_bSaved) {
      CArrTrackBase::STrackPreset tSaved;
      poCountInTrack->GetPreset(tSaved);
      m_tSavedSound.m_tSound = {tSaved.m_byExpression, tSaved.m_byBankMSB, tSaved.m_byBankLSB, tSaved.m_byProgram};
      m_tSavedSound.m_bSaved = true;
    }
    poCountInTrack->PutPresetIfChanged(ToTrackPreset(m_tCountInSound));
    return;
  }
  // The first stored element after a built-in one gives the track its saved sound back, before the
  // loop below puts the element's expression on it.
  if (!bStyleSounds && m_tSavedSound.m_bSaved) {
    if (poCountInTrack) poCountInTrack->PutPresetIfChanged(ToTrackPreset(m_tSavedSound.m_tSound));
    m_tSavedSound.m_bSaved = false;
  }
  for (int t = 0; t < knTracks; ++t) {
    CArrTrackBase* poTrack = GetTrack(t);
    if (!poTrack) continue;
    const CArrTrackBase::STrackPreset tPreset = ToTrackPreset(m_pktCurrStyElem->atTrackPreset[t]);
    if (bStyleSounds) poTrack->PutPreset(tPreset);
    else poTrack->PutExpressionIfChanged(tPreset);
  }
}

// ---- Chord -------------------------------------------------------------------------------

const BYTE* CStyBase::ChoVarSetChord() {
  // A null chord keeps the variation that is playing. The list returned tells SetChord which
  // controllers to finish with.
  const WORD hChoVar = m_oChord.IsNull() ? m_hCurrChoVar : ChoVarHandleFor(*m_pktCurrStyElem, m_oChord);
  // Same variation: its patterns are rechorded in place, with no read and no seek.
  if (hChoVar == m_hCurrChoVar) {
    const BYTE* pkbyChord = sm_apkbyCtrlLists[listChord];
    ForEachTrackSendCtrls(pkbyChord);
    m_poChoVar->RechordPatterns(m_oChord, 64, m_chChordTransposition);
    return pkbyChord;
  }
  const BYTE* pkbyChoVar = sm_apkbyCtrlLists[listChoVar];
  for (int t = 0; t < knTracks; ++t) {
    CArrTrackBase* poTrack = GetTrack(t);
    if (!poTrack) continue;
    poTrack->SendCtrlValues(pkbyChoVar, sm_aabySnapshot[t]);
    poTrack->ResetAllControllers(pkbyChoVar);
  }
  // Read before ReadChoVar replaces the contents of the same player, then folded into the new
  // length. A zero or endless length is left without a seek.
  const TTICK tPos = m_poChoVar->GetCurrentTick();
  ReadChoVar(hChoVar);
  const TTICK tLength = m_poChoVar->GetDuration();
  if (tLength != 0 && tLength != SEQ_TERMINATE) SeekChild(*m_poChoVar, tPos % tLength);
  m_poChoVar->NotifyChordChanged();
  return pkbyChoVar;
}

// The chord and transposition are stored even while a built-in element plays, and the next
// ActivateStyElem picks its variation from them. m_oPrevChord holds the old chord only for the
// length of this call, so every exit resets it.
void CStyBase::SetChord(CChord oChord, int8_t chTransposition) {
  m_oPrevChord = m_oChord;
  m_oChord = oChord;
  m_chChordTransposition = chTransposition;
  if (!IsChildChoVar() || !m_pktCurrStyElem) {
    m_oPrevChord = CChord::NoChord();
    return;
  }
  VARIX_ASSERT(GetCurrStyElemType() != elemUndefined);
  VARIX_ASSERT(!IsDefaultStyElem(m_pktCurrStyElem));
  const bool bPlaying = IsRunning();
  const BYTE* pkbyFinish;
  if (bPlaying) {
    const CLevelMask oMask(0);  // level 0 stays out while the style is half-changed
    for (int t = 0; t < knTracks; ++t)
      if (CArrTrackBase* poTrack = GetTrack(t)) poTrack->PrepareGlue();
    pkbyFinish = ChoVarSetChord();
    for (int t = 0; t < knTracks; ++t)
      if (CArrTrackBase* poTrack = GetTrack(t)) poTrack->ApplyGlueNotes();
  } else {
    // Glue is only for a running style; a stopped one just drops its notes before the chord
    // changes.
    for (int t = 0; t < knTracks; ++t)
      if (CArrTrackBase* poTrack = GetTrack(t)) poTrack->ClearNotes();
    pkbyFinish = ChoVarSetChord();
  }
  ForEachTrackSendNonDefault(pkbyFinish);
  if (bPlaying) FlushRouter();
  m_oPrevChord = CChord::NoChord();
}

void CStyBase::RefreshPatterns() {
  if (!IsChildChoVar() || !IsRunning()) return;
  m_poChoVar->RefreshPatternsNow();
  FlushRouter();
}

// ---- Controller snapshot -----------------------------------------------------------------

void CStyBase::RecordControllers(const CLinkedEvent* pkoList) {
  for (; pkoList; pkoList = pkoList->Next()) {
    VARIX_ASSERT(pkoList->GetClass() == EC_CHMSG && !pkoList->HasBuffer());
    // Only control changes on style tracks are recorded. If a controller occurs twice in the list,
    // the later event wins.
    if (pkoList->GetCode() != EVSC_CTRL_CHANGE || pkoList->GetTrack() >= knTracks) continue;
    const BYTE byCtrl = pkoList->GetData1();
    if (byCtrl < knCtrls) sm_aabySnapshot[pkoList->GetTrack()][byCtrl] = pkoList->GetData2();
  }
}
