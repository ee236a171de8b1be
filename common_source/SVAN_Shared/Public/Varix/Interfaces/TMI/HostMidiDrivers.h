#pragma once
// Implemented by the application: creates its MIDI port drivers ("MIDIRXDriver", then
// "MIDITXDriver") and registers them with the system API, which takes ownership. Called once
// by the host port's start, after the kernel's buffer drivers, before the module factories.
class CSystemApi;
void RegisterMIDIDrivers(CSystemApi& roSystemApi);
