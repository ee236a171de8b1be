/*
 * Answers the multimedia-style MIDI calls in memory. Opening an output goes to the midiDevices
 * service, and messages sent go on to the hub, with the source chosen by the port number passed as
 * the handle. The buffer-header and timer-period calls do nothing but report success, so a driver
 * can run its whole open, prepare and close sequence against them.
 */
#include "Drivers/MIDIDriver/MidiCallLayer.h"

#include <cstdio>
#include <cstdlib>

#include "app/Services.h"

// Zeroed memory, so the header fields that MakeHeader does not set start at 0; a size of 0 still
// asks for one byte. The handle is the pointer itself, which is why GlobalLock and GlobalUnlock
// hand it back unchanged.
void* GlobalAlloc(unsigned, size_t uSize) { return std::calloc(1, uSize ? uSize : 1); }
void GlobalFree(void* pvHandle) { std::free(pvHandle); }
void* GlobalLock(void* pvHandle) { return pvHandle; }
void* GlobalUnlock(void* pvHandle) { return pvHandle; }

MMRESULT midiInOpen(HMIDIIN* phIn, int, MidiLayerCallback, uintptr_t) {
  if (phIn) *phIn = 0;
  return MMSYSERR_NOERROR;
}
MMRESULT midiInClose(HMIDIIN) { return MMSYSERR_NOERROR; }
MMRESULT midiInStart(HMIDIIN) { return MMSYSERR_NOERROR; }
MMRESULT midiInStop(HMIDIIN) { return MMSYSERR_NOERROR; }
MMRESULT midiInReset(HMIDIIN hIn) { return MMRESULT(hIn); }
MMRESULT midiInPrepareHeader(HMIDIIN, MIDIHDR*, unsigned) { return MMSYSERR_NOERROR; }
MMRESULT midiInUnprepareHeader(HMIDIIN, MIDIHDR*, unsigned) { return MMSYSERR_NOERROR; }
MMRESULT midiInAddBuffer(HMIDIIN, MIDIHDR*, unsigned) { return MMSYSERR_NOERROR; }

namespace {
// Success with an empty string, so printMidiPortError prints the error number with no text after
// it; a null or zero-sized buffer is left alone.
MMRESULT EmptyText(char* pszText, unsigned uSize) {
  if (pszText && uSize > 0) pszText[0] = '\0';
  return MMSYSERR_NOERROR;
}
MMRESULT DevCaps(int nDevice, MIDICAPS* ptCaps, unsigned uSize) {
  if (!ptCaps || uSize < sizeof(MIDICAPS)) return 11;  // invalid parameter
  ptCaps->wMid = 0;
  ptCaps->wPid = 0;
  ptCaps->vDriverVersion = 0;
  // The name is just the device number, so device 2 is saved in the configuration file under the
  // name "2".
  std::snprintf(ptCaps->szPname, sizeof ptCaps->szPname, "%d", nDevice);
  return MMSYSERR_NOERROR;
}
}  // namespace

MMRESULT midiInGetErrorText(MMRESULT, char* pszText, unsigned uSize) { return EmptyText(pszText, uSize); }
MMRESULT midiOutGetErrorText(MMRESULT, char* pszText, unsigned uSize) { return EmptyText(pszText, uSize); }
MMRESULT midiInGetDevCaps(int nDevice, MIDICAPS* ptCaps, unsigned uSize) { return DevCaps(nDevice, ptCaps, uSize); }
MMRESULT midiOutGetDevCaps(int nDevice, MIDICAPS* ptCaps, unsigned uSize) { return DevCaps(nDevice, ptCaps, uSize); }

MMRESULT midiOutOpen(HMIDIOUT* phOut, int nDevice, MidiLayerCallback, uintptr_t) {
  app::services().midiDevices->openMidiOutput(nDevice);
  if (phOut) *phOut = 0;
  return MMSYSERR_NOERROR;
}
MMRESULT midiOutClose(HMIDIOUT) { return MMSYSERR_NOERROR; }
MMRESULT midiOutReset(HMIDIOUT) { return MMSYSERR_NOERROR; }
MMRESULT midiOutPrepareHeader(HMIDIOUT, MIDIHDR*, unsigned) { return MMSYSERR_NOERROR; }
// Never returns MIDIERR_STILLPLAYING, so the output driver's retry loops end after one call.
MMRESULT midiOutUnprepareHeader(HMIDIOUT, MIDIHDR*, unsigned) { return MMSYSERR_NOERROR; }

MMRESULT midiOutShortMsg(HMIDIOUT hOut, uint32_t dwMessage, int nCount) {
  if (nCount <= 0) return MMSYSERR_NOERROR;
  const int nLength = nCount >= 3 ? 3 : nCount;
  // Low byte first: 0x7F3C90 with a count of 3 goes out as 90 3C 7F, and 0x05C0 with a count of 2
  // as C0 05.
  const uint8_t abyMessage[3] = {uint8_t(dwMessage), uint8_t(dwMessage >> 8), uint8_t(dwMessage >> 16)};
  app::services().hub->routeGeneratedMidi(hOut == kSequencerLayerPort ? app::Source_Sequencer : app::Source_Arranger,
                                          abyMessage, nLength);
  return MMSYSERR_NOERROR;
}

MMRESULT midiOutLongMsg(HMIDIOUT hOut, const uint8_t* pkbyBytes, int nCount) {
  if (hOut == kSequencerLayerPort && pkbyBytes && nCount > 0)
    app::services().hub->routeGeneratedMidi(app::Source_Sequencer, pkbyBytes, nCount);
  return MMSYSERR_NOERROR;
}

MMRESULT timeBeginPeriod(unsigned) { return MMSYSERR_NOERROR; }
MMRESULT timeEndPeriod(unsigned) { return MMSYSERR_NOERROR; }
void resetMidiClock() { app::services().clockDetector->resetMidiClockDetector(); }
int64_t queryPerformanceFrequency() { return 1; }
const char* midiLayerModuleName() { return "mziz"; }
