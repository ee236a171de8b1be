#pragma once
// "MIDIBufferRXDriver": the bytes the host received for the engine. Real-time bytes
// (0xF8-0xFF) wait in the sync ring with their host time, all others in the data ring.
// The host's threads put, the engine takes; a byte that finds its ring full is dropped and
// counted, so that nothing from outside can stop the engine.
#include <atomic>

#include "Varix/Interfaces/TMI/MIDIRXDriver.h"
#include "Varix/Kernel/Drivers/DriverOpenFlag.h"
#include "Varix/Kernel/Utils/CircBufAtomic.h"

class CMIDIBufferRXDriver final : public IMIDIRXDriver {
 public:
  static constexpr const char* NAME = "MIDIBufferRXDriver";

  struct SSyncData {
    BYTE m_byByte;
    DWORD m_dwTime;
  };

  CMIDIBufferRXDriver() : IMIDIRXDriver(NAME) {}

  BOOL Open(const void*) override { return m_oOpen.Open(); }
  BOOL Close(const void*) override { return m_oOpen.Close(); }
  int Read(BYTE* pbyBuffer, int nCount) override;
  int GetByte() override;
  int GetCount() override { return static_cast<int>(m_oData.GetCount()); }

  BOOL GetSync(BYTE& rbyByte, DWORD& rdwTime) override;
  void UngetSync() override { m_oSync.Unget(); }
  void FlushSync() override { m_oSync.Flush(); }

  // Host side. False when the byte's ring was full and the byte was dropped.
  bool Put(BYTE byByte, DWORD dwTime);
  // As Put for each byte, in one go; answers how many were stored.
  int Put(const BYTE* pkbyBytes, int nCount, DWORD dwTime);
  DWORD GetDroppedCount() const { return m_dwDropped.load(std::memory_order_relaxed); }
  int GetSyncCount() const { return static_cast<int>(m_oSync.GetCount()); }

 private:
  TCircBufAtomic<BYTE, 12> m_oData;
  TCircBufAtomic<SSyncData, 6> m_oSync;
  std::atomic<DWORD> m_dwDropped{0};
  CDriverOpenFlag m_oOpen;
};
