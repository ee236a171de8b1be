#include "app/RequiredEntries.h"

#include "apiCommands/ScriptApi.h"
#include "apiCommands/ScriptHost.h"
#include "app/Services.h"
#include "app/arranger/ChordVariationCommands.h"
#include "app/hub/HubPeers.h"
#include "app/sequencer/SequencerPeers.h"
#include "app/state/PerformanceSeams.h"
#include "app/style/StyleSeams.h"
#include "app/synth/SynthPeers.h"
#include "app/tempo/GlobalTempo.h"
#include "audio/AudioPeers.h"
#include "services/ServicePeers.h"
#include "services/UiCalls.h"
#include "ui/FrontSeams.h"
#include "ui/MediaPage.h"
#include "ui/PageManager.h"
#include "ui/SongTransport.h"
#include "ui/StyleTransport.h"
#include "ui/SystemPageSeams.h"
#include "ui/UiServices.h"
#include "ui/core/DisplayCalls.h"

namespace app {

// One line a table, in start-up order.
int reportUninstalledEntries() {
  int nMissing = 0;
  nMissing += reportUninstalledServices();
  nMissing += audio::reportUninstalledAudioPeers();
  nMissing += reportUninstalledSynthPeers();
  nMissing += reportUninstalledTapClock();
  nMissing += reportUninstalledArrangerCommandWriter();
  nMissing += reportUninstalledPerformanceSeams();
  nMissing += reportUninstalledStyleSeams();
  nMissing += hub::reportUninstalledHubPeers();
  nMissing += sequencer::reportUninstalledSequencerPeers();
  nMissing += ui_core::reportMissingDisplayCalls();
  nMissing += m52600::ui::reportMissingUiServices();
  nMissing += m52600::ui::reportMissingPageFactory();
  nMissing += m52600::ui::reportMissingSystemPageSeams();
  nMissing += m52600::ui::reportMissingFrontSeams();
  nMissing += m52600::ui::reportMissingSongTransportPeers();
  nMissing += m52600::ui::reportMissingMediaActions();
  nMissing += m52600::ui::reportMissingStyleTransportPeers();
  nMissing += apiCommands::reportMissingScriptApi();
  nMissing += apiCommands::reportMissingScriptHostHooks();
  nMissing += services::reportMissingUiCalls();
  nMissing += services::reportMissingServicePeers();
  return nMissing;
}

}  // namespace app
