#pragma once
// A layer error as a port prints it: "MidiIn: Error 011: text", or "MidiIn: unknown error!"
// when the layer has no text for it.
#include "Drivers/MIDIDriver/MidiCallLayer.h"

typedef MMRESULT (*MidiErrorTextCall)(MMRESULT nError, char* pszText, unsigned uSize);

// pszPort is "MidiIn" or "MidiOut", pfnText the layer's error-text call of that direction.
void printMidiPortError(const char* pszPort, MidiErrorTextCall pfnText, MMRESULT nError);
