#pragma once
// A one-shot delay: wakes once, m_tDelay ticks after its start position.
#include "Varix/Kernel/SeqBase/SeqBase.h"

class CSeqWakeUp : public CSeqBase {
 public:
  explicit CSeqWakeUp(WORD wOrder) : m_wOrder(wOrder) {}

  TTICK OnHappen() override;
  TTICK OnSeek(TTICK& rtTick, ESeekMode eMode) override;
  WORD GetSlotOrder() const override { return m_wOrder; }

  // Written directly by the owner before it seeks and starts the wake-up.
  TTICK m_tDelay = 0;

 private:
  WORD m_wOrder;
};
