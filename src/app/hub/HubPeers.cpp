#include "app/hub/HubPeers.h"

#include "Utility/EntryTable.h"

namespace app {
namespace hub {
namespace {

struct Installed {
  HubPeers* peers;
};
Installed g_tInstalled{nullptr};
const SEntryName kInstalledNames[] = {ENTRY_NAME(Installed, peers)};

}  // namespace

HubPeers& hubPeers() { return *g_tInstalled.peers; }
void installHubPeers(HubPeers* poPeers) { g_tInstalled.peers = poPeers; }
int reportUninstalledHubPeers() { return reportMissingEntries("MidiHub", g_tInstalled, kInstalledNames); }

}  // namespace hub
}  // namespace app
