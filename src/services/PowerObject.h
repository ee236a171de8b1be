#pragma once
// The power service's object: the battery ring and its average, the indication, the DC jack,
// the auto power-off timer and the power-off sequence's state. One for the process (power() in
// Power.cpp), made on first use and never destroyed, since a power-off may run on a detached
// thread of the key-scanner link's until the process ends; the free functions of Power.h are
// the way in.
//
// Threads: m_anRing and m_nRingIndex are under m_oRingLock (any feeder: the key-scanner thread,
// the UI tick, the script); every other member is atomic. One power-off sequence runs at a
// time (m_bySequenceRunning).
#include <atomic>
#include <cstdint>

#include "Utility/ByteSpinLock.h"
#include "services/Power.h"

class CPower {
 public:
  CPower() = default;
  CPower(const CPower&) = delete;
  CPower& operator=(const CPower&) = delete;

  // Every value back to its start (tests).
  void Reset();

  // bFromTick: the ticks do not start the sequence again once one has run.
  void PowerOff(bool bFromTick);
  void SetAutoPowerOffTime();
  void AutoPowerOffTick();
  void ResetAutoPowerOffCounter() { m_nSeconds.store(0, std::memory_order_relaxed); }
  void SetCounting(bool bCounting) { m_byCounting.store(bCounting ? 1 : 0, std::memory_order_relaxed); }

  void InitBatteryLevelBuffer();
  void SetDcJack(bool bConnected) { m_byDcJack.store(bConnected ? 1 : 0, std::memory_order_relaxed); }
  bool IsDcJackConnected() const { return m_byDcJack.load(std::memory_order_relaxed) != 0; }
  void BatteryTick();
  void SetBatteryLevel(int nReading);
  int BatteryLevel() const { return m_nLastReading.load(std::memory_order_relaxed); }
  api::power::BatteryIndicationLevel IndicationLevel() const {
    return api::power::BatteryIndicationLevel(m_nIndication.load(std::memory_order_relaxed));
  }
  bool IsBatteryEmptyAlert() const;
  bool IsBatteryEmpty() const;

  int AutoPowerOffTimeout() const { return m_nTimeout.load(std::memory_order_relaxed); }
  int AutoPowerOffSeconds() const { return m_nSeconds.load(std::memory_order_relaxed); }
  int BatteryAverage() const { return m_nAverage.load(std::memory_order_relaxed); }
  int PowerOffRuns() const { return m_nRuns.load(std::memory_order_relaxed); }

 private:
  static constexpr int kInitialReading = 10000;

  void UpdateIndication();
  void FeedAndUpdate(int nReading);
  bool ReadingsTaken() const;
  bool SaveAllowed() const;
  void RunSequence();

  // The battery ring and its average: written by the key-scanner thread and the tick (and the
  // script), read everywhere; one small lock keeps each update whole.
  CByteSpinLock m_oRingLock;
  int m_anRing[4] = {kInitialReading, 0, 0, 0};
  int m_nRingIndex = 0;
  std::atomic<int> m_nAverage{kInitialReading};
  std::atomic<uint8_t> m_byRingInitialised{0};
  std::atomic<int> m_nLastReading{kInitialReading};
  std::atomic<int> m_nIndication{api::power::BatteryIndicationLevelHigh};
  std::atomic<int> m_nBatteryTicks{0};

  std::atomic<uint8_t> m_byDcJack{0};

  std::atomic<int> m_nAutoIndex{0};
  std::atomic<int> m_nTimeout{7200};
  std::atomic<int> m_nSeconds{0};
  std::atomic<int> m_nSubTicks{0};
  std::atomic<uint8_t> m_byCounting{1};

  std::atomic<uint8_t> m_bySequenceRunning{0};
  std::atomic<uint8_t> m_bySequenceRun{0};
  std::atomic<int> m_nRuns{0};
};
