/*
 * Falls due once, at tick m_tDelay, then clears the delay and ends.
 */
#include "Varix/Kernel/SeqBase/SeqWakeUp.h"

TTICK CSeqWakeUp::OnHappen() {
  m_tDelay = 0;
  return SEQ_TERMINATE;
}

TTICK CSeqWakeUp::OnSeek(TTICK& rtTick, ESeekMode) { return m_tDelay > rtTick ? m_tDelay - rtTick : 0; }
