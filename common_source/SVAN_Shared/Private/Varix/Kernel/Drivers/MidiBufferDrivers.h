#pragma once
// Registers the kernel's own MIDI drivers: "MIDIBufferRXDriver", then "MIDIBufferTXDriver".
void RegisterMidiBufferDrivers();
