#pragma once
// A rate limiter that queues records for its owner task and delivers them on notification.
#include "Varix/Kernel/Utils/VarixTypes.h"

class CLimiterBase {
 public:
  virtual ~CLimiterBase() = default;
  virtual DWORD GetKey() const = 0;
  // Delivers one queued record to the limiter's callback; false when the queue is empty.
  virtual bool DeliverNext() = 0;
};
