/*
 * Keeps the one table of function pointers the synth API calls through; its entries start null, so
 * installSynthPeers must copy in a filled table before any of them is called.
 */
#include "app/synth/SynthPeers.h"

#include "Utility/EntryTable.h"

namespace app {
namespace {

SynthPeers g_tPeers{};

#define PEER(name) ENTRY_NAME(SynthPeers, name)
const SEntryName kSynthPeersNames[] = {PEER(numActiveVoices), PEER(copyPartCCsToKeyVoices), PEER(procTgTest),
                                       PEER(effects)};
#undef PEER

}  // namespace

const SynthPeers& synthPeers() { return g_tPeers; }
void installSynthPeers(const SynthPeers& rkPeers) { g_tPeers = rkPeers; }
int reportUninstalledSynthPeers() { return reportMissingEntries("SynthPeers", g_tPeers, kSynthPeersNames); }

}  // namespace app
