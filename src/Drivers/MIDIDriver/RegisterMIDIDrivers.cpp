#include "Drivers/MIDIDriver/Win32MIDIRXDriver.h"
#include "Drivers/MIDIDriver/Win32MIDITXDriver.h"
#include "Varix/Interfaces/TMI/HostMidiDrivers.h"
#include "Varix/Kernel/ModBase/SystemApi.h"

void RegisterMIDIDrivers(CSystemApi& roSystemApi) {
  roSystemApi.RegisterDriver(new CWin32MIDIRXDriver(CWin32MIDIRXDriver::NAME));
  roSystemApi.RegisterDriver(new CWin32MIDITXDriver(CWin32MIDITXDriver::NAME));
}
