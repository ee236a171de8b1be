#pragma once
// The process-wide pool of timer slots. The slot array lives while a kernel exists; the
// free list hands out the most recently freed slot first.
#include "Varix/Kernel/ModBase/GlobalObjectBase.h"
#include "Varix/Kernel/Modules/SeqTimer/SeqSlot.h"

class CSlotPool : public CGlobalObjectBase {
 public:
  static constexpr int CAPACITY = 128;

  static CSlotPool& Instance();
  CSlotPool() = default;
  ~CSlotPool() override;

  int OnKernelCreate(int) override;
  int OnKernelDestroyed(int) override;

  void Create();
  void Destroy();
  bool Exists() const { return m_paoPool != nullptr; }

  // A slot in state free; null (with the message) when the pool is exhausted.
  CSeqSlot* GetSlot();
  void PutSlot(CSeqSlot* poSlot);
  CSeqSlot* Slot(HSEQSLOT hSlot);
  int CountFree() const;

 private:
  void ReclaimToBeFreed();

  CSeqSlot* m_paoPool = nullptr;
  CSlotBase* m_poFree = nullptr;
};
