#pragma once
// The user delegates that act on the configuration record around the module phases.
#include "Varix/Kernel/ModBase/ConfigManager.h"

struct SKernelConfig;

class CLoadRevisionNumber final : public CConfigManager::IConfigDelegate {
 public:
  void DoBeforeCreate() override;
};

// Creates and starts the wheels, then the link mode and the tempo limits.
class CConfigureSeqTimer final : public CConfigManager::IConfigDelegate {
 public:
  void DoBeforeCreate() override;
};

// Creates the router output tracks, then connects and links the configured routers.
class CLinkRTRouterTracks final : public CConfigManager::IConfigDelegate {
 public:
  void DoBeforeStart() override;
};

// Connects the configured out-links (after the router links: registration order).
class CMakeConnections final : public CConfigManager::IConfigDelegate {
 public:
  void DoBeforeStart() override;
};
