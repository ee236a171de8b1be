/*
 * Finds the first limiter with the given key and has it deliver until DeliverNext reports nothing
 * more. Empty slots are skipped.
 */
#include "Varix/Kernel/ModBase/LimiterMan.h"

#include "Varix/Kernel/ModBase/LimiterBase.h"

const TInterfaceId ILimiterNotify::sm_tIfcId = AllocInterfaceId();

void CLimiterMan::Notify(DWORD dwKey) {
  for (CLimiterBase* po : m_vLimiters) {
    if (po && po->GetKey() == dwKey) {
      while (po->DeliverNext()) {
      }
      return;
    }
  }
}
