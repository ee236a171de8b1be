#pragma once
// Where the translator's decoded commands go: the arranger's command task, chord
// recognition's configuration and the sequencer.
#include "Varix/Kernel/Utils/VarixTypes.h"

class IGM2CommandSink {
 public:
  virtual ~IGM2CommandSink() = default;
  virtual void SendArrValue(BYTE byKind, DWORD dwValue) = 0;
  virtual void SendArrData(BYTE byKind, const BYTE (&rkabyData)[4]) = 0;
  virtual void SendChordRecConfig(BYTE byItem, const BYTE (&rkabyData)[2]) = 0;
  virtual void SetTempo(DWORD dwMicrosPerQuarter) = 0;
  // bConfigured: to or from the driver named in the module parameters, else none.
  virtual void SetSyncOutput(bool bConfigured) = 0;
  virtual void SetSyncInput(bool bConfigured) = 0;
};
