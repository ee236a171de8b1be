#pragma once
// Lets another task present a chord to chord recognition as if it had been recognised.
#include "Varix/Kernel/ModBase/IfcUnknown.h"
#include "Varix/Kernel/Utils/VarixTypes.h"

class IChordExecutor : public CIfcUnknown {
 public:
  static const TInterfaceId sm_tIfcId;
  TInterfaceId GetInterfaceId() const override { return sm_tIfcId; }
  // cCallerTransposition: the transposition the chord was made in; velocity below 128.
  virtual void ExecuteChord(DWORD dwChord, BYTE byVelocity, int8_t cCallerTransposition) = 0;
};
