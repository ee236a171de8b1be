/*
 * Creates the input and the output driver and hands both to the registry; neither constructor
 * opens its port.
 */
#include "Drivers/MIDIDriver/Win32MIDIRXDriver.h"
#include "Drivers/MIDIDriver/Win32MIDITXDriver.h"
#include "app/EngineCallbacks.h"

void RegisterMIDIDrivers(IDriverRegistry& roRegistry) {
  roRegistry.RegisterDriver(new CWin32MIDIRXDriver(CWin32MIDIRXDriver::NAME));
  roRegistry.RegisterDriver(new CWin32MIDITXDriver(CWin32MIDITXDriver::NAME));
}
