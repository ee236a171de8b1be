#pragma once
// The MIDI call layer the ports are written against, in the manner of a multimedia MIDI
// interface: devices opened by number, short and long messages, buffer headers, a data
// callback. In this system it lives in memory: an output port's messages go to the MIDI
// hub's generated-MIDI router, and an input port is a pair of rings the hub fills.
#include <cstddef>
#include <cstdint>

typedef uint32_t MMRESULT;
typedef uintptr_t HMIDIIN;
typedef uintptr_t HMIDIOUT;

constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MIDIERR_STILLPLAYING = 65;
constexpr unsigned MIM_DATA = 963;
constexpr unsigned MOM_DONE = 3;
// The layer port of the output built with the sequencer flag.
constexpr HMIDIOUT kSequencerLayerPort = 3;

// A buffer header (64 bytes on the board; its pointers are full pointers on the host).
struct MIDIHDR {
  char* lpData;
  uint32_t dwBufferLength;
  uint32_t dwBytesRecorded;
  uintptr_t dwUser;
  uint32_t dwFlags;
  MIDIHDR* lpNext;
  uintptr_t reserved;
  uint32_t dwOffset;
  uintptr_t dwReserved[8];
};

// Device capabilities: two ids, a driver version, the device's name.
struct MIDICAPS {
  uint16_t wMid;
  uint16_t wPid;
  uint32_t vDriverVersion;
  char szPname[32];
};

typedef void (*MidiLayerCallback)(uintptr_t hHandle, unsigned uMessage, uintptr_t dwInstance, uintptr_t dwParam1,
                                  uintptr_t dwParam2);

void* GlobalAlloc(unsigned uFlags, size_t uSize);
void GlobalFree(void* pvHandle);
void* GlobalLock(void* pvHandle);
void* GlobalUnlock(void* pvHandle);

MMRESULT midiInOpen(HMIDIIN* phIn, int nDevice, MidiLayerCallback pfnCallback, uintptr_t dwInstance);
MMRESULT midiInClose(HMIDIIN hIn);
MMRESULT midiInStart(HMIDIIN hIn);
MMRESULT midiInStop(HMIDIIN hIn);
MMRESULT midiInReset(HMIDIIN hIn);
MMRESULT midiInPrepareHeader(HMIDIIN hIn, MIDIHDR* ptHeader, unsigned uSize);
MMRESULT midiInUnprepareHeader(HMIDIIN hIn, MIDIHDR* ptHeader, unsigned uSize);
MMRESULT midiInAddBuffer(HMIDIIN hIn, MIDIHDR* ptHeader, unsigned uSize);
MMRESULT midiInGetErrorText(MMRESULT nError, char* pszText, unsigned uSize);
MMRESULT midiInGetDevCaps(int nDevice, MIDICAPS* ptCaps, unsigned uSize);

// Opens the raw MIDI output of the device number (the handle stays 0).
MMRESULT midiOutOpen(HMIDIOUT* phOut, int nDevice, MidiLayerCallback pfnCallback, uintptr_t dwInstance);
MMRESULT midiOutClose(HMIDIOUT hOut);
MMRESULT midiOutReset(HMIDIOUT hOut);
MMRESULT midiOutPrepareHeader(HMIDIOUT hOut, MIDIHDR* ptHeader, unsigned uSize);
MMRESULT midiOutUnprepareHeader(HMIDIOUT hOut, MIDIHDR* ptHeader, unsigned uSize);
MMRESULT midiOutGetErrorText(MMRESULT nError, char* pszText, unsigned uSize);
MMRESULT midiOutGetDevCaps(int nDevice, MIDICAPS* ptCaps, unsigned uSize);
// One message of nCount bytes (1, 2, or 3 for any count of 3 or more), low byte first, to the
// hub: as the sequencer's on port 3, else as the arranger's.
MMRESULT midiOutShortMsg(HMIDIOUT hOut, uint32_t dwMessage, int nCount);
// A system-exclusive message (or its continuation): port 3 reaches the hub as the
// sequencer's; other ports drop it.
MMRESULT midiOutLongMsg(HMIDIOUT hOut, const uint8_t* pkbyBytes, int nCount);

MMRESULT timeBeginPeriod(unsigned uMs);
MMRESULT timeEndPeriod(unsigned uMs);
// Resets the MIDI clock detector.
void resetMidiClock();
int64_t queryPerformanceFrequency();
// The program's module name as the layer reports it (four letters).
const char* midiLayerModuleName();
