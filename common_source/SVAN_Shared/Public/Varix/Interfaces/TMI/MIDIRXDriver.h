#pragma once
// A MIDI receive driver: channel and system bytes through the port operations, real-time
// bytes with their time stamps through the sync part (which the timer engine is given).
#include "Varix/Interfaces/TMI/CommRXDriver.h"
#include "Varix/Kernel/Modules/SeqTimer/SyncPorts.h"

class IMIDIRXDriver : public ICommRXDriver, public ISyncRX {
 public:
  explicit IMIDIRXDriver(const char* pszName) : ICommRXDriver(pszName) {}
  ISyncRX* GetSyncRX() { return this; }
};
