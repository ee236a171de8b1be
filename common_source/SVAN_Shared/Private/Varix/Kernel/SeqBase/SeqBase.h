#pragma once
// The base of everything the sequencer timer wakes at musical times: styles, their
// players, the count-in, the metronome and plain wake-ups. A sequence keeps its play
// position and its meter, registers on its owner's timer wheel and is started, paused and
// sought through the sequencer API. Sequences are serialisable objects: the chord
// variations and their patterns are read from style data.
#include "Varix/Kernel/SeqBase/SeqListeners.h"
#include "Varix/Kernel/SeqBase/SeqTypes.h"
#include "Varix/Kernel/Utils/DMSerial.h"

class CSeqBase : public CDMSerial {
 public:
  typedef SSeqPosition SPosition;

  // How Start waits: now, the next MIDI clock, the engine's link mode, the link
  // master's next beat, its next bar.
  enum EStartMode { startNow = 0, startOnClock = 1, startOnMasterLink = 2, startOnBeat = 3, startOnBar = 4 };

  CSeqBase() = default;
  ~CSeqBase() override;
  CSeqBase(const CSeqBase&) = delete;
  CSeqBase& operator=(const CSeqBase&) = delete;

  // Registers on the provider's wheel (after leaving the old one); null unregisters.
  virtual BOOL SetWheelProvider(IWheelProvider* poProvider);
  virtual BOOL SetTransportListener(ITransportListener* poListener);
  virtual BOOL SetTrackOwner(ITrackOwner*) { return TRUE; }
  virtual TTICK GetDuration() { return SEQ_TERMINATE; }
  virtual TTICK Seek(TTICK tTick, ESeekMode eMode);
  virtual BOOL SetTimeSign(DWORD dwSignWord, TTICK tSignTick);

  // Loop record: a hook set that no sequence here extends.
  virtual BOOL ArmLoopRecord();
  virtual BOOL DisarmLoopRecordWhenReady();
  virtual BOOL UndoLoopRecord();
  virtual BOOL IsLoopRecordActive() const { return m_dwRecordState != 0; }
  virtual int IsLoopRecordReady() { return 0; }

  virtual WORD GetSlotOrder() const { return 0; }
  virtual BOOL GetPositionInfo(SSeqPositionInfo& roInfo);

  // The timer's calls. OnHappen answers the ticks until the next wake-up, SEQ_TERMINATE
  // at the end, SEQ_SUSPEND to sleep until moved. OnSeek answers the ticks from the new
  // position to the next event (SEQ_TERMINATE: none), and may adjust the position.
  virtual TTICK OnHappen() = 0;
  virtual TTICK OnSeek(TTICK& rtTick, ESeekMode eMode) = 0;
  virtual void DetachAll() {}
  virtual void OnStart() {}
  virtual void OnPause() {}

  BOOL Start(int nMode);
  BOOL Pause(int nMode);
  BOOL ChangeTimeSign(BYTE byNumerator, BYTE byDenomExp, TTICK tTick);
  void GetPosition(SPosition& roPosition, TTICK tCurrAbsTick) const;

  // The position, plus the ticks the wheel ran since the start while running.
  TTICK GetCurrentTick() const;
  bool IsRegistered() const { return m_hSlot != NO_HSEQSLOT; }
  // Not registered, or the slot is not running.
  bool IsPlaying() const;
  int GetSlotState() const;

  // Called by the timer when OnHappen answered SEQ_TERMINATE: the listener may continue
  // the sequence; otherwise it stops where it is.
  TTICK EndSchedule();

  HSEQSLOT GetSlot() const { return m_hSlot; }
  void SetSlot(HSEQSLOT hSlot) { m_hSlot = hSlot; }
  IWheelProvider* GetWheelProvider() const { return m_poWheelProvider; }
  ITransportListener* GetTransportListener() const { return m_poListener; }
  TTICK GetStartTick() const { return m_tStartTick; }
  void SetStartTick(TTICK tTick) { m_tStartTick = tTick; }
  TTICK GetPositionTick() const { return m_tPosition; }
  void SetPositionTick(TTICK tTick) { m_tPosition = tTick; }
  TTICK GetPendingDelta() const { return m_tPendingDelta; }
  void SetPendingDelta(TTICK tDelta) { m_tPendingDelta = tDelta; }
  DWORD GetTempo() const { return m_dwTempo; }
  void SetTempoValue(DWORD dwTempo) { m_dwTempo = dwTempo; }
  // The meter in force: numerator, exponent and first measure as one word, from the sign
  // tick on.
  DWORD GetSignWord() const { return m_dwSignWord; }
  TTICK GetSignTick() const { return m_tSignTick; }
  CTimeSign GetTimeSign() const { return CLocator::SignOfWord(m_dwSignWord); }
  TTICK CalcInMeasTick(TTICK tAbsTick) const;

  // After a seek of a running sequence: its slot is moved to the new pending delta, and the
  // wheel's tick becomes the start tick. Nothing while the slot does not run.
  void MoveRunningSlot();

  // The listener's notifications, skipped while there is none.
  void NotifyStarted();
  void NotifyPaused();

 protected:
  void Unregister();

 private:
  bool IsReadyForDisarm();
  // The meter placed at tick 0, measure 0: positions are computed relative to the sign tick.
  CLocator MeterAtZero() const;

  DWORD m_dwRecordState = 0;
  DWORD m_dwReady = 0;
  IWheelProvider* m_poWheelProvider = nullptr;
  ITransportListener* m_poListener = nullptr;
  TTICK m_tStartTick = 0;
  TTICK m_tPosition = 0;
  TTICK m_tPendingDelta = 0;
  HSEQSLOT m_hSlot = NO_HSEQSLOT;
  DWORD m_dwTempo = DEFAULT_TEMPO_US;
  DWORD m_dwSignWord = CLocator::MakeSignWord(CTimeSign(), 0);
  TTICK m_tSignTick = 0;
};
