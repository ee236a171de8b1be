/*
 * Holds what the chord-following arrangements share: storing the owner's answer, and bringing
 * velocities and keys into bounds. Chords enter through StoreChord, so m_oChord is either null or
 * a word that passed the validity check.
 */
#include "Varix/Libs/ArrLib/ArrgmChordTrk.h"


#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Kernel/RTEvents/LinkedEv.h"
#include "Varix/Kernel/Utils/VarixAssert.h"

BOOL CChordTrackArrangement::ProcessSoundOn(CLinkedEvent& roEventList) {
  VARIX_ASSERT(roEventList.GetCode() == EVSC_SOUNDON && roEventList.Next() == 0);
  if (!HasChord()) return FALSE;
  roEventList.ModifyData2(static_cast<BYTE>(AdjustVelocity(roEventList.GetData2(), m_chVelocityOffset)));
  return TRUE;
}

int CChordTrackArrangement::AdjustVelocity(int nVelocity, int nOffset) {
  const int nSum = nVelocity + nOffset;
  if (nSum < knVelocityMin) return knVelocityMin;
  if (nSum > knVelocityMax) return knVelocityMax;
  return nSum;
}

// Only one direction is tried against the range, so the upper limit wins in a narrow one: with
// 40-45, key 50 drops to 38 and stays there, while key 30 rises to 42.
int CChordTrackArrangement::FitToRange(int nKey) const {
  if (nKey > m_chRangeHigh) {
    while (nKey > m_chRangeHigh) nKey -= 12;
  } else {
    while (nKey < m_chRangeLow) nKey += 12;
  }
  while (nKey < 0) nKey += 12;
  while (nKey > 127) nKey -= 12;
  return nKey;
}

void CChordTrackArrangement::ApplyArrangeParams(const SArrangeParams& rktParams) {
  StoreChord(rktParams.m_oChord, rktParams.m_byChordByte, rktParams.m_chNTT3Transposition);
  m_chRangeLow = rktParams.m_chRangeLow;
  m_chRangeHigh = rktParams.m_chRangeHigh;
  m_chVelocityOffset = rktParams.m_chVelocityOffset;
}

void CChordTrackArrangement::StoreChord(CChord oChord, BYTE byChordByte, int8_t chNTT3Transposition) {
  // Derived classes use the chord's type as a table index, so a bad word must not get through. The
  // chord byte and transposition are stored even then.
  if (!oChord.IsNull() && !CChord::IsValidWord(oChord.GetWord())) {
    CSystemApi::Print("CChordTrackArrangement::SetChord - Invalid chord 0x%08X ignored\n",
                      static_cast<unsigned>(oChord.GetWord()));
    oChord = CChord::NoChord();
  }
  m_oChord = oChord;
  m_byChordByte = byChordByte;
  m_chNTT3Transposition = chNTT3Transposition;
}
