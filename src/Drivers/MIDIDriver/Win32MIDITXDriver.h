#pragma once
// An in-process MIDI output port: every message it is given reaches the MIDI hub's
// generated-MIDI router through the MIDI call layer, as the arranger's, or as the
// sequencer's for the port built with the sequencer flag ("MIDIFromSeq").
#include "Drivers/MIDIDriver/MidiCallLayer.h"
#include "Drivers/MIDIDriver/MidiHeaderSet.h"
#include "Varix/Interfaces/TMI/MIDITXDriver.h"

class CWin32MIDITXDriver : public IMIDITXDriver {
 public:
  static constexpr const char* NAME = "MIDITXDriver";
  static constexpr int knDefaultBufferCount = 64;
  static constexpr int knMaxBufferCount = 96;
  static constexpr int knDefaultBufferSize = 512;

  explicit CWin32MIDITXDriver(const char* pszName = NAME, BYTE bySequencer = 0);
  ~CWin32MIDITXDriver() override;

  // Fails while the device number is -1; Send works whether open or not.
  BOOL Open(const void* pvParam) override;
  BOOL Close(const void* pvParam) override;
  // Whole messages only: each by its own length (8n-Bn, En, F2: 3; Cn, Dn, F1, F3: 2; F6-FF:
  // 1, but FF 51 x, the sequencer's tempo, 3); stray data bytes are skipped and a message cut short (by the end or by a
  // status in a data place) is dropped. A system-exclusive message goes whole, or in parts across calls, as a long
  // message. 0, or -1 when the layer refused a short message.
  int Send(const BYTE* pkbyBytes, int nCount);
  // Only while open: the low byte of the word as a one-byte message.
  void SendShort(DWORD dwMessage);
  BOOL SendSync(BYTE byByte) override;
  void ResetSync() override { m_dwSyncRead = m_dwSyncWritten; }

  // The kernel's transmit interface: Write is Send; every byte fits.
  int Write(const BYTE* pkbyBytes, int nCount) override;
  void PutByte(BYTE byByte) override { Write(&byByte, 1); }
  int GetAvailableSpace() override { return 0x7FFFFFFF; }

  bool IsOpen() const { return m_byOpened != 0; }
  bool IsSysExPending() const { return m_bySysExPending != 0; }

  // Output-done callback of the layer (which never calls it here): unprepares the buffer.
  static void Callback(uintptr_t hHandle, unsigned uMessage, uintptr_t dwInstance, uintptr_t dwParam1,
                       uintptr_t dwParam2);

 private:
  HMIDIOUT LayerPort() const { return m_bySequencer ? kSequencerLayerPort : m_hOut; }
  int SendShortMessages(const BYTE* pkbyBytes, int nCount);
  void FreeBuffers();
  void PrintError(MMRESULT nError) const;

  int m_nBufferCount;
  int m_nBufferSize;
  int m_nDevice;
  CMidiHeaderSet m_oHeaders;
  HMIDIOUT m_hOut = 0;
  BYTE m_byOpened = 0;
  BYTE m_bySysExPending = 0;
  BYTE m_bySequencer;
  DWORD m_dwSyncWritten = 0;
  DWORD m_dwSyncRead = 0;
};
