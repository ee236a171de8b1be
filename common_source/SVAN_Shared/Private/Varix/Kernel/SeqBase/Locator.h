#pragma once
// The meter a sequence is in and where it took effect, so that ticks convert to measure,
// beat and tick-in-beat and back. Measures are numbered from the sign tick on: a meter that
// starts off a bar line starts a new measure number of its own.
#include "Varix/Kernel/SeqBase/TimeSign.h"

class CLocator {
 public:
  struct SPosition {
    WORD m_wMeasure;
    WORD m_wBeat;  // within the measure, from 0
    WORD m_wTick;  // within the beat
    BYTE m_byNumerator;
    BYTE m_byDenomExp;
  };

  // The meter and its first measure travel as one word: numerator in bits 0-7, exponent in
  // bits 8-15, measure in bits 16-31.
  static DWORD MakeSignWord(CTimeSign oSign, WORD wMeasure);
  static CTimeSign SignOfWord(DWORD dwSignWord);
  static WORD MeasureOfWord(DWORD dwSignWord) { return static_cast<WORD>(dwSignWord >> 16); }

  // The meter applies from tAbsTick on. A meter that cannot be computed with is refused
  // (FALSE, with a diagnostic) and the one in force stays.
  BOOL ChangeTimeSign(CTimeSign oSign, TTICK tAbsTick);

  TTICK CalcInMeasTick(TTICK tAbsTick) const;
  // tAbsTick must not lie before the sign tick.
  void GetPosition(SPosition& roPos, TTICK tAbsTick) const;
  // The tick at which a measure, beat and tick-in-beat lie; the measure must not lie before
  // the sign measure.
  TTICK CalcAbsTick(WORD wMeasure, WORD wBeat, WORD wTick) const;

  const CTimeSign& GetTimeSign() const { return m_oTimeSign; }
  WORD GetSignMeasure() const { return m_wSignMeasure; }
  TTICK GetSignTick() const { return m_tSignTick; }
  DWORD GetSignWord() const { return MakeSignWord(m_oTimeSign, m_wSignMeasure); }

 private:
  CTimeSign m_oTimeSign;
  WORD m_wSignMeasure = 0;
  TTICK m_tSignTick = 0;
};
