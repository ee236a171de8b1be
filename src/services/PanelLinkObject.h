#pragma once
// The front panel link's object: the line, its receive and transmit threads and everything
// they keep. One for the process (panelLink() in PanelLink.cpp), made on first use and never
// destroyed, since its detached threads run until the process ends; the free functions of
// PanelLink.h are the way in.
//
// Threads, member by member: the start-up thread owns the line until ready (m_nLineFd,
// m_byLineAway, the flashing); the receive thread alone reads the line and owns the parser
// (m_abyMessage, m_nPosition, m_nLastX, m_nLastY); the transmit thread alone writes the line
// and owns the staging bytes (m_abyStaging, m_uStaged). Any thread may send: m_vPending is
// under m_oTxLock, held only for a copy. Everything else is atomic.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Utility/ByteSpinLock.h"
#include "services/PanelLink.h"

class CPanelLink {
 public:
  static constexpr int kUnknownBootMode = 127;

  CPanelLink();
  CPanelLink(const CPanelLink&) = delete;
  CPanelLink& operator=(const CPanelLink&) = delete;

  // The start-up thread's body: opens the line, starts the other two threads once, asks boot
  // mode and version and flashes the panel when due.
  void RunStartUp();
  bool IsReady() const { return m_byReady.load(std::memory_order_acquire) != 0; }

  void Send(const uint8_t* pbyBytes, size_t uCount);
  uint32_t DroppedSendCount() const { return m_uDroppedSends.load(std::memory_order_relaxed); }
  size_t PendingBytes();
  uint32_t QueuedByteCount() const { return m_uQueuedBytes.load(std::memory_order_relaxed); }
  uint32_t WrittenByteCount() const { return m_uWrittenBytes.load(std::memory_order_acquire); }

  void ParseInput(const uint8_t* pbyBytes, size_t uCount);
  void RepostMasterVolume();
  void ResetParser();

  int BootMode() const { return m_nBootMode.load(std::memory_order_relaxed); }
  void SetBootMode(int nMode);
  void ResetBootMode() { m_nBootMode.store(kUnknownBootMode, std::memory_order_relaxed); }
  int VersionMajor() const { return m_nVersionMajor.load(std::memory_order_relaxed); }
  int VersionMinor() const { return m_nVersionMinor.load(std::memory_order_relaxed); }
  void SetVersionMajor(int n);
  void SetVersionMinor(int n);
  void ResetVersion();

 private:
  static void* RxThread(void* pvLink);
  static void* TxThread(void* pvLink);
  void Receive();
  void TransmitCycle();
  void WatchLine(int nFd);
  void UnwatchLine(int nFd);
  void ReplaceLine(int nFrom);
  void FlashPanel();
  void Dispatch(const uint8_t* pbyMessage);
  void MasterVolume(uint8_t byData1, uint8_t byData2);
  void JoystickX(uint8_t byData1, uint8_t byData2);
  void JoystickY(uint8_t byData1, uint8_t byData2);
  void StatusReply(uint8_t byWhat, uint8_t byValue);

  // The line's descriptor. Its number never changes once opened: while the panel is flashed
  // the line is replaced by /dev/null under the same number, and the reopened line is put back
  // there with dup2, so no other open in the process can take the number from under the threads.
  std::atomic<int> m_nLineFd{-1};
  // Set while the line is away for flashing: the transmit thread keeps its bytes pending.
  std::atomic<uint8_t> m_byLineAway{0};
  std::atomic<int> m_nEpollFd{-1};
  // One reader and one writer for the process, since both keep state of the line: a later
  // start hands them the new line.
  std::atomic<bool> m_bThreadsStarted{false};

  std::atomic<uint8_t> m_byReady{0};
  std::atomic<int32_t> m_nBootMode{kUnknownBootMode};
  std::atomic<int32_t> m_nVersionMajor{-1};
  std::atomic<int32_t> m_nVersionMinor{-1};

  // Transmit buffer: pending bytes under the spin lock, room reserved once.
  CByteSpinLock m_oTxLock;
  std::vector<uint8_t> m_vPending;
  std::atomic<uint32_t> m_uDroppedSends{0};
  std::atomic<uint32_t> m_uQueuedBytes{0};
  std::atomic<uint32_t> m_uWrittenBytes{0};
  // One transmit cycle's bytes: what the line did not take stays staged for the next cycle.
  uint8_t m_abyStaging[kPanelBytesPerCycle];
  size_t m_uStaged = 0;

  // The receive thread's parser state.
  uint8_t m_abyMessage[3];
  int m_nPosition = 0;
  std::atomic<int32_t> m_nLastVolume{-1};
  int32_t m_nLastX = -1;
  int32_t m_nLastY = -1;
};
