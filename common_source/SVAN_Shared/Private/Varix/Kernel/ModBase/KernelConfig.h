#pragma once
// The engine's configuration record: twelve entries, each null for "none".
#include "Varix/Kernel/ModBase/ConnectionDesc.h"
#include "Varix/Kernel/ModBase/RouterTrackLink.h"
#include "Varix/Kernel/ModBase/SeqTimerConfig.h"
#include "Varix/Kernel/Utils/VarixTypes.h"

// One configured user module: factory class name, instance name, factory parameter.
struct SUserModuleDesc {
  const char* m_pszFactory;
  const char* m_pszInstance;
  const void* m_pvParam;
};

struct SKernelConfig {
  enum EEntry {
    kUserModules = 0,
    kConnections = 2,
    kRouterTrackLinks = 4,
    kTripletEmpty = 8,
    kSeqTimer = 9,
    kRevision = 10,
    kOptions = 11,
    kEntryCount = 12
  };

  const void* m_apEntries[kEntryCount];

  // The record built into the system.
  static const SKernelConfig& BuiltIn();
  // The record the running kernel uses; null before ApplyToKernel.
  static const SKernelConfig* GetActive() { return sm_poActive; }

  // Takes this record over as the kernel's configuration and registers the delegates (none
  // for a bare kernel).
  void ApplyToKernel(bool bWithDelegates = true) const;

  const SUserModuleDesc* GetUserModules() const {
    return static_cast<const SUserModuleDesc*>(m_apEntries[kUserModules]);
  }
  const SConnectionDesc* GetConnections() const {
    return static_cast<const SConnectionDesc*>(m_apEntries[kConnections]);
  }
  const SRouterTrackLink* GetRouterTrackLinks() const {
    return static_cast<const SRouterTrackLink*>(m_apEntries[kRouterTrackLinks]);
  }
  const SSeqTimerConfig* GetSeqTimer() const { return static_cast<const SSeqTimerConfig*>(m_apEntries[kSeqTimer]); }
  const char* const* GetOptions() const { return static_cast<const char* const*>(m_apEntries[kOptions]); }

 private:
  static const SKernelConfig* sm_poActive;
  friend void KernelDestroy(class CKernel&);
};
