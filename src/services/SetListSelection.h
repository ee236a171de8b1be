#pragma once
// The set lists' selection and recall state: the shown and the selected bank, the selected slot,
// the store latch of a BANK held down, the two pending recall stages and the file they apply.
// One for the process (Selection() in SetListControl.cpp), constant-initialised with no
// destructor to run; the free functions of SetListControl.h are the way in.
//
// Threads: every member is atomic, so any thread may read them; the panel keys change the
// selection on the UI thread, stage 2 runs on the engine pump's, stage 3 on the UI thread's.
#include <atomic>

class CSetListSelection {
 public:
  constexpr CSetListSelection() = default;
  CSetListSelection(const CSetListSelection&) = delete;
  CSetListSelection& operator=(const CSetListSelection&) = delete;

  int ShownBank() const { return m_nShownBank.load(std::memory_order_relaxed); }
  int SelectedBank() const { return m_nSelectedBank.load(std::memory_order_relaxed); }
  int SelectedSlot() const { return m_nSelectedSlot.load(std::memory_order_relaxed); }
  void SetShownBank(int nBank) { m_nShownBank.store(nBank, std::memory_order_relaxed); }
  void Select(int nBank, int nSlot) {
    m_nSelectedBank.store(nBank, std::memory_order_relaxed);
    m_nSelectedSlot.store(nSlot, std::memory_order_relaxed);
  }

  void SetStoreLatch() { m_bStoreLatch.store(true, std::memory_order_relaxed); }
  // The latch's value, cleared.
  bool TakeStoreLatch() { return m_bStoreLatch.exchange(false, std::memory_order_relaxed); }

  // Both stages pending for the file nIndex.
  void StartRecall(int nIndex) {
    m_nRecallIndex.store(nIndex, std::memory_order_relaxed);
    m_bStage3.store(true, std::memory_order_release);
    m_bStage2.store(true, std::memory_order_release);
  }
  int RecallIndex() const { return m_nRecallIndex.load(std::memory_order_relaxed); }
  bool IsStage2Pending() const { return m_bStage2.load(std::memory_order_acquire); }
  bool IsStage3Pending() const { return m_bStage3.load(std::memory_order_acquire); }
  // Whether the stage was pending; it is not any more.
  bool TakeStage2() { return m_bStage2.exchange(false, std::memory_order_acq_rel); }
  bool TakeStage3() { return m_bStage3.exchange(false, std::memory_order_acq_rel); }
  void ClearPending() {
    m_bStage2.store(false, std::memory_order_release);
    m_bStage3.store(false, std::memory_order_release);
  }

  // Selection, flags and latch back to their start.
  void Reset() {
    Select(0, -1);
    SetShownBank(0);
    m_bStoreLatch.store(false, std::memory_order_relaxed);
    ClearPending();
    m_nRecallIndex.store(-1, std::memory_order_relaxed);
  }

 private:
  std::atomic<int> m_nShownBank{0};
  std::atomic<int> m_nSelectedBank{0};
  std::atomic<int> m_nSelectedSlot{-1};
  std::atomic<bool> m_bStoreLatch{false};
  std::atomic<bool> m_bStage2{false};
  std::atomic<bool> m_bStage3{false};
  // The file that the pending stages apply: the one stage 1 recalled.
  std::atomic<int> m_nRecallIndex{-1};
};
