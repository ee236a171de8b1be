#include "support/app/FrontStandIns.h"

#include "app/FrontTables.h"
#include "support/app/UsbMediaStandIn.h"

namespace test {

m52600::ui::PageFunctionsSeam pageFunctionStandIns() {
  m52600::ui::PageFunctionsSeam t = app::programPageFunctionsSeam();
  t.songPlayState = [] { return 0; };
  t.isSongLoopOn = [] { return false; };
  t.isSongAbLoopActive = [] { return false; };
  t.stopSongPlayback = [] {};
  t.refreshSongState = [] {};
  t.showSongTransportMarks = [] {};
  t.setLoopLengthValue = [](int) {};
  t.stepLoopLength = [](int) { return false; };
  t.maxLoopLength = [] { return 0; };
  t.showLoopLength = [](const char*) { return false; };
  t.isCurrentSongOnUsbMedia = [] { return false; };
  t.showSongFields = [] {};
  t.isUserSongSelected = [] { return false; };
  t.isCurrentSongReadyMidi = [] { return false; };
  t.songTrackMute = [](int) { return false; };
  t.selectSongByNumber = [](int) {};
  t.songNumberInCategory = [] { return 0; };
  t.categorySongMax = [] { return -1; };
  t.deleteCurrentUserSong = [] {};
  t.showStyleFields = [] {};
  t.showMusicStyleFields = [] {};
  t.showKeyboardSetOrPxsName = [] {};
  t.selectMusicStyleFromPanel = [](int) {};
  t.currentMusicStyleIndex = [] { return 0; };
  t.setCurrentEffectVariation = [](int) {};
  t.currentEffectVariation = [] { return 0; };
  return t;
}

void installFrontStandIns() {
  using namespace m52600::ui;
  app::installFrontTables();
  installPageFunctionsSeam(pageFunctionStandIns());
  installSetListKeysSeam({[](int, int) {}});
  installUsbMediaSeam(usbMediaStandIns());
}

void resetFrontSeams() {
  installFrontStandIns();
  m52600::ui::resetUsbMediaStandIn();
}

}  // namespace test
