#include "Varix/Kernel/ModBase/GlobalObjectBase.h"

// Constant-initialised: valid before any static constructor runs, so the registration order
// is exactly the order of static construction.
TPtrArray<CGlobalObjectBase>* CGlobalObjectBase::sm_poRegistry = nullptr;

CGlobalObjectBase::CGlobalObjectBase() {
  if (!sm_poRegistry) sm_poRegistry = new TPtrArray<CGlobalObjectBase>(1, 0, FALSE);
  sm_poRegistry->Add(this);
}

CGlobalObjectBase::~CGlobalObjectBase() {
  if (sm_poRegistry) sm_poRegistry->Remove(this);
}

void CGlobalObjectBase::UnregisterAll() {
  while (sm_poRegistry && sm_poRegistry->GetCount() > 0) {
    CGlobalObjectBase* po = sm_poRegistry->GetAt(0);
    po->OnKernelDestroyed(0);
    if (sm_poRegistry) sm_poRegistry->Remove(po);
  }
  delete sm_poRegistry;
  sm_poRegistry = nullptr;
}
