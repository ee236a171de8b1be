#pragma once
// An in-process MIDI input port: a data ring of 16384 bytes and a sync ring of 64 real-time
// bytes with their host times, filled by the MIDI hub through midiInDataCallback and emptied
// by one consumer (the engine pump). The port the callback fills is registered explicitly.
#include "Drivers/MIDIDriver/MidiCallLayer.h"
#include "Drivers/MIDIDriver/MidiHeaderSet.h"
#include "Varix/Interfaces/TMI/MIDIRXDriver.h"
#include "Varix/Kernel/Utils/CircBufAtomic.h"

class CWin32MIDIRXDriver : public IMIDIRXDriver {
 public:
  struct SSyncData {
    BYTE m_byByte;
    int32_t m_nTime;  // host milliseconds
  };
  static constexpr const char* NAME = "MIDIRXDriver";
  static constexpr int knDefaultBufferCount = 64;
  static constexpr int knMaxBufferCount = 96;
  static constexpr int knDefaultBufferSize = 512;

  explicit CWin32MIDIRXDriver(const char* pszName = NAME);
  ~CWin32MIDIRXDriver() override;

  // Fails while the device number is -1; the rings work whether open or not.
  BOOL Open(const void* pvParam) override;
  BOOL Close(const void* pvParam) override;
  int Read(BYTE* pbyBuffer, int nCount) override;
  int GetByte() override;
  int GetCount() override;
  int GetLastError() override { return 0; }
  BOOL GetSync(BYTE& rbyByte, DWORD& rdwTime) override;
  void UngetSync() override;
  void FlushSync() override;

  // Producer side (callers hold the producers' lock): the whole message or nothing; false
  // when a ring has no room for it.
  bool PutMessage(const BYTE* pkbyBytes, int nLength);
  bool PutSync(BYTE byByte, int32_t nTime);

  bool IsOpen() const { return m_byOpened != 0; }
  int GetDevice() const { return m_nDevice; }
  int GetBufferCount() const { return m_nBufferCount; }

 private:
  void FreeBuffers();
  void PrintError(MMRESULT nError) const;

  TCircBufAtomic<BYTE, 14> m_oData;
  TCircBufAtomic<SSyncData, 6> m_oSync;
  int m_nBufferCount;
  int m_nBufferSize;
  int m_nDevice;
  HMIDIIN m_hIn = 0;
  CMidiHeaderSet m_oHeaders;
  BYTE m_byOpened = 0;
  BYTE m_byStarted = 0;
};

// The input port midiInDataCallback fills; registering null (or unregistering the port)
// makes later messages drop. Both take the producers' lock, so no producer still writes
// into a port once it is unregistered.
void registerMidiInputPort(CWin32MIDIRXDriver* poPort);
void unregisterMidiInputPort(CWin32MIDIRXDriver* poPort);

// For MIM_DATA: one whole message (the first byte decides its length; the hub passes three
// bytes) into the registered input port. Real-time bytes F8-FC are also kept in the sync
// ring with the engine's host time. Safe from several threads at once.
void midiInDataCallback(unsigned uMessage, const BYTE* pkbyMessage);
// For MIM_DATA: status, data 1 and data 2 to the song recorder.
void seqMidiInDataCallback(unsigned uMessage, const BYTE* pkbyMessage);
