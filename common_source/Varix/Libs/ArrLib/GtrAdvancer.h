#pragma once
// The guitar look-ahead: reads a guitar pattern's decoder ahead so that control notes whose
// scripts must start before their beat (slow strums) come out early, every channel event
// with a small random spread, and hands the events out in time order. A control note that
// cannot start early enough because the pattern starts too soon carries the missing ticks
// as its lateness, which the script catches up.
//
// No node ever comes out before the look-ahead's clock (the time of the node last taken):
// the decoder is read ahead by the largest advance plus the early spread, and a node that
// would still be due before the clock is due at once.
#include "Varix/Kernel/SeqBase/DecBase.h"
#include "Varix/Libs/ArrLib/StableHeap.h"

class CGtrAdvancer {
 public:
  struct CHeapNode {
    TTICK m_time;             // when the events are due
    DWORD m_lateness;         // ticks the script starts late (0 for most nodes)
    CLinkedEvent* mp_events;  // owned by the node

    // Earlier first; at the same time the later start first.
    bool operator<(const CHeapNode& rkoOther) const {
      if (m_time != rkoOther.m_time) return m_time < rkoOther.m_time;
      return m_lateness > rkoOther.m_lateness;
    }
  };
  typedef THeap<TStableHeapNode<CHeapNode>> TQueue;

  static constexpr int knDefaultJitterEarly = 15;
  static constexpr int knDefaultJitterLate = 8;

  CGtrAdvancer() = default;
  ~CGtrAdvancer();
  CGtrAdvancer(const CGtrAdvancer&) = delete;
  CGtrAdvancer& operator=(const CGtrAdvancer&) = delete;

  // Answers the previous decoder.
  CDecBase* SetDecoder(CDecBase* poDecoder);
  // Back to the start: the clock 0, every queued list back to the pool, the decoder rewound
  // and read ahead.
  void Rewind();
  // Reads the decoder ahead up to the look-ahead window beyond the head.
  void FillQueue();
  // The due time of an event the decoder gives at time: earlier by the advance of the
  // script it triggers, moved by the spread. Answers the lateness.
  DWORD ComputeAdvance(TTICK& time, const CEvent& ak_event);

  bool IsFinished() const { return m_oHeap.Size() == 0; }
  TTICK GetHeadTime() const { return IsFinished() ? TTICK_MAX : m_oHeap.GetHead().m_oValue.m_time; }
  const CLinkedEvent* GetHeadEvents() const {
    return IsFinished() ? nullptr : m_oHeap.GetHead().m_oValue.mp_events;
  }
  TTICK TicksToHead() const { return IsFinished() ? TTICK_MAX : GetHeadTime() - m_time; }
  EEventClass GetHeadClass() const;
  // Gives the head's list to the caller with its lateness; the clock becomes its time.
  CLinkedEvent* ExtractHead(DWORD& rdwLateness);

  TTICK GetTime() const { return m_time; }
  int32_t GetQueueSize() const { return m_oHeap.Size(); }
  const TQueue& GetQueue() const { return m_oHeap; }
  void SetJitter(int nEarly, int nLate) {
    m_jitterEarly = nEarly;
    m_jitterLate = nLate;
  }
  int GetJitterEarly() const { return m_jitterEarly; }
  int GetJitterLate() const { return m_jitterLate; }
  void SetDirectKeyLayout(BYTE byLayout) { m_directKeyLayout = byLayout; }
  BYTE GetDirectKeyLayout() const { return m_directKeyLayout; }

 private:
  void Insert(TTICK tTime, DWORD dwLateness, CLinkedEvent* poEvents);
  void FreeQueue();

  TTICK m_time = 0;
  unsigned m_count = 0;
  TQueue m_oHeap;
  CDecBase* mp_decoder = nullptr;
  int m_jitterEarly = knDefaultJitterEarly;
  int m_jitterLate = knDefaultJitterLate;
  BYTE m_directKeyLayout = 0;
};
