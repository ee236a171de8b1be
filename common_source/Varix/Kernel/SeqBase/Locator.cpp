/*
 * Converts between absolute ticks and measure, beat and tick for one time signature at a time.
 * ChangeTimeSign sets the anchor, made of signature, tick and measure number, from which the other
 * conversions count. Ticks before the anchor have no reliable position, because the earlier
 * signature is not kept.
 */
#include "Varix/Kernel/SeqBase/Locator.h"


#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Kernel/Utils/VarixAssert.h"

// Bits 0-7 hold the numerator, 8-15 the denominator exponent and 16-31 the measure: 3/4 (exponent
// 2) at measure 5 gives 0x00050203.
DWORD CLocator::MakeSignWord(CTimeSign oSign, WORD wMeasure) {
  return static_cast<DWORD>(oSign.m_byNum) | (static_cast<DWORD>(oSign.m_byDenomExp) << 8) |
         (static_cast<DWORD>(wMeasure) << 16);
}

CTimeSign CLocator::SignOfWord(DWORD dwSignWord) {
  return CTimeSign(static_cast<BYTE>(dwSignWord), static_cast<BYTE>(dwSignWord >> 8));
}

BOOL CLocator::ChangeTimeSign(CTimeSign oSign, TTICK tAbsTick) {
  // Meters come from stored styles; one without a measure length would divide by zero here
  // and in every conversion after it.
  if (!oSign.IsValid()) {
    CSystemApi::Print("CLocator::ChangeTimeSign - Invalid time signature %u/2^%u refused\n",
                      static_cast<unsigned>(oSign.m_byNum), static_cast<unsigned>(oSign.m_byDenomExp));
    return FALSE;
  }
  if (tAbsTick == 0) {
    m_wSignMeasure = 0;
  } else {
    VARIX_ASSERT(tAbsTick >= m_tSignTick);
    const TTICK tMeasure = m_oTimeSign.GetMeasureLength();
    const TTICK tElapsed = tAbsTick - m_tSignTick;
    TTICK tMeasures = tElapsed / tMeasure;
    // A started measure counts as a whole one. With measures of 96 ticks and the anchor at 0, a
    // change at 200 gives 2 remainder 8, so the new signature begins measure 3.
    if (tElapsed % tMeasure != 0) {
      CSystemApi::Print("CLocator::ChangeTimeSign - Change of signature not aligned with measure\n");
      ++tMeasures;
    }
    m_wSignMeasure = static_cast<WORD>(m_wSignMeasure + tMeasures);
  }
  m_tSignTick = tAbsTick;
  m_oTimeSign = oSign;
  return TRUE;
}

TTICK CLocator::CalcInMeasTick(TTICK tAbsTick) const {
  const TTICK tMeasure = m_oTimeSign.GetMeasureLength();
  if (tAbsTick >= m_tSignTick) {
    VARIX_ASSERT(m_oTimeSign.m_byNum != 0);
    return (tAbsTick - m_tSignTick) % tMeasure;
  }
  CSystemApi::Print("CLocator::CalcInMeasTick(TTICK) - CAUTION: returned value is unsafe\n");
  // Counts back from the anchor: with 96-tick measures, 10 ticks before it is 86.
  const TTICK tBack = (m_tSignTick - tAbsTick) % tMeasure;
  return tBack == 0 ? 0 : tMeasure - tBack;
}

void CLocator::GetPosition(SPosition& roPos, TTICK tAbsTick) const {
  VARIX_ASSERT(tAbsTick >= m_tSignTick);
  const TTICK tMeasure = m_oTimeSign.GetMeasureLength();
  const TTICK tBeat = m_oTimeSign.GetBeatLength();
  // Results count from zero. With 24-tick beats, 96-tick measures and an anchor at tick 0, measure
  // 0, tick 250 is measure 2, beat 2, tick 10.
  const TTICK tElapsed = tAbsTick - m_tSignTick;
  const TTICK tInMeasure = tElapsed % tMeasure;
  roPos.m_wMeasure = static_cast<WORD>(m_wSignMeasure + tElapsed / tMeasure);
  roPos.m_wBeat = static_cast<WORD>(tInMeasure / tBeat);
  roPos.m_wTick = static_cast<WORD>(tInMeasure % tBeat);
  roPos.m_byNumerator = m_oTimeSign.m_byNum;
  roPos.m_byDenomExp = m_oTimeSign.m_byDenomExp;
}

TTICK CLocator::CalcAbsTick(WORD wMeasure, WORD wBeat, WORD wTick) const {
  VARIX_ASSERT(wMeasure >= m_wSignMeasure);
  return m_tSignTick + (wMeasure - m_wSignMeasure) * m_oTimeSign.GetMeasureLength() +
         wBeat * m_oTimeSign.GetBeatLength() + wTick;
}
