#pragma once
// What the sequence handler needs of the module's real-time router until the router
// itself exists: flushing its outputs and reaching its output tracks. The router replaces
// this declaration with its own class of the same name.
#include "Varix/Kernel/Utils/VarixTypes.h"

class CTrackBase;

class CRTRouter {
 public:
  virtual ~CRTRouter() = default;
  // Sends every output's pending events on.
  virtual void Flush() = 0;
  virtual int32_t GetOutputTrackCount() const = 0;
  virtual CTrackBase* GetOutputTrack(int32_t nIndex) = 0;
};
