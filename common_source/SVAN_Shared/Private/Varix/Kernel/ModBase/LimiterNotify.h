#pragma once
// Notification that a limiter has queued records for delivery.
#include "Varix/Kernel/ModBase/IfcUnknown.h"

class ILimiterNotify : public CIfcUnknown {
 public:
  static const TInterfaceId sm_tIfcId;
  TInterfaceId GetInterfaceId() const override { return sm_tIfcId; }
  virtual void Notify(DWORD dwKey) = 0;
};
