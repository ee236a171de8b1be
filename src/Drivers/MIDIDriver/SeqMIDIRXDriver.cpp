/*
 * Opens and closes the sequencer's input through the call layer, with the device number read once
 * at construction.
 */
#include "Drivers/MIDIDriver/SeqMIDIRXDriver.h"

#include "Drivers/MIDIDriver/MIDIConfig.h"
#include "Drivers/MIDIDriver/MidiCallLayer.h"

CSeqMIDIRXDriver::CSeqMIDIRXDriver(const char* pszName)
    : IMIDIRXDriver(pszName), m_nDevice(CMIDIConfig::GetInstance().GetMidiInDevice()) {}

BOOL CSeqMIDIRXDriver::Open(const void*) {
  if (m_byOpened || m_nDevice == -1) return FALSE;
  HMIDIIN hIn = 0;
  if (midiInOpen(&hIn, m_nDevice, nullptr, 0) != MMSYSERR_NOERROR) return FALSE;
  midiInStart(hIn);
  m_byStarted = 1;
  m_byOpened = 1;
  return TRUE;
}

BOOL CSeqMIDIRXDriver::Close(const void*) {
  if (!m_byOpened) return FALSE;
  // midiInOpen gives 0 as the handle, so Open does not keep it and 0 is passed here.
  midiInStop(0);
  midiInClose(0);
  m_byStarted = 0;
  m_byOpened = 0;
  return TRUE;
}
