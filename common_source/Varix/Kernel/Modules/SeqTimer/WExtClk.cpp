/*
 * Supplies the tick sources that wheels follow, each a 16-bit tick counter that wraps. The
 * internal clock turns elapsed milliseconds into ticks by a fixed-point rate, the external one
 * counts MIDI clocks and interpolates between them, and the virtual one moves only towards a
 * target set by its user.
 */
#include "Varix/Kernel/Modules/SeqTimer/WExtClk.h"

#include "Varix/Interfaces/TMI/KernelHostPort.h"

DWORD CClockBase::Now() const { return CKernelHostPort::Instance().GetTime(); }

// Unsigned subtraction survives a timer wrap: from 0xFFFFFFFE to 5 gives 7. A time that runs
// backwards counts as 0.
DWORD CClockBase::ElapsedMs(DWORD dwNow, DWORD dwLast) {
  const DWORD dwElapsed = dwNow - dwLast;
  return static_cast<int32_t>(dwElapsed) < 0 ? 0 : dwElapsed;
}

CInternalClock::CInternalClock() : CClockBase(true), m_dwRate(RateOf(DEFAULT_TEMPO_US)) {}

// Ticks per millisecond in 16.16 fixed point, at 384 ticks per quarter. For 500000 this gives 6291
// << 3 = 50328, about 0.768 ticks per ms. The shift comes last because the full numerator would
// not fit 32 bits.
DWORD CInternalClock::RateOf(DWORD dwMicrosPerQuarter) { return (0xBB800000u / dwMicrosPerQuarter) << 3; }

void CInternalClock::Reset() {
  m_dwAccumulator = 0;
  m_dwLastTime = Now();
}

WORD CInternalClock::Advance() {
  const DWORD dwNow = Now();
  const DWORD dwElapsed = ElapsedMs(dwNow, m_dwLastTime);
  if (dwElapsed > 0) m_dwLastTime = dwNow;
  m_dwAccumulator += m_dwRate * dwElapsed;
  return static_cast<WORD>(m_dwAccumulator >> 16);
}

void CInternalClock::SetTempo(DWORD dwMicrosPerQuarter) {
  if (dwMicrosPerQuarter == 0) return;
  m_dwTempo = dwMicrosPerQuarter;
  m_dwRate = RateOf(dwMicrosPerQuarter);
}

CExternalClock::CExternalClock() : CClockBase(false), m_wRate(static_cast<WORD>(16u * 32768u / 20u)) {}

void CExternalClock::Reset() {
  m_wRate = static_cast<WORD>(16u * 32768u / 20u);
  m_wTick = 0;
  m_dwLastF8 = 0;
  const DWORD dwNow = Now();
  for (DWORD& rdw : m_adwRing) rdw = dwNow;
  m_dwCount = RING_SIZE;
}

void CExternalClock::F8Notify(DWORD dwTimeStamp) {
  // A stamp earlier than the last clock counts as the last clock's time.
  DWORD dwInterval = ElapsedMs(dwTimeStamp, m_dwLastF8);
  if (dwInterval == 0) dwTimeStamp = m_dwLastF8;
  ++m_dwCount;
  m_adwRing[m_dwCount % RING_SIZE] = dwTimeStamp;
  // The limit also protects the 16-bit rate: at 8 ms, 524288 / 8 = 65536 would no longer fit.
  if (dwInterval < MIN_INTERVAL_MS) dwInterval = MIN_INTERVAL_MS;
  if (dwInterval > MAX_INTERVAL_MS) dwInterval = MAX_INTERVAL_MS;
  m_wRate = static_cast<WORD>(16u * 32768u / dwInterval);
  m_dwLastF8 = dwTimeStamp;
  m_wTick = static_cast<WORD>(m_wTick + TICKS_PER_CLOCK);
}

WORD CExternalClock::Advance() {
  CKernelHostPort& roHost = CKernelHostPort::Instance();
  roHost.DisableInterrupts();
  DWORD dwExtra = ((static_cast<DWORD>(m_wRate) * ElapsedMs(Now(), m_dwLastF8)) >> 15) & 0xFFFF;
  if (dwExtra > TICKS_PER_CLOCK - 1) {
    // Long silence: keep the product far from overflowing.
    if (dwExtra > 50000) m_dwLastF8 += 4000;
    // Interpolation stops one tick short of the next MIDI clock, so F8Notify never makes the tick
    // step back.
    dwExtra = TICKS_PER_CLOCK - 1;
  }
  const WORD wTick = static_cast<WORD>(m_wTick + dwExtra);
  roHost.EnableInterrupts();
  return wTick;
}

DWORD CExternalClock::GetTempo() {
  const DWORD dwNewest = m_adwRing[m_dwCount % RING_SIZE];
  const DWORD dwOldest = m_adwRing[(m_dwCount + 1) % RING_SIZE];
  DWORD dwSpan = dwNewest - dwOldest;
  if (dwSpan < 150) dwSpan = 150;
  if (dwSpan > 1245) dwSpan = 1245;
  // The span covers 15 clock intervals at 24 clocks per quarter: 312 ms gives 499200 microseconds.
  return dwSpan * 24000u / 15u;
}

WORD CVirtualClock::Advance() {
  const WORD wTarget = static_cast<WORD>(m_dwTarget);
  // The 16-bit gap stays right across the wrap: from 65534 to target 65537, stored as 1, it is 3.
  const WORD wGap = static_cast<WORD>(wTarget - m_wPosition);
  m_wPosition = static_cast<WORD>(m_wPosition + (wGap < m_wStep ? wGap : m_wStep));
  return m_wPosition;
}

void CVirtualClock::Set(DWORD dwTarget, WORD wPosition, DWORD dwTempo) {
  m_dwTarget = dwTarget;
  m_wPosition = wPosition;
  m_dwTempo = dwTempo;
}
