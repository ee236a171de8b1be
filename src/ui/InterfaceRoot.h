#pragma once
// The user-interface root that owns the message queue.
#include "Varix/Interfaces/TMI/UiQueueEntry.h"

namespace ui_core {

class InterfaceRoot {
 public:
  virtual ~InterfaceRoot() = default;
  virtual bool isReady() const = 0;
  // Appends a copy; never blocks.
  virtual void enqueue(const QueueEntry& entry) = 0;
};

}  // namespace ui_core
