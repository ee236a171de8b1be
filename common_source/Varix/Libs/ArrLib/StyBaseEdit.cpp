// Editing of key ranges and track presets of a style read for editing. The header lies in
// the style's own writable resource then.
#include <algorithm>

#include "Varix/Kernel/Utils/VarixAssert.h"
#include "Varix/Libs/ArrLib/StyBase.h"
#include "Varix/Libs/ArrLib/Variator.h"
#include "Varix/Libs/ArrLib/ArrTrackBase.h"

namespace {
// The gap between low and high, not the key count: a range from 0 to 11 covers twelve keys. The
// cap on the low end is 127 - 11 = 116, so the high end always still fits into 127. Changing one
// constant means changing the other.
constexpr BYTE kbyMinRangeWidth = 11;
constexpr BYTE kbyMaxRangeLow = 116;
enum EPresetField { fieldExpression = 0, fieldBankHigh, fieldBankLow, fieldProgram };

// Returns a reference so that one switch serves both the getters and the setters. A field number
// outside the enum falls through to the program byte.
BYTE& PresetByte(STrackPreset& rtPreset, int nField) {
  switch (nField) {
    case fieldExpression: return rtPreset.m_byExpression;
    case fieldBankHigh: return rtPreset.m_bySoundBankHigh;
    case fieldBankLow: return rtPreset.m_bySoundBankLow;
    default: return rtPreset.m_byProgram;
  }
}
}  // namespace

// Gate for every setter: a null result makes the setter return FALSE with nothing written. The
// track is checked here, so callers may index the element's per-track arrays with it afterwards.
SStyleElement* CStyBase::EditElem(EStyElemType eType, int nTrack, BYTE byValue) {
  VARIX_ASSERT(IsValid(eType));
  if (nTrack < 0 || nTrack >= knTracks || !m_pktResData || byValue > 127 || !m_bEditable) return nullptr;
  // Editable: the resource was read from a stream open for writing, over writable memory.
  return const_cast<SStyleElement*>(&m_pktResData->atStyElems[eType]);
}

// The key range bytes take the negative field numbers because the preset fields start at 0. The
// const_cast only lets the read share PresetByte; nothing is written. A bad track or a missing
// resource reads as 0, which looks the same as a stored 0.
BYTE CStyBase::EditGetByte(EStyElemType eType, int nTrack, int nField) const {
  VARIX_ASSERT(IsValid(eType));
  if (nTrack < 0 || nTrack >= knTracks || !m_pktResData) return 0;
  const SStyleElement& rkElem = m_pktResData->atStyElems[eType];
  switch (nField) {
    case -2: return rkElem.atKeyRange[nTrack].m_byLow;
    case -1: return rkElem.atKeyRange[nTrack].m_byHigh;
    default: return PresetByte(const_cast<STrackPreset&>(rkElem.atTrackPreset[nTrack]), nField);
  }
}

BYTE CStyBase::EditGet_KeyRangeLow(EStyElemType eType, int nTrack) const { return EditGetByte(eType, nTrack, -2); }
BYTE CStyBase::EditGet_KeyRangeHigh(EStyElemType eType, int nTrack) const { return EditGetByte(eType, nTrack, -1); }
BYTE CStyBase::EditGet_Expression(EStyElemType eType, int nTrack) const {
  return EditGetByte(eType, nTrack, fieldExpression);
}
BYTE CStyBase::EditGet_SoundBankHigh(EStyElemType eType, int nTrack) const {
  return EditGetByte(eType, nTrack, fieldBankHigh);
}
BYTE CStyBase::EditGet_SoundBankLow(EStyElemType eType, int nTrack) const {
  return EditGetByte(eType, nTrack, fieldBankLow);
}
BYTE CStyBase::EditGet_Program(EStyElemType eType, int nTrack) const { return EditGetByte(eType, nTrack, fieldProgram); }

