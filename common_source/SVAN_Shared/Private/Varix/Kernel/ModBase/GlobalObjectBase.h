#pragma once
// Base of the kernel's global objects: static singletons that register themselves at
// construction and hear of the kernel's creation and destruction. The registry is created
// on the first registration and deleted by the kernel's destruction.
#include "Varix/Kernel/Utils/PtrArray.h"

class CGlobalObjectBase {
 public:
  CGlobalObjectBase();
  virtual ~CGlobalObjectBase();
  CGlobalObjectBase(const CGlobalObjectBase&) = delete;
  CGlobalObjectBase& operator=(const CGlobalObjectBase&) = delete;

  virtual int OnKernelCreate(int) { return 0; }
  virtual int OnKernelCreated(int) { return 0; }
  virtual int OnKernelDestroy(int) { return 0; }
  virtual int OnKernelDestroyed(int) { return 0; }

  // The registry in registration order; null once the kernel has been destroyed.
  static TPtrArray<CGlobalObjectBase>* GetRegistry() { return sm_poRegistry; }
  // Calls fnNotify on every registered object in order, re-reading the registry each time.
  template <class F>
  static void NotifyAll(F fnNotify) {
    for (int32_t i = 0; sm_poRegistry && i < sm_poRegistry->GetCount(); ++i)
      fnNotify(*sm_poRegistry->GetAt(i));
  }
  // Unregisters every object (each hears OnKernelDestroyed first), then deletes the registry.
  static void UnregisterAll();
  // Registers every living global object again, in construction order, so that a later
  // kernel hears of its creation as the first one did. Precondition: the registry is empty.
  static void RegisterAllAgain();

 private:
  static void Register(CGlobalObjectBase* po);

  static TPtrArray<CGlobalObjectBase>* sm_poRegistry;
  // Every living global object in construction order, linked through m_poNextLiving; the
  // registry is emptied at kernel destruction, this list only by the objects' destructors.
  static CGlobalObjectBase* sm_poFirstLiving;
  CGlobalObjectBase* m_poNextLiving = nullptr;
};
