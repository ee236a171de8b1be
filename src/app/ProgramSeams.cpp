#include "app/ProgramSeams.h"

#include "apiCommands/ScriptApi.h"
#include "apiCommands/ScriptHost.h"
#include "app/AppReady.h"
#include "app/EnginePump.h"
#include "app/FrontTables.h"
#include "app/ServiceTables.h"
#include "app/state/AppState.h"
#include "app/synth/SynthApi.h"
#include "services/PanelCommands.h"
#include "services/SetListControl.h"
#include "services/SystemUpdate.h"
#include "services/UsbMedia.h"
#include "ui/MediaPage.h"
#include "ui/PartHelpers.h"
#include "ui/SongPage.h"
#include "ui/StylePage.h"
#include "ui/SystemPageSeams.h"
#include "ui/UiServices.h"
#include "ui/core/DisplayCalls.h"

namespace app {
namespace {
// Until the pump has started the kernel, or for good in the special boot modes (no kernel).
void waitForEngine() {
  while (!isEnginePumpRunning() && !isSpecialBootMode()) services().clock->sleepMs(2);
}
}  // namespace

// The media page's machines: the USB media service's and the system update's checks and runs.
m52600::ui::MediaActions programMediaActions() {
  namespace usb = api::usbMedia;
  return {&usb::checkSetListBackUp, &usb::runSetListBackUp, &usb::checkSetListRestore, &usb::runSetListRestore,
          &usb::checkSongConvert,   &usb::runSongConvertAll, &usb::runSongConvertCurrent, &usb::checkMediaFormat,
          &usb::runMediaFormat,     &api::systemUpdate::checkSystemUpdate, &api::systemUpdate::runSystemUpdate};
}

void installProgramDisplayCalls() {
  ui_core::DisplayCalls calls;
  calls.sendLcdFrame = [](uint8_t command, const uint8_t* data, size_t length) {
    panelSendFrame(PanelGroup_Lcd, command, data, length);
  };
  calls.sendLcdClearAll = &panelSendLcdClearAll;
  calls.transposeSetting = &::getTransposeSetting;
  calls.cancelSoundNameBlinkDelay = &::cancelSoundNameBlinkDelay;
  ui_core::installDisplayCalls(calls);
}

void installProgramCalls() {
  installProgramDisplayCalls();
  m52600::ui::installUiServices(m52600::ui::uiServiceFunctions());
  m52600::ui::installSystemPageSeams(m52600::ui::systemPageFunctions());
  apiCommands::installScriptApi(apiCommands::scriptApiFunctions());
  apiCommands::installScriptHostHooks({&::setApplicationReady, &::requestEnginePumpStop, &waitForEngine});
  m52600::ui::installMediaActions(programMediaActions());
}

CorePeers composedCorePeers() {
  CorePeers t = programCorePeers();
  m52600::ui::addPartHelperEntries(t);
  m52600::ui::addStylePageEntries(t);
  m52600::ui::addSongPageEntries(t);
  addSetListEntries(t);
  return t;
}

// The services and peers first, then the calls of the display, the UI services, the system
// pages and the script functions, and the front controller's tables; then the style and song
// pages' functions, the song page's on top of the style page's, and last the services' tables
// (the set-list keys and USB media).
void installProgramSeams() {
  installServices(programServices());
  installCorePeers(composedCorePeers());
  installProgramPeers();
  installProgramCalls();
  installFrontTables();
  m52600::ui::installStylePageFunctions();
  m52600::ui::installSongPageFunctions();
  installServiceTables();
}

}  // namespace app
