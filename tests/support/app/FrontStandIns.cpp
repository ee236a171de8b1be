/*
 * Builds the front and system calls the tests run on by copying the program's tables and
 * overwriting single entries, so an entry not named here stays the program's own. Tables go in
 * whole: the edit helpers copy the installed one, change the copy and install it again, so a
 * test's changes add up. resetFrontCalls ends that for the front calls, while a page factory stays
 * until another is installed.
 */
#include "support/app/FrontStandIns.h"

#include "app/FrontTables.h"
#include "support/app/LoggingPage.h"
#include "support/app/UsbMediaStandIn.h"
#include "ui/StylePage.h"

namespace test {

m52600::ui::PageFunctions pageFunctionStandIns() {
  m52600::ui::PageFunctions t = app::programFrontCalls().pages;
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

m52600::ui::FrontCalls frontCallStandIns() {
  m52600::ui::FrontCalls t = app::programFrontCalls();
  t.pages = pageFunctionStandIns();
  t.setList.setListPanelKey = [](int, int) {};
  // The whole USB group is replaced, so none of the program's USB entries remain beside the
  // folder's list.
  t.usbMedia = m52600::ui::usbMediaStandIns();
  return t;
}

void installPageFactory(m52600::ui::PageFactory factory) {
  editSystemCalls([factory](m52600::ui::SystemCalls& calls) { calls.buildPage = factory; });
}

void useStylePages() {
  const m52600::ui::PageFunctions program = app::programFrontCalls().pages;
  editFrontCalls([&](m52600::ui::FrontCalls& calls) {
    m52600::ui::PageFunctions& t = calls.pages;
    t.showStyleFields = program.showStyleFields;
    t.showMusicStyleFields = program.showMusicStyleFields;
    t.showKeyboardSetOrPxsName = program.showKeyboardSetOrPxsName;
    t.selectMusicStyleFromPanel = program.selectMusicStyleFromPanel;
    t.currentMusicStyleIndex = program.currentMusicStyleIndex;
    t.setCurrentEffectVariation = program.setCurrentEffectVariation;
    t.currentEffectVariation = program.currentEffectVariation;
  });
  installPageFactory(&m52600::ui::buildPerformancePage);
}

void useSongPages() {
  // Replaces the whole pages group, so a recorder that a test put there before is lost; install
  // recorders after this call. The set-list and USB groups stay as installed.
  editFrontCalls([](m52600::ui::FrontCalls& calls) { calls.pages = app::programFrontCalls().pages; });
  installPageFactory(&m52600::ui::buildPerformancePage);
}

void installFrontStandIns() {
  m52600::ui::installFrontCalls(frontCallStandIns());
  m52600::ui::SystemCalls system = app::programSystemCalls();
  system.buildPage = &m52600::ui::buildLoggingPage;
  m52600::ui::installSystemCalls(system);
}

void resetFrontCalls() {
  m52600::ui::installFrontCalls(frontCallStandIns());
  // The table holds just functions. The folder's list and current song live beside them in
  // UsbMediaStandIn.cpp and would outlast a new table, so they are cleared separately.
  m52600::ui::resetUsbMediaStandIn();
}

}  // namespace test
