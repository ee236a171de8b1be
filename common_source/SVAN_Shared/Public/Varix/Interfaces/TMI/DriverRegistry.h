#pragma once
// Where the application registers its drivers during the engine's start: the registry takes
// ownership, and a driver of the same name is replaced.
#include "Varix/Interfaces/TMI/Driver.h"

class IDriverRegistry {
 public:
  virtual void RegisterDriver(IDriver* poDriver) = 0;

 protected:
  ~IDriverRegistry() = default;
};
