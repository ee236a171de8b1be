#pragma once
// "MIDIBufferTXDriver": the bytes the engine sends, drained by the host port on the engine's
// own thread.
#include "Varix/Interfaces/TMI/MIDITXDriver.h"
#include "Varix/Kernel/Drivers/DriverOpenFlag.h"
#include "Varix/Kernel/Utils/CircBufFixed.h"

class CMIDIBufferTXDriver final : public IMIDITXDriver {
 public:
  static constexpr const char* NAME = "MIDIBufferTXDriver";

  CMIDIBufferTXDriver() : IMIDITXDriver(NAME) {}

  BOOL Open(const void*) override { return m_oOpen.Open(); }
  BOOL Close(const void*) override { return m_oOpen.Close(); }
  int Write(const BYTE* pbyBuffer, int nCount) override;
  void PutByte(BYTE byByte) override { SendSync(byByte); }

  BOOL SendSync(BYTE byByte) override;
  // Drops every byte not yet drained, ordinary MIDI bytes included.
  void ResetSync() override { m_oData.Flush(); }
  int GetAvailableSpace() override { return static_cast<int>(m_oData.GetAvailableSpace()); }

  // Host side.
  int GetCount() const { return static_cast<int>(m_oData.GetCount()); }
  BYTE Get() { return m_oData.Get(); }
  // Up to nMax bytes at once, in the order Get gives them; answers how many.
  int Get(BYTE* pbyBuffer, int nMax) { return nMax <= 0 ? 0 : static_cast<int>(m_oData.GetSome(pbyBuffer, DWORD(nMax))); }

 private:
  TCircBufFixed<BYTE, 12> m_oData;
  CDriverOpenFlag m_oOpen;
};
