#include "app/sequencer/SequencerPeers.h"

#include "Utility/EntryTable.h"

namespace app {
namespace sequencer {
namespace {

struct Installed {
  SequencerPeers* peers;
};
Installed g_tInstalled{nullptr};
const SEntryName kInstalledNames[] = {ENTRY_NAME(Installed, peers)};

}  // namespace

SequencerPeers& sequencerPeers() { return *g_tInstalled.peers; }
void installSequencerPeers(SequencerPeers* poPeers) { g_tInstalled.peers = poPeers; }
int reportUninstalledSequencerPeers() { return reportMissingEntries("SongSequencer", g_tInstalled, kInstalledNames); }

}  // namespace sequencer
}  // namespace app
