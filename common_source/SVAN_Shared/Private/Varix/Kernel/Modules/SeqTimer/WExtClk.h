#pragma once
// The clocks that turn host milliseconds, or incoming MIDI clocks, into wheel ticks.
#include "Varix/Kernel/SeqBase/SeqTypes.h"

class CClockBase {
 public:
  explicit CClockBase(bool bHasOwnTempo) : m_bHasOwnTempo(bHasOwnTempo) {}
  virtual ~CClockBase() = default;
  CClockBase(const CClockBase&) = delete;
  CClockBase& operator=(const CClockBase&) = delete;

  virtual void Reset() = 0;
  // The current tick; wraps at 65536 as the wheel tick does.
  virtual WORD Advance() = 0;
  virtual void SetTempo(DWORD dwMicrosPerQuarter) = 0;
  virtual DWORD GetTempo() = 0;
  bool HasOwnTempo() const { return m_bHasOwnTempo; }

  // Milliseconds from dwLast to dwNow; a reading earlier than the last one counts as the
  // last one, so time never runs backwards into a clock.
  static DWORD ElapsedMs(DWORD dwNow, DWORD dwLast);

 protected:
  // The host milliseconds.
  virtual DWORD Now() const;

 private:
  bool m_bHasOwnTempo;
};

// Ticks from the host milliseconds at the clock's own tempo.
class CInternalClock : public CClockBase {
 public:
  CInternalClock();
  void Reset() override;
  WORD Advance() override;
  // A tempo of 0 has no rate and is refused.
  void SetTempo(DWORD dwMicrosPerQuarter) override;
  DWORD GetTempo() override { return m_dwTempo; }
  DWORD GetRate() const { return m_dwRate; }
  static DWORD RateOf(DWORD dwMicrosPerQuarter);

 private:
  DWORD m_dwLastTime = 0;
  DWORD m_dwRate;         // 16.16 ticks per ms
  DWORD m_dwAccumulator = 0;  // 16.16 ticks
  DWORD m_dwTempo = DEFAULT_TEMPO_US;
};

// Follows the MIDI clocks (0xF8) of an external source: 16 ticks per clock, moving at
// most 15 ticks past the last clock at the speed of the last interval.
class CExternalClock : public CClockBase {
 public:
  static constexpr int RING_SIZE = 16;
  static constexpr DWORD MIN_INTERVAL_MS = 10;
  static constexpr DWORD MAX_INTERVAL_MS = 82;

  CExternalClock();
  void Reset() override;
  WORD Advance() override;
  void SetTempo(DWORD) override {}
  // From the time of the last 15 intervals.
  DWORD GetTempo() override;
  void F8Notify(DWORD dwTimeStamp);
  WORD GetRate() const { return m_wRate; }

 private:
  WORD m_wTick = 0;
  WORD m_wRate;           // ticks per ms, 15 fraction bits
  DWORD m_dwLastF8 = 0;
  DWORD m_adwRing[RING_SIZE] = {};
  DWORD m_dwCount = RING_SIZE;
};

// Stands in while a wheel is frozen: moves one step at a time towards a target.
class CVirtualClock : public CClockBase {
 public:
  CVirtualClock() : CClockBase(true) {}
  void Reset() override { m_dwTarget += m_wPosition; }
  WORD Advance() override;
  void SetTempo(DWORD dwMicrosPerQuarter) override { m_dwTempo = dwMicrosPerQuarter; }
  DWORD GetTempo() override { return m_dwTempo; }

  void Set(DWORD dwTarget, WORD wPosition, DWORD dwTempo);
  void SetTarget(DWORD dwTarget) { m_dwTarget = dwTarget; }
  DWORD GetTarget() const { return m_dwTarget; }
  WORD GetPosition() const { return m_wPosition; }
  bool IsAtTarget() const { return static_cast<WORD>(m_dwTarget) == m_wPosition; }

 private:
  DWORD m_dwTarget = 0;
  WORD m_wStep = 1;
  WORD m_wPosition = 0;
  DWORD m_dwTempo = DEFAULT_TEMPO_US;
};
