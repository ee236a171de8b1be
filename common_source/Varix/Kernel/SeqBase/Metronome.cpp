/*
 * Calls a listener on every beat of the current signature. OnSeek finds the delay to the next
 * beat, and OnHappen then returns one beat length at a time.
 */
#include "Varix/Kernel/SeqBase/Metronome.h"

TTICK CMetronome::OnHappen() {
  m_dwInBeat = 1;
  if (m_poMetroListener) m_poMetroListener->OnBeat(this, nullptr);
  m_dwInBeat = 0;
  return GetTimeSign().GetBeatLength();
}

TTICK CMetronome::OnSeek(TTICK& rtTick, ESeekMode) {
  const TTICK tBeat = GetTimeSign().GetBeatLength();
  const TTICK tInBeat = CalcInMeasTick(rtTick) % tBeat;
  return tInBeat == 0 ? 0 : tBeat - tInBeat;
}

void CMetronome::OnStart() {
  if (m_poMetroListener) m_poMetroListener->OnMetroStart(this);
}

void CMetronome::OnPause() {
  if (m_poMetroListener) m_poMetroListener->OnMetroPause(this);
}

BOOL CMetronome::SetTimeSign(DWORD dwSignWord, TTICK tSignTick) {
  if (!CSeqBase::SetTimeSign(dwSignWord, tSignTick)) return FALSE;
  // During OnBeat no seek is needed, since OnHappen reads the beat length after the listener
  // returns.
  if (m_dwInBeat) return TRUE;
  if (Seek(GetCurrentTick(), seekModeNormal) != SEQ_TERMINATE) MoveRunningSlot();
  return TRUE;
}
