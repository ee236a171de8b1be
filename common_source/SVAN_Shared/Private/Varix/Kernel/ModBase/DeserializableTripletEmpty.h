#pragma once
// The configuration's empty triplet: writes 0xFF 0xFF 0xFF into the buffer it is given.
#include "Varix/Kernel/Utils/VarixTypes.h"

class CDeserializableTripletEmpty {
 public:
  virtual ~CDeserializableTripletEmpty() = default;
  virtual void WriteTo(BYTE* pbyBuffer) const;
};
