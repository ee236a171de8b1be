#pragma once
// The application's MIDI receive port as the engine sees it ("MIDIRXDriver"). The MIDI hub
// feeds the engine through the host port instead, so until the hub's raw MIDI devices are
// attached here this port never has a byte waiting.
#include "Varix/Interfaces/TMI/MIDIRXDriver.h"

class CWin32MIDIRXDriver final : public IMIDIRXDriver {
 public:
  static constexpr const char* NAME = "MIDIRXDriver";
  CWin32MIDIRXDriver() : IMIDIRXDriver(NAME) {}

  BOOL Open(const void*) override;
  BOOL Close(const void*) override;
  int Read(BYTE*, int) override { return 0; }
  int GetByte() override { return -1; }
  int GetCount() override { return 0; }
  BOOL GetSync(BYTE&, DWORD&) override { return FALSE; }
  void UngetSync() override {}
  void FlushSync() override {}

 private:
  BYTE m_byOpen = 0;
};
