#include "Varix/Kernel/SeqBase/TimeSign.h"

TTICK CTimeSign::GetBeatLength() const {
  // Shifting a 32-bit value by 32 or more is undefined; nothing is left of it long before.
  return m_byDenomExp < 16 ? TICKS_PER_WHOLE_NOTE >> m_byDenomExp : 0;
}
