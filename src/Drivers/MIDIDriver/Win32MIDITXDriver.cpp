/*
 * Cuts outgoing bytes into layer calls. Send treats a chunk either as system exclusive, passed on
 * whole as a long message, or as short messages, which SendShortMessages splits by status byte;
 * m_bySysExPending carries an unfinished system-exclusive message from one call to the next. Open
 * and Close prepare and free a set of buffer headers, but sending passes the bytes straight to the
 * layer and does not use them.
 */
#include "Drivers/MIDIDriver/Win32MIDITXDriver.h"

#include "Drivers/MIDIDriver/MIDIConfig.h"
#include "Drivers/MIDIDriver/MidiPortError.h"
#include "Varix/Kernel/Utils/VarixAssert.h"

namespace {

constexpr BYTE kbyMetaTempo = 0x51;

// The length of the message a status byte starts (F0 is handled as system exclusive).
int MessageLength(BYTE byStatus) {
  // The caller has already skipped data bytes, so this covers 80 to EF: C0 to DF take 2 bytes, the
  // rest 3.
  if (byStatus < 0xF0) return (byStatus & 0xE0) == 0xC0 ? 2 : 3;
  switch (byStatus) {
    case 0xF1:
    case 0xF3:
      return 2;
    case 0xF2:
      return 3;
    default:
      return 1;
  }
}

// First byte lowest, the order midiOutShortMsg unpacks: 90 3C 7F becomes 0x7F3C90.
uint32_t Pack(const BYTE* pkby, int nLength) {
  uint32_t dw = 0;
  for (int i = 0; i < nLength; ++i) dw |= uint32_t(pkby[i]) << (8 * i);
  return dw;
}

}  // namespace

CWin32MIDITXDriver::CWin32MIDITXDriver(const char* pszName, BYTE bySequencer)
    : IMIDITXDriver(pszName), m_bySequencer(bySequencer ? 1 : 0) {
  const CMIDIConfig& rkoConfig = CMIDIConfig::GetInstance();
  m_nBufferCount = rkoConfig.GetTXBufferCount(knDefaultBufferCount);
  if (m_nBufferCount > knMaxBufferCount) m_nBufferCount = knMaxBufferCount;
  if (m_nBufferCount < 0) m_nBufferCount = 0;
  m_nBufferSize = rkoConfig.GetTXBufferSize(knDefaultBufferSize);
  m_nDevice = rkoConfig.GetMidiOutDevice();
}

CWin32MIDITXDriver::~CWin32MIDITXDriver() { Close(nullptr); }

void CWin32MIDITXDriver::PrintError(MMRESULT nError) const { printMidiPortError("MidiOut", midiOutGetErrorText, nError); }

BOOL CWin32MIDITXDriver::Open(const void*) {
  if (m_byOpened || m_nDevice == -1) return FALSE;
  MMRESULT nResult = midiOutOpen(&m_hOut, m_nDevice, &CWin32MIDITXDriver::Callback, uintptr_t(this));
  if (nResult == MMSYSERR_NOERROR) nResult = midiOutReset(m_hOut);
  if (nResult == MMSYSERR_NOERROR) {
    nResult = m_oHeaders.Prepare(
        m_nBufferCount, m_nBufferSize,
        [this](MIDIHDR* ptHeader) { return midiOutPrepareHeader(m_hOut, ptHeader, sizeof(MIDIHDR)); },
        [](MIDIHDR*) { return MMSYSERR_NOERROR; });  // an output queues none on opening
  }
  if (nResult != MMSYSERR_NOERROR) {
    PrintError(nResult);
    FreeBuffers();
    midiOutClose(m_hOut);
    m_hOut = 0;
    return FALSE;
  }
  m_byOpened = 1;
  return TRUE;
}

void CWin32MIDITXDriver::FreeBuffers() {
  m_oHeaders.Free([this](MIDIHDR* ptHeader) {
    MMRESULT nResult;
    int nTries = 0;
    // Up to 1002 tries while the buffer is still playing; then the last error is printed and the
    // teardown goes on, so a stuck buffer cannot hang it.
    do {
      nResult = midiOutUnprepareHeader(m_hOut, ptHeader, sizeof(MIDIHDR));
    } while (nResult == MIDIERR_STILLPLAYING && ++nTries < 1002);
    if (nResult != MMSYSERR_NOERROR) PrintError(nResult);
  });
}

