#pragma once
// The pedal socket's object: the modes, the polarity, the calibrated travel, the last reading
// and output and a calibration's working range. One for the process (pedal() in Pedal.cpp),
// constant-initialised with no destructor to run, so the key-scanner thread may feed it at any
// time; the free functions of Pedal.h are the way in.
//
// Threads: DataInput runs on the key-scanner thread, the setters and the calibration on the UI
// or the script thread. m_nLastOutput, m_nWorkingMin and m_nWorkingMax are under m_oLock (as
// is each reading's mapping); the calibrated travel is published as one word (m_uRange), the
// modes are atomics.
#include <atomic>
#include <cstdint>

#include "Utility/ByteSpinLock.h"
#include "services/Pedal.h"

class CPedal {
 public:
  constexpr CPedal() = default;
  CPedal(const CPedal&) = delete;
  CPedal& operator=(const CPedal&) = delete;

  void Initialize(api::pedal::OperationMode eMode);
  void SetMode(int nMode);
  int Mode() const { return m_nMode.load(std::memory_order_acquire); }
  void SetPolarity(int nPolarity);
  int Polarity() const { return m_nPolarity.load(std::memory_order_relaxed); }
  void DataInput(int nRaw);
  int RawData() const { return m_nLastRaw.load(std::memory_order_relaxed); }
  void EnterCalibration();
  void NextCalibration();
  void CancelCalibration();
  int CalibrationState() const { return m_nCalibrationState.load(std::memory_order_relaxed); }
  void CalibratedRange(int& rnMin, int& rnMax) const;
  void WorkingRange(int& rnMin, int& rnMax);
  // Back to the start state (mode Unknown, nothing loaded).
  void Reset();

 private:
  int MapReading(int nRaw) const;
  void ProcessReading(int nRaw);
  void LoadCalibration();

  std::atomic<int> m_nMode{api::pedal::OperationMode_Unknown};
  std::atomic<int> m_nSavedMode{api::pedal::OperationMode_Unknown};
  std::atomic<int> m_nPolarity{api::pedal::Polarity_Minus};
  std::atomic<int> m_nCalibrationState{api::pedal::CalibrationState_Unknown};
  std::atomic<int> m_nLastRaw{-1};
  // The calibrated travel as one word: min in the low half, max in the high half (signed).
  std::atomic<uint32_t> m_uRange{0xFFFFFFFFu};

  // Under m_oLock: the last output and the working travel of a calibration.
  CByteSpinLock m_oLock;
  int m_nLastOutput = -1;
  int m_nWorkingMin = -1;
  int m_nWorkingMax = -1;
};
