#pragma once
// The memory stream the engine instantiates: over a caller's block that never grows or
// refills, so writing past its room sets kdwErrorNoRoom and reading past its data
// kdwErrorShortData.
#include "Varix/Kernel/MemStreams/MStream.h"

class CBufStream : public CMStream {
 public:
  explicit CBufStream(DWORD dwGrowthStep = 0) : CMStream(dwGrowthStep) {}

 protected:
  BYTE* Reallocate(BYTE*, DWORD) override { return nullptr; }
  BOOL Refill(DWORD) override { return FALSE; }
};
