/*
 * Hands one new receive and one new transmit driver to the system API, where the host port later
 * finds them by name.
 */
#include "Varix/Kernel/Drivers/MidiBufferDrivers.h"

#include "Varix/Kernel/Drivers/MIDIBufferRXDriver.h"
#include "Varix/Kernel/Drivers/MIDIBufferTXDriver.h"
#include "Varix/Kernel/ModBase/SysApiInstance.h"

void RegisterMidiBufferDrivers() {
  CSysApiInstance& roSys = CSysApiInstance::Instance();
  roSys.RegisterDriver(new CMIDIBufferRXDriver());
  roSys.RegisterDriver(new CMIDIBufferTXDriver());
}
