#include "app/RequiredEntries.h"

#include "apiCommands/ScriptCalls.h"
#include "app/ProgramAudio.h"
#include "app/Services.h"
#include "app/arranger/ChordVariationCommands.h"
#include "app/hub/HubPeers.h"
#include "app/sequencer/SequencerPeers.h"
#include "app/state/PerformanceSeams.h"
#include "app/style/StyleSeams.h"
#include "app/synth/SynthPeers.h"
#include "app/tempo/GlobalTempo.h"
#include "audio/AudioPeers.h"
#include "audio/player/AudioPlayer.h"
#include "services/DeviceSeams.h"
#include "services/Power.h"
#include "services/SettingsStore.h"
#include "services/UiCalls.h"
#include "services/UsbMedia.h"
#include "ui/FrontCalls.h"
#include "ui/SystemCalls.h"
#include "ui/core/DisplayCalls.h"

namespace app {

// One line a table, in start-up order.
int reportUninstalledEntries() {
  int nMissing = 0;
  nMissing += reportUninstalledServices();
  nMissing += audio::reportUninstalledAudioPeers();
  nMissing += audio::reportMissingAudioThreadOptions(programAudioThreadOptions());
  nMissing += audio::reportUninstalledAudioPlayerPeers();
  nMissing += reportUninstalledSynthPeers();
  nMissing += reportUninstalledTapClock();
  nMissing += reportUninstalledArrangerCommandWriter();
  nMissing += reportUninstalledPerformanceSeams();
  nMissing += reportUninstalledStyleSeams();
  nMissing += hub::reportUninstalledHubPeers();
  nMissing += sequencer::reportUninstalledSequencerPeers();
  nMissing += ui_core::reportMissingDisplayCalls();
  nMissing += m52600::ui::reportMissingFrontCalls();
  nMissing += m52600::ui::reportMissingSystemCalls();
  nMissing += apiCommands::reportMissingScriptCalls();
  nMissing += services::reportMissingUiCalls();
  nMissing += reportMissingDeviceSeams();
  nMissing += api::power::reportMissingPowerPeers();
  nMissing += reportMissingSettingApplySeam();
  nMissing += reportMissingUsbMediaPeers();
  return nMissing;
}

}  // namespace app
