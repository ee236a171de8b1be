#pragma once
// The key-scanner link's object: the flags, the transmit buffer, the thread's staged bytes and
// the parser. One for the process (keyScannerLink() in KeyScannerLink.cpp), made on first use
// and never destroyed, since the power-off it starts runs on a detached thread; the free
// functions of KeyScannerLink.h are the way in.
//
// Threads, member by member: the key-scanner thread (Run) owns m_abyStaging, m_uStaged and the
// parser (m_abyMessage, m_nPosition, m_bSkipNextData); any thread may Send, which copies into
// m_abyPending under m_oTxLock and wakes the thread through m_nWakeFd. Everything else is
// atomic.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Utility/ByteSpinLock.h"
#include "services/KeyScannerLink.h"

class CKeyScannerLink {
 public:
  CKeyScannerLink();
  CKeyScannerLink(const CKeyScannerLink&) = delete;
  CKeyScannerLink& operator=(const CKeyScannerLink&) = delete;

  // The thread body: runs until Stop.
  void Run();
  bool IsReady() const { return m_byReady.load(std::memory_order_acquire) != 0; }
  bool IsEnded() const { return m_byEnded.load(std::memory_order_acquire) != 0; }
  void Stop();

  void Send(const uint8_t* pbyBytes, size_t uCount);
  uint32_t DroppedSendCount() const { return m_uDroppedSends.load(std::memory_order_relaxed); }

  void ParseInput(const uint8_t* pbyBytes, size_t uCount);
  void ResetParser();
  bool IsPowerOffRunning() const { return m_byPowerOffRunning.load(std::memory_order_acquire) != 0; }

 private:
  void TakePending();
  void Transmit(int nFd);
  void PowerOffFromFrame();
  bool TransmitDue() const { return m_byTxPending.load(std::memory_order_acquire) != 0 || m_uStaged > 0; }
  bool Stopping() const { return m_byStop.load(std::memory_order_acquire) != 0; }

  std::atomic<uint8_t> m_byReady{0};
  std::atomic<uint8_t> m_byRunning{0};
  std::atomic<uint8_t> m_byEnded{0};
  std::atomic<uint8_t> m_byStop{0};
  std::atomic<uint8_t> m_byTxPending{0};
  // Wakes the thread when a command is appended, so it leaves at once rather than after the
  // current wait.
  const int m_nWakeFd;

  CByteSpinLock m_oTxLock;
  uint8_t m_abyPending[kKeyScannerPendingCap];
  size_t m_uPending = 0;  // under the lock
  std::atomic<uint32_t> m_uDroppedSends{0};

  // The thread's own: bytes taken from the buffer that the line has not taken yet.
  uint8_t m_abyStaging[kKeyScannerPendingCap];
  size_t m_uStaged = 0;

  // The parser's state, persisting across reads.
  uint8_t m_abyMessage[3];
  int m_nPosition = 0;
  bool m_bSkipNextData = false;

  // Set from a power frame until its power-off sequence has ended.
  std::atomic<uint8_t> m_byPowerOffRunning{0};
};
