/*
 * Prints one line for a layer error, using the text only when the call that fetches it succeeds,
 * since szText may be unset otherwise.
 */
#include "Drivers/MIDIDriver/MidiPortError.h"

#include <cstdio>

void printMidiPortError(const char* pszPort, MidiErrorTextCall pfnText, MMRESULT nError) {
  char szText[128];
  if (pfnText(nError, szText, sizeof szText) == MMSYSERR_NOERROR)
    std::printf("%s: Error %03d: %s\n", pszPort, int(nError), szText);
  else
    std::printf("%s: unknown error!\n", pszPort);
}
