#pragma once
// The application's MIDI transmit port as the engine sees it ("MIDITXDriver"). The engine's
// output reaches the MIDI hub through the host port; what is written here is counted and
// dropped until the hub's raw MIDI output is attached.
#include "Varix/Interfaces/TMI/MIDITXDriver.h"

class CWin32MIDITXDriver final : public IMIDITXDriver {
 public:
  static constexpr const char* NAME = "MIDITXDriver";
  CWin32MIDITXDriver() : IMIDITXDriver(NAME) {}

  BOOL Open(const void*) override;
  BOOL Close(const void*) override;
  int Write(const BYTE*, int nCount) override;
  void PutByte(BYTE) override { ++m_dwWritten; }
  BOOL SendSync(BYTE) override;
  void ResetSync() override {}
  int GetAvailableSpace() override { return 0x7FFFFFFF; }
  DWORD GetWrittenCount() const { return m_dwWritten; }

 private:
  BYTE m_byOpen = 0;
  DWORD m_dwWritten = 0;
};