// The edited end wins and the other end gives way. With a range of 60 to 72, setting high to 50
// moves low to min(60, 50 - 11) = 39. Raising the value to at least 11 first keeps the subtraction
// from going below 0.
BOOL CStyBase::EditSet_KeyRangeHigh(BYTE byValue, EStyElemType eType, int nTrack) {
  SStyleElement* ptElem = EditElem(eType, nTrack, byValue);
  if (!ptElem) return FALSE;
  SKeyRange& rtRange = ptElem->atKeyRange[nTrack];
  rtRange.m_byHigh = std::max(byValue, kbyMinRangeWidth);
  rtRange.m_byLow = std::min<BYTE>(rtRange.m_byLow, static_cast<BYTE>(rtRange.m_byHigh - kbyMinRangeWidth));
  ApplyKeyRanges();
  return TRUE;
}

// Mirror of the high setter. Setting low to 120 stores 116 and pushes high up to at least 127, so
// the sum cannot leave the 7-bit range.
BOOL CStyBase::EditSet_KeyRangeLow(BYTE byValue, EStyElemType eType, int nTrack) {
  SStyleElement* ptElem = EditElem(eType, nTrack, byValue);
  if (!ptElem) return FALSE;
  SKeyRange& rtRange = ptElem->atKeyRange[nTrack];
  rtRange.m_byLow = std::min(byValue, kbyMaxRangeLow);
  rtRange.m_byHigh = std::max<BYTE>(rtRange.m_byHigh, static_cast<BYTE>(rtRange.m_byLow + kbyMinRangeWidth));
  ApplyKeyRanges();
  return TRUE;
}

void CStyBase::ApplyKeyRanges() {
  // The owner refills the context first, so that the refresh below works with its present data.
  if (m_poOwner) m_poOwner->GetStyleContext(this, m_tContext);
  if (!IsChildChoVar() || !IsRunning()) {
    for (int t = 0; t < knTracks; ++t)
      if (CArrTrackBase* poTrack = GetTrack(t)) poTrack->ClearNotes();
    // With no element current there is nothing to refresh; the edited bytes simply wait in the
    // resource.
    if (m_pktCurrStyElem) m_poChoVar->RefreshParams();
    return;
  }
  const BYTE* pkbyChord = sm_apkbyCtrlLists[listChord];
  ForEachTrackSendCtrls(pkbyChord);
  // Same bracket as in SetChord: glue is prepared on all tracks before the parameters change and
  // applied only after the refresh. The router is flushed last, once everything has been sent.
  for (int t = 0; t < knTracks; ++t)
    if (CArrTrackBase* poTrack = GetTrack(t)) poTrack->PrepareGlue();
  m_poChoVar->RefreshParams();
  for (int t = 0; t < knTracks; ++t)
    if (CArrTrackBase* poTrack = GetTrack(t)) poTrack->ApplyGlueNotes();
  ForEachTrackSendNonDefault(pkbyChord);
  FlushRouter();
}

BOOL CStyBase::EditSetPreset(BYTE byValue, EStyElemType eType, int nTrack, int nField) {
  SStyleElement* ptElem = EditElem(eType, nTrack, byValue);
  if (!ptElem) return FALSE;
  PresetByte(ptElem->atTrackPreset[nTrack], nField) = byValue;
  // SendTracksPreset asserts a current element, hence the test. It sends the presets of the
  // current element whichever one was edited, so an edit to another element is heard once that
  // element is activated.
  if (m_pktCurrStyElem) {
    SendTracksPreset();
    FlushRouter();
  }
  return TRUE;
}

BOOL CStyBase::EditSet_Expression(BYTE byValue, EStyElemType eType, int nTrack) {
  return EditSetPreset(byValue, eType, nTrack, fieldExpression);
}
BOOL CStyBase::EditSet_SoundBankHigh(BYTE byValue, EStyElemType eType, int nTrack) {
  return EditSetPreset(byValue, eType, nTrack, fieldBankHigh);
}
BOOL CStyBase::EditSet_SoundBankLow(BYTE byValue, EStyElemType eType, int nTrack) {
  return EditSetPreset(byValue, eType, nTrack, fieldBankLow);
}
BOOL CStyBase::EditSet_Program(BYTE byValue, EStyElemType eType, int nTrack) {
  return EditSetPreset(byValue, eType, nTrack, fieldProgram);
}
