/*
 * Queues incoming MIDI for one consumer. midiInDataCallback takes the producers' lock, finds the
 * registered port and puts each message whole into the data ring, or drops it; bytes F8 to FC also
 * go into the sync ring with their time. The consumer empties the rings through Read, GetByte and
 * GetSync without that lock. Open and Close run the layer's sequence for the device and its
 * buffers and touch neither the rings nor the registration.
 */
#include "Drivers/MIDIDriver/Win32MIDIRXDriver.h"

#include "Drivers/MIDIDriver/MIDIConfig.h"
#include "Drivers/MIDIDriver/MidiPortError.h"
#include "Utility/ByteSpinLock.h"
#include "Varix/Interfaces/TMI/KernelHostPort.h"
#include "app/Services.h"

namespace {

// Holds the rings to one producer at a time, and makes unregistering wait until a callback has
// finished with the port.
CByteSpinLock g_byProducersLock;  // the producers' lock
CWin32MIDIRXDriver* g_poInputPort = nullptr;  // under the producers' lock

// The length of a message by its first byte; 0 for what the port does not take.
int MessageLength(BYTE byStatus) {
  if (byStatus < 0x80) return 0;
  // The mask picks out C0 to DF, which carry one data byte: 0xC5 & 0xE0 is 0xC0, giving 2, while
  // 0x90 & 0xE0 is 0x80, giving 3.
  if (byStatus < 0xF0) return (byStatus & 0xE0) == 0xC0 ? 2 : 3;
  switch (byStatus) {
    case 0xF1:
    case 0xF3:
      return 2;
    case 0xF2:
      return 3;
    case 0xF6:
    case 0xF7:
      return 1;
    default:
      return 0;  // F0, F4, F5
  }
}

}  // namespace

CWin32MIDIRXDriver::CWin32MIDIRXDriver(const char* pszName) : IMIDIRXDriver(pszName) {
  const CMIDIConfig& rkoConfig = CMIDIConfig::GetInstance();
  m_nBufferCount = rkoConfig.GetRXBufferCount(knDefaultBufferCount);
  if (m_nBufferCount > knMaxBufferCount) m_nBufferCount = knMaxBufferCount;
  if (m_nBufferCount < 0) m_nBufferCount = 0;
  m_nBufferSize = rkoConfig.GetRXBufferSize(knDefaultBufferSize);
  m_nDevice = rkoConfig.GetMidiInDevice();
}

CWin32MIDIRXDriver::~CWin32MIDIRXDriver() {
  // Comes before any teardown: once this returns, no callback can still be writing into the port.
  unregisterMidiInputPort(this);
  Close(nullptr);
}

void CWin32MIDIRXDriver::PrintError(MMRESULT nError) const { printMidiPortError("MidiIn", midiInGetErrorText, nError); }

BOOL CWin32MIDIRXDriver::Open(const void*) {
  if (m_byOpened || m_nDevice == -1) return FALSE;
  MMRESULT nResult = midiInOpen(&m_hIn, m_nDevice, nullptr, 0);
  if (nResult == MMSYSERR_NOERROR) {
    nResult = m_oHeaders.Prepare(
        m_nBufferCount, m_nBufferSize,
        [this](MIDIHDR* ptHeader) { return midiInPrepareHeader(m_hIn, ptHeader, sizeof(MIDIHDR)); },
        [this](MIDIHDR* ptHeader) { return midiInAddBuffer(m_hIn, ptHeader, sizeof(MIDIHDR)); });
    if (nResult == MMSYSERR_NOERROR) nResult = midiInStart(m_hIn);
  }
  if (nResult != MMSYSERR_NOERROR) {
    PrintError(nResult);
    // Also reached when midiInOpen itself failed; no header has been made then, and Free does
    // nothing.
    FreeBuffers();
    midiInClose(m_hIn);
    return FALSE;
  }
  m_byStarted = 1;
  m_byOpened = 1;
  return TRUE;
}

void CWin32MIDIRXDriver::FreeBuffers() {
  m_oHeaders.Free([this](MIDIHDR* ptHeader) {
    const MMRESULT nResult = midiInUnprepareHeader(m_hIn, ptHeader, sizeof(MIDIHDR));
    if (nResult != MMSYSERR_NOERROR) PrintError(nResult);
  });
}

