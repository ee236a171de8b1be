/*
 * Adds up what each table's own check finds missing, so one start names every gap instead of
 * stopping at the first. It has to run after the installs, and 0 means that nothing is missing.
 */
#include "app/RequiredEntries.h"

#include "apiCommands/ScriptCalls.h"
#include "app/CorePeers.h"
#include "app/ProgramAudio.h"
#include "app/Services.h"
#include "audio/AudioPeers.h"
#include "audio/player/AudioPlayer.h"
#include "services/ServicePeers.h"
#include "services/UiCalls.h"
#include "ui/FrontCalls.h"
#include "ui/SystemCalls.h"
#include "ui/core/DisplayCalls.h"

namespace app {

// One line a table, in start-up order.
int reportUninstalledEntries() {
  int nMissing = 0;
  nMissing += reportUninstalledServices();
  nMissing += reportUninstalledCorePeers();
  nMissing += audio::reportUninstalledAudioPeers();
  // These options are not a stored table: they are built here just for the check, and the audio
  // thread builds its own later.
  nMissing += audio::reportMissingAudioThreadOptions(programAudioThreadOptions());
  nMissing += audio::reportUninstalledAudioPlayerPeers();
  nMissing += ui_core::reportMissingDisplayCalls();
  nMissing += m52600::ui::reportMissingFrontCalls();
  nMissing += m52600::ui::reportMissingSystemCalls();
  nMissing += apiCommands::reportMissingScriptCalls();
  nMissing += services::reportMissingUiCalls();
  nMissing += services::reportMissingServicePeers();
  return nMissing;
}

}  // namespace app
