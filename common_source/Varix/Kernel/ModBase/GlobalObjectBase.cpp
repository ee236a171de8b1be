/*
 * Tracks global objects twice: in a chained list of the living ones and in a registry that
 * receives kernel events. UnregisterAll drains the registry when the kernel goes but leaves the
 * chain intact, and RegisterAllAgain refills the registry from it.
 */
#include "Varix/Kernel/ModBase/GlobalObjectBase.h"

#include "Varix/Kernel/Utils/VarixAssert.h"

// Constant-initialised: valid before any static constructor runs, so the registration order
// is exactly the order of static construction.
TPtrArray<CGlobalObjectBase>* CGlobalObjectBase::sm_poRegistry = nullptr;
CGlobalObjectBase* CGlobalObjectBase::sm_poFirstLiving = nullptr;

CGlobalObjectBase::CGlobalObjectBase() {
  // Walking to the tail keeps the chain in construction order, so registering again repeats the
  // original order.
  CGlobalObjectBase** ppo = &sm_poFirstLiving;
  while (*ppo) ppo = &(*ppo)->m_poNextLiving;
  *ppo = this;
  Register(this);
}

CGlobalObjectBase::~CGlobalObjectBase() {
  for (CGlobalObjectBase** ppo = &sm_poFirstLiving; *ppo; ppo = &(*ppo)->m_poNextLiving) {
    if (*ppo == this) {
      *ppo = m_poNextLiving;
      break;
    }
  }
  if (sm_poRegistry) sm_poRegistry->Remove(this);
}

void CGlobalObjectBase::Register(CGlobalObjectBase* po) {
  if (!sm_poRegistry) sm_poRegistry = new TPtrArray<CGlobalObjectBase>(1, 0, FALSE);
  sm_poRegistry->Add(po);
}

void CGlobalObjectBase::RegisterAllAgain() {
  // Refilling a registry that still has entries would list objects twice.
  VARIX_ASSERT(!sm_poRegistry || sm_poRegistry->GetCount() == 0);
  for (CGlobalObjectBase* po = sm_poFirstLiving; po; po = po->m_poNextLiving) Register(po);
}

void CGlobalObjectBase::UnregisterAll() {
  // Count and pointer are tested anew on each round, because OnKernelDestroyed may itself change
  // the registry.
  while (sm_poRegistry && sm_poRegistry->GetCount() > 0) {
    CGlobalObjectBase* po = sm_poRegistry->GetAt(0);
    po->OnKernelDestroyed(0);
    if (sm_poRegistry) sm_poRegistry->Remove(po);
  }
  delete sm_poRegistry;
  sm_poRegistry = nullptr;
}
