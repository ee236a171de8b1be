#include "app/RequiredEntries.h"

#include "Utility/EntryTable.h"
#include "apiCommands/ScriptApi.h"
#include "app/Services.h"
#include "services/DeviceSeams.h"
#include "services/Power.h"
#include "services/SettingsStore.h"
#include "services/UiCalls.h"
#include "services/UsbMedia.h"
#include "ui/PageManager.h"
#include "ui/SystemPageSeams.h"
#include "ui/UiServices.h"
#include "ui/core/DisplayCalls.h"

namespace app {
namespace {

#define SERVICE(name) ENTRY_NAME(Services, name)
const SEntryName kServicesNames[] = {
    SERVICE(clock),     SERVICE(device),        SERVICE(midiDevices),    SERVICE(panel),    SERVICE(keyScanner),
    SERVICE(audio),     SERVICE(ui),            SERVICE(script),         SERVICE(sequencer), SERVICE(beatClock),
    SERVICE(clockDetector), SERVICE(setList),   SERVICE(settings),       SERVICE(versions), SERVICE(presets),
    SERVICE(hub),       SERVICE(keyboardRouter), SERVICE(ensemble),      SERVICE(tempo),    SERVICE(audioVolume),
    SERVICE(diagnosis),
};
#undef SERVICE

}  // namespace

// One line a table, in start-up order.
int reportUninstalledEntries() {
  int nMissing = 0;
  nMissing += reportMissingEntries("Services", services(), kServicesNames);
  nMissing += ui_core::reportMissingDisplayCalls();
  nMissing += m52600::ui::reportMissingUiServices();
  nMissing += m52600::ui::reportMissingPageFactory();
  nMissing += m52600::ui::reportMissingSystemPageSeams();
  nMissing += apiCommands::reportMissingScriptApi();
  nMissing += services::reportMissingUiCalls();
  nMissing += reportMissingDeviceSeams();
  nMissing += api::power::reportMissingPowerPeers();
  nMissing += reportMissingSettingApplySeam();
  nMissing += reportMissingUsbMediaPeers();
  return nMissing;
}

}  // namespace app