BOOL CWin32MIDIRXDriver::Close(const void*) {
  if (!m_byOpened) return FALSE;
  MMRESULT nResult = midiInStop(m_hIn);
  if (nResult != MMSYSERR_NOERROR) PrintError(nResult);
  m_byStarted = 0;
  // Unpreparing needs m_hIn, so it goes before the close; errors are printed but do not stop the
  // teardown.
  FreeBuffers();
  nResult = midiInClose(m_hIn);
  if (nResult != MMSYSERR_NOERROR) PrintError(nResult);
  m_hIn = 0;
  m_byOpened = 0;
  return TRUE;
}

int CWin32MIDIRXDriver::Read(BYTE* pbyBuffer, int nCount) {
  // A negative count must not reach the cast, where it would become a huge DWORD.
  return nCount <= 0 ? 0 : int(m_oData.GetSome(pbyBuffer, DWORD(nCount)));
}

int CWin32MIDIRXDriver::GetByte() { return m_oData.GetCount() > 0 ? int(m_oData.Get()) : -1; }

int CWin32MIDIRXDriver::GetCount() { return int(m_oData.GetCount()); }

BOOL CWin32MIDIRXDriver::GetSync(BYTE& rbyByte, DWORD& rdwTime) {
  if (m_oSync.GetCount() == 0) return FALSE;
  const SSyncData tEntry = m_oSync.Get();
  rbyByte = tEntry.m_byByte;
  rdwTime = DWORD(tEntry.m_nTime);
  return TRUE;
}

void CWin32MIDIRXDriver::UngetSync() { m_oSync.Unget(); }

void CWin32MIDIRXDriver::FlushSync() { m_oSync.Flush(); }

bool CWin32MIDIRXDriver::PutMessage(const BYTE* pkbyBytes, int nLength) {
  if (nLength <= 0 || m_oData.GetAvailableSpace() < DWORD(nLength)) return false;
  m_oData.TryPutSome(pkbyBytes, DWORD(nLength));  // the one consumer only makes room
  return true;
}

bool CWin32MIDIRXDriver::PutSync(BYTE byByte, int32_t nTime) {
  // Both rings are checked before either is written, so the byte lands in both or in neither.
  if (m_oSync.GetAvailableSpace() == 0 || m_oData.GetAvailableSpace() == 0) return false;
  m_oSync.TryPut(SSyncData{byByte, nTime});
  m_oData.TryPut(byByte);
  return true;
}

void registerMidiInputPort(CWin32MIDIRXDriver* poPort) {
  CByteSpinGuard oLock(g_byProducersLock);
  g_poInputPort = poPort;
}

void unregisterMidiInputPort(CWin32MIDIRXDriver* poPort) {
  CByteSpinGuard oLock(g_byProducersLock);
  if (g_poInputPort == poPort) g_poInputPort = nullptr;
}

void midiInDataCallback(unsigned uMessage, const BYTE* pkbyMessage) {
  if (uMessage != MIM_DATA || !pkbyMessage) return;
  const BYTE byStatus = pkbyMessage[0];
  CByteSpinGuard oLock(g_byProducersLock);
  if (!g_poInputPort) return;
  if (byStatus >= 0xF8 && byStatus <= 0xFC) {
    g_poInputPort->PutSync(byStatus, int32_t(CKernelHostPort::Instance().GetTime()));
    return;
  }
  // 90 3C 40 goes in as 3 bytes and C0 05 00 as 2; a length of 0, as for a stray data byte, makes
  // PutMessage refuse it.
  const int nLength = byStatus >= 0xFD ? 1 : MessageLength(byStatus);
  g_poInputPort->PutMessage(pkbyMessage, nLength);
}

void seqMidiInDataCallback(unsigned uMessage, const BYTE* pkbyMessage) {
  if (uMessage != MIM_DATA || !pkbyMessage) return;
  // Three bytes are read whatever the status, so even a two-byte message must come in a three-byte
  // buffer.
  app::services().sequencer->songSequencerMidiIn(pkbyMessage[0], pkbyMessage[1], pkbyMessage[2]);
}
