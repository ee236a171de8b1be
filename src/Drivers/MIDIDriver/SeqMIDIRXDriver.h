#pragma once
// The song sequencer's input port ("MIDIToSeq"): opened and closed like the other input
// ports, but it has no rings; the sequencer records through seqMidiInDataCallback instead.
#include "Varix/Interfaces/TMI/MIDIRXDriver.h"

class CSeqMIDIRXDriver : public IMIDIRXDriver {
 public:
  explicit CSeqMIDIRXDriver(const char* pszName);

  BOOL Open(const void* pvParam) override;
  BOOL Close(const void* pvParam) override;
  int Read(BYTE*, int) override { return 0; }
  int GetByte() override { return -1; }
  int GetCount() override { return 0; }
  BOOL GetSync(BYTE&, DWORD&) override { return FALSE; }
  void UngetSync() override {}
  void FlushSync() override {}

  bool IsOpen() const { return m_byOpened != 0; }

 private:
  int m_nDevice;
  BYTE m_byOpened = 0;
  BYTE m_byStarted = 0;
};
