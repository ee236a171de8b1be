/*
 * Hands the registry a new RX driver and then a new TX driver, keeping no pointer to either.
 */
#include "app/EngineCallbacks.h"
#include "app/Win32MIDIRXDriver.h"
#include "app/Win32MIDITXDriver.h"

void RegisterMIDIDrivers(IDriverRegistry& roRegistry) {
  roRegistry.RegisterDriver(new CWin32MIDIRXDriver());
  roRegistry.RegisterDriver(new CWin32MIDITXDriver());
}
