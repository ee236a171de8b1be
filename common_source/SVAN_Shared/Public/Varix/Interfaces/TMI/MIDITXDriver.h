#pragma once
// A MIDI transmit driver; its sync part sends real-time bytes for the timer engine.
#include "Varix/Interfaces/TMI/CommTXDriver.h"
#include "Varix/Kernel/Modules/SeqTimer/SyncPorts.h"

class IMIDITXDriver : public ICommTXDriver, public ISyncTX {
 public:
  explicit IMIDITXDriver(const char* pszName) : ICommTXDriver(pszName) {}
  ISyncTX* GetSyncTX() { return this; }
};
