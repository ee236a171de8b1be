#pragma once
// Wakes on every beat and tells its listener.
#include "Varix/Kernel/SeqBase/SeqBase.h"

class CMetronome : public CSeqBase {
 public:
  static constexpr WORD ORDER_KEY = 6;

  explicit CMetronome(IMetroListener* poListener) : m_poMetroListener(poListener) {}
  void SetListener(IMetroListener* poListener) { m_poMetroListener = poListener; }

  TTICK OnHappen() override;
  // The ticks to the next beat line, 0 on one.
  TTICK OnSeek(TTICK& rtTick, ESeekMode eMode) override;
  void OnStart() override;
  void OnPause() override;
  // A new meter re-aims a running metronome at the next beat line of the new meter.
  BOOL SetTimeSign(DWORD dwSignWord, TTICK tSignTick) override;
  WORD GetSlotOrder() const override { return ORDER_KEY; }

 private:
  DWORD m_dwInBeat = 0;
  IMetroListener* m_poMetroListener;
};