BOOL CWin32MIDITXDriver::Close(const void*) {
  if (!m_byOpened) return FALSE;
  midiOutReset(m_hOut);
  FreeBuffers();
  const MMRESULT nResult = midiOutClose(m_hOut);
  if (nResult != MMSYSERR_NOERROR) PrintError(nResult);
  m_hOut = 0;
  m_byOpened = 0;
  return TRUE;
}

int CWin32MIDITXDriver::Send(const BYTE* pkbyBytes, int nCount) {
  if (!pkbyBytes || nCount <= 0) return 0;
  const bool bEndsSysEx = pkbyBytes[nCount - 1] == 0xF7;
  if (m_bySysExPending) {
    // Tested before the status check below, because a lone F7 is itself above 0x80 and would
    // otherwise go out as a short message. After F0 43 10, the chunk 20 F7 ends the message.
    if (bEndsSysEx) {
      m_bySysExPending = 0;
      midiOutLongMsg(LayerPort(), pkbyBytes, nCount);
      return 0;
    }
    if (pkbyBytes[0] < 0x80) {  // the system-exclusive message goes on
      midiOutLongMsg(LayerPort(), pkbyBytes, nCount);
      return 0;
    }
    m_bySysExPending = 0;  // a status ends it: what follows is short messages
    return SendShortMessages(pkbyBytes, nCount);
  }
  if (pkbyBytes[0] == 0xF0) {
    if (!bEndsSysEx) m_bySysExPending = 1;
    midiOutLongMsg(LayerPort(), pkbyBytes, nCount);
    return 0;
  }
  return SendShortMessages(pkbyBytes, nCount);
}

int CWin32MIDITXDriver::SendShortMessages(const BYTE* pkbyBytes, int nCount) {
  int nResult = 0;
  int i = 0;
  while (i < nCount) {
    const BYTE byStatus = pkbyBytes[i];
    // A data byte needs its own status in front: of 90 3C 40 3E 40 the first three bytes go out
    // and 3E 40 is skipped.
    if (byStatus < 0x80 || byStatus == 0xF0) {  // stray data, or a system-exclusive start here
      ++i;
      continue;
    }
    // Handled apart because x may be 0x80 or more: in FF 51 C8 the code below would send FF alone
    // and take C8 for a new status.
    if (byStatus == 0xFF && i + 2 < nCount && pkbyBytes[i + 1] == kbyMetaTempo) {
      // The sequencer's tempo, FF 51 x (x a whole byte), goes as one message.
      if (midiOutShortMsg(LayerPort(), Pack(pkbyBytes + i, 3), 3) != MMSYSERR_NOERROR) nResult = -1;
      i += 3;
      continue;
    }
    const int nLength = MessageLength(byStatus);
    int nHave = 1;
    while (nHave < nLength && i + nHave < nCount && pkbyBytes[i + nHave] < 0x80) ++nHave;
    // In 90 3C 90 3E 40 the first 90 has only one data byte, so i moves on by 2 and 90 3E 40 is
    // sent.
    if (nHave < nLength) {  // cut short: dropped; a status that cut it starts the next one
      i += nHave;
      continue;
    }
    // A failure is remembered as -1, and the rest of the chunk is still sent.
    if (midiOutShortMsg(LayerPort(), Pack(pkbyBytes + i, nLength), nLength) != MMSYSERR_NOERROR) nResult = -1;
    i += nLength;
  }
  return nResult;
}

void CWin32MIDITXDriver::SendShort(DWORD dwMessage) {
  if (m_byOpened) midiOutShortMsg(LayerPort(), dwMessage & 0xFF, 1);
}

BOOL CWin32MIDITXDriver::SendSync(BYTE byByte) {
  if (!m_byOpened) return FALSE;
  midiOutShortMsg(LayerPort(), byByte, 1);
  ++m_dwSyncWritten;
  return TRUE;
}

int CWin32MIDITXDriver::Write(const BYTE* pkbyBytes, int nCount) {
  Send(pkbyBytes, nCount);
  // Reports the count handed in, not Send's result, so a failed message does not show here.
  return nCount > 0 ? nCount : 0;
}

void CWin32MIDITXDriver::Callback(uintptr_t, unsigned uMessage, uintptr_t, uintptr_t dwParam1, uintptr_t) {
  if (uMessage != MOM_DONE) return;
  MIDIHDR* ptHeader = reinterpret_cast<MIDIHDR*>(dwParam1);
  int iCount = 0;
  // Calls again until the header is released; handle 0 is the one midiOutOpen gives.
  while (midiOutUnprepareHeader(0, ptHeader, sizeof(MIDIHDR)) == MIDIERR_STILLPLAYING) {
    ++iCount;
    VARIX_ASSERT(iCount <= 1000);
  }
}
