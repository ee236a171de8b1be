#pragma once
// A meter: numerator and the exponent of the denominator (2 = quarter notes). Musical time
// counts 1536 ticks per whole note, so a beat lasts 1536 >> exponent ticks.
#include <cstdint>

#include "Varix/Kernel/Utils/VarixTypes.h"

constexpr TTICK TICKS_PER_WHOLE_NOTE = 1536;

class CTimeSign {
 public:
  // Exponents above this make the beat shorter than one tick.
  static constexpr BYTE kbyMaxDenomExp = 10;

  constexpr CTimeSign() = default;
  constexpr CTimeSign(BYTE byNum, BYTE byDenomExp) : m_byNum(byNum), m_byDenomExp(byDenomExp) {}

  // 0 when the exponent leaves nothing of the whole note.
  TTICK GetBeatLength() const;
  TTICK GetMeasureLength() const { return m_byNum * GetBeatLength(); }

  // Only meters with a measure of at least one tick can be computed with.
  bool IsValid() const { return m_byNum != 0 && m_byDenomExp <= kbyMaxDenomExp; }

  bool operator==(const CTimeSign& roOther) const {
    return m_byNum == roOther.m_byNum && m_byDenomExp == roOther.m_byDenomExp;
  }

  BYTE m_byNum = 4;
  BYTE m_byDenomExp = 2;
};
