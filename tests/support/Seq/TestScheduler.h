#pragma once
// A scheduler whose link masters the test names, counting its module notifications.
#include "Varix/Kernel/Modules/SeqTimer/SeqScheduler.h"
#include "Varix/Kernel/Modules/SeqTimer/SlotPool.h"
#include "support/Seq/RecordingSeq.h"

namespace seqtest {

class CTestScheduler : public CSeqScheduler {
 public:
  void NotifyModules() override { ++m_nNotifies; }
  HSEQSLOT GetLinkMaster() override { return m_hMaster; }
  HSEQSLOT FindLinkSlot(int) override { return m_hLinkSlot; }

  HSEQSLOT Add(CSeqBase& roSeq) {
    roSeq.SetSlot(Register(&roSeq));
    return roSeq.GetSlot();
  }
  void Run(int nTicks) {
    for (int i = 0; i < nTicks; ++i) ProcessTick();
  }

  int m_nNotifies = 0;
  HSEQSLOT m_hMaster = NO_HSEQSLOT;
  HSEQSLOT m_hLinkSlot = NO_HSEQSLOT;
};

// A fresh slot pool for each test case.
class CSlotPoolScope {
 public:
  CSlotPoolScope() { CSlotPool::Instance().Create(); }
  ~CSlotPoolScope() { CSlotPool::Instance().Destroy(); }
};

}  // namespace seqtest
