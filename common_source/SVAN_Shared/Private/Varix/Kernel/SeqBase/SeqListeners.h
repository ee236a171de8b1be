#pragma once
// The interfaces between sequences and their owners.
#include "Varix/Kernel/SeqBase/SeqTypes.h"

class CSeqBase;
class CTrackBase;
class CRTRouter;

// Told what happens to a sequence's transport.
class ITransportListener {
 public:
  virtual void OnStarted(CSeqBase* poSeq) = 0;
  virtual void OnPaused(CSeqBase* poSeq) = 0;
  virtual void OnRepositioned(CSeqBase* poSeq) = 0;
  virtual void OnSought(CSeqBase* poSeq, TTICK tTick) = 0;
  // Asked when the sequence has no further event: a delta continues it (a loop),
  // SEQ_TERMINATE lets it end.
  virtual TTICK OnSequenceEnded(CSeqBase*) { return SEQ_TERMINATE; }

 protected:
  ~ITransportListener() = default;
};

// The owner whose timer wheel a sequence is registered on.
class IWheelProvider {
 public:
  virtual int GetWheel() = 0;
  virtual void OnTimeSignChanged(CSeqBase* poSeq, DWORD dwSignWord, TTICK tSignTick) = 0;
  virtual void OnTempoChanged(CSeqBase* poSeq, DWORD dwMicrosPerQuarter) = 0;

 protected:
  ~IWheelProvider() = default;
};

// Receives the metronome's beats.
class IMetroListener {
 public:
  // The position record may be null: the listener then asks the sequence.
  virtual void OnBeat(CSeqBase* poSeq, const SSeqPosition* poPosition) = 0;
  virtual void OnMetroStart(CSeqBase* poSeq) = 0;
  virtual void OnMetroPause(CSeqBase* poSeq) = 0;

 protected:
  ~IMetroListener() = default;
};

// Gives sequences the router and the output tracks they play on.
class ITrackOwner {
 public:
  virtual CRTRouter* GetRouter() = 0;
  virtual CTrackBase* GetOutputTrack(int nIndex) = 0;

 protected:
  ~ITrackOwner() = default;
};
