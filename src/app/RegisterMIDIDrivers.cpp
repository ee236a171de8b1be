#include "Varix/Interfaces/TMI/HostMidiDrivers.h"
#include "Varix/Kernel/ModBase/SystemApi.h"
#include "app/Win32MIDIRXDriver.h"
#include "app/Win32MIDITXDriver.h"

void RegisterMIDIDrivers(CSystemApi& roSystemApi) {
  roSystemApi.RegisterDriver(new CWin32MIDIRXDriver());
  roSystemApi.RegisterDriver(new CWin32MIDITXDriver());
}
