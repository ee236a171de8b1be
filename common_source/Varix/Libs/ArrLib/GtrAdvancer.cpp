/*
 * Reads a decoder ahead into a heap ordered by due time and hands its event lists out one node at
 * a time. Rewind, which needs a decoder set, zeroes the clock and fills the heap; ExtractHead then
 * moves the clock to the earliest node and refills. On the way in, ComputeAdvance shifts channel
 * events and Insert keeps due times from falling before the clock. The queue owns its lists until
 * ExtractHead gives them up.
 */
#include "Varix/Libs/ArrLib/GtrAdvancer.h"

#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Kernel/Utils/VarixAssert.h"
#include "Varix/Libs/ArrLib/GtrRandom.h"
#include "Varix/Libs/ArrLib/GtrScript.h"

CGtrAdvancer::~CGtrAdvancer() { FreeQueue(); }

CDecBase* CGtrAdvancer::SetDecoder(CDecBase* poDecoder) {
  CDecBase* const poPrevious = mp_decoder;
  mp_decoder = poDecoder;
  return poPrevious;
}

void CGtrAdvancer::FreeQueue() {
  for (int32_t i = 0; i < m_oHeap.Size(); ++i) CLinkedEvent::FreeList(m_oHeap.At(i).m_oValue.mp_events);
  m_oHeap.Clear();
}

void CGtrAdvancer::Rewind() {
  VARIX_ASSERT(mp_decoder);
  m_time = 0;
  FreeQueue();
  mp_decoder->Rewind();
  FillQueue();
}

void CGtrAdvancer::Insert(TTICK tTime, DWORD dwLateness, CLinkedEvent* poEvents) {
  // Read only after the clock had passed it (the spread was widened meanwhile): due at once.
  if (tTime < m_time) tTime = m_time;
  m_oHeap.Push(TStableHeapNode<CHeapNode>{m_count++, CHeapNode{tTime, dwLateness, poEvents}});
}

void CGtrAdvancer::FillQueue() {
  // Anything read later must land at or after the head: the largest advance and the early
  // spread both move events earlier.
  const uint64_t qwWindow = uint64_t{CGtrScript::GetMaxAdvance()} + static_cast<unsigned>(m_jitterEarly);
  while (!mp_decoder->IsFinished()) {
    if (!IsFinished()) {
      const TTICK tDelta = mp_decoder->GetNextDelta();
      if (tDelta == TTICK_MAX) break;
      // Added in 64 bits so that ticks near the top of the range cannot wrap. With an early spread
      // of 15 and a largest advance of, say, 60, a head due at 100 lets lists up to tick 175 be
      // read.
      const uint64_t qwNext = uint64_t{mp_decoder->GetCurrentTick()} + tDelta;
      if (uint64_t{GetHeadTime()} + qwWindow < qwNext) break;
    }
    CLinkedEvent* p_events = nullptr;
    mp_decoder->ExtractEvents(p_events);
    if (!p_events) {
      CSystemApi::Print("CGtrAdvancer::FillQueue - Pattern decoder gave no events; its pattern ends here\n");
      break;
    }
    const TTICK t = mp_decoder->GetCurrentTick();
    // The first event's class decides for the whole list: other classes stay together as one node,
    // while channel messages are split because each may get its own advance.
    if (p_events->GetClass() != EC_CHMSG) {
      Insert(t, 0, p_events);
      continue;
    }
    while (p_events) {
      CLinkedEvent* const poEvent = p_events;
      p_events = poEvent->Next();
      poEvent->SetNext(nullptr);
      TTICK tTime = t;
      const DWORD dwLateness = ComputeAdvance(tTime, *poEvent);
      Insert(tTime, dwLateness, poEvent);
    }
  }
}

DWORD CGtrAdvancer::ComputeAdvance(TTICK& time, const CEvent& ak_event) {
  VARIX_ASSERT(ak_event.GetClass() == EC_CHMSG);
  VARIX_ASSERT(!ak_event.HasBuffer());
  const BYTE byCode = ak_event.GetCode();
  const CGtrScript* pkoScript = nullptr;
  if (byCode == EVSC_NOTEON || byCode == EVSC_NOTEOFF) {
    const BYTE byIndex = CGtrScript::ScriptIndexOfKey(ak_event.GetData1(), m_directKeyLayout);
    pkoScript = CGtrScript::GetScript(byIndex, byCode == EVSC_NOTEON);
  }
  const TTICK tAdvance = pkoScript ? pkoScript->GetAdvance() : 0;
  if (tAdvance > time) {
    // The pattern starts too soon for the script: it starts at once and catches up.
    const DWORD dwLateness = tAdvance - time;
    // A note at tick 25 with an advance of 40 comes out at 0 with lateness 15, and no spread is
    // applied.
    time = 0;
    return dwLateness;
  }
  int64_t nTime = int64_t{time} - tAdvance;
  const int nSpan = m_jitterEarly + m_jitterLate;
  if (nSpan > 0) {
    // With the default spread of 15 early and 8 late the draw is 0..22, so the shift runs from -15
    // to +7.
    nTime += static_cast<int64_t>((CGtrRandom::Next() >> 16) % static_cast<unsigned>(nSpan)) - m_jitterEarly;
    if (nTime < 0) nTime = 0;
  }
  time = static_cast<TTICK>(nTime);
  return 0;
}

EEventClass CGtrAdvancer::GetHeadClass() const {
  const CLinkedEvent* const poHead = GetHeadEvents();
  return poHead ? poHead->GetClass() : EC_INVALID;
}

CLinkedEvent* CGtrAdvancer::ExtractHead(DWORD& rdwLateness) {
  const CHeapNode oHead = m_oHeap.GetHead().m_oValue;
  rdwLateness = oHead.m_lateness;
  m_time = oHead.m_time;
  // The clock has moved before the refill, since Insert compares new nodes with it. The queue must
  // not be empty on entry.
  m_oHeap.PopHead();
  FillQueue();
  return oHead.mp_events;
}
