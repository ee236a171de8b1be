#include "app/ServiceTables.h"

#include "services/SetListControl.h"
#include "services/UsbMedia.h"
#include "ui/FrontSeams.h"
#include "ui/PageManager.h"
#include "ui/PartHelpers.h"
#include "ui/QuickPopups.h"
#include "ui/SongList.h"
#include "ui/StyleTransport.h"
#include "ui/SwitchState.h"
#include "ui/UiServices.h"

namespace app {

services::UiCalls programUiCalls() {
  namespace ui = m52600::ui;
  services::UiCalls t{};
  t.isSwitchDown = &ui::isSwitchDown;
  t.isShiftDown = &ui::isShiftDown;
  t.currentPage = &ui::currentPage;
  t.currentMode = &ui::currentMode;
  t.isSongRecordArmed = &ui::isSongRecordArmed;
  // Through the page functions' table, which the style page's tests replace.
  t.styleTransportState = [] { return ui::pageFunctions().songTransportState(); };
  t.isSpeakerOff = &ui::isSpeakerOff;
  t.loadPartSounds = &ui::loadPartSounds;
  t.setPartSound = &ui::setPartSound;
  t.showPartLeds = &ui::showPartLeds;
  t.applySplitPointSetting = &ui::applySplitPointSetting;
  t.showSplitEnsembleLeds = &ui::showSplitEnsembleLeds;
  t.refreshTransportMarks = &ui::refreshTransportMarks;
  t.applyMetronomeLevelSetting = &ui::applyMetronomeLevelSetting;
  t.showScaleKeys = &ui::showScaleKeys;
  t.hideScaleKeys = &ui::hideScaleKeys;
  t.currentSongIndex = &ui::currentSongIndex;
  t.stopSongPlayback = [] { ui::pageFunctions().stopSongPlayback(); };
  return t;
}

void installUsbMediaSeams() {
  namespace usb = api::usbMedia;
  m52600::ui::UsbMediaSeam t{};
  t.pollUsbMediaConnection = &usb::pollUsbMediaConnection;
  t.getFileListSize = &usb::getFileListSize;
  t.setCurrentSong = &usb::setCurrentSong;
  t.getCurrentSongName = [] { return reinterpret_cast<const char*>(usb::getCurrentSongName()); };
  t.getCurrentSongType = &usb::getCurrentSongType;
  t.openCurrentSong = &usb::openCurrentSong;
  m52600::ui::installUsbMediaSeam(t);
  m52600::ui::UiServices tServices = m52600::ui::uiServices();
  tServices.getUsbMediaState = &usb::getUsbMediaState;
  m52600::ui::installUiServices(tServices);
}

void installServiceTables() {
  services::installUiCalls(programUiCalls());
  installSetListSeams();
  m52600::ui::installSetListKeysSeam({&setListPanelKey});
  installUsbMediaSeams();
}

}  // namespace app
