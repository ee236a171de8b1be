#pragma once
// Stand-ins of the entries the user interface's pages and the set lists give the application
// core: what the application's tests run on where they bring no recorder of their own.
#include "app/CorePeers.h"

namespace test {

// The tempo follows the style as the style pages set it, and the keyboard parts' sounds, mutes
// and octaves are copied into AppState as the pages copy them; the display and LED calls do
// nothing, the panel mode and the selected part are kept here, nothing records.
app::StylePageCalls stylePageStandIns();
// Nothing waits in a set list.
app::SetListStageCalls setListStageStandIns();
// The program's user-interface seam with the pages' answers standing in: nothing running on the
// song page, no audio file busy, music style 0.
app::PerformanceUiCalls performanceUiStandIns();
// The program's peers of the application core with the stand-ins above for the pages' and the
// set lists' entries.
app::CorePeers corePeersWithStandIns();
// Replaces one group or entry of the installed peers of the application core (with a fake, a
// recorder or the program's own again) and keeps the others.
template <class Member, class Value>
void replaceCorePeers(Member app::CorePeers::*pMember, const Value& rkValue) {
  app::CorePeers t = app::corePeers();
  t.*pMember = rkValue;
  app::installCorePeers(t);
}
// The style pages' and the set lists' stand-ins installed, with the panel mode and the selected
// part at their start.
void installStyleStandIns();
// The part helpers' and the style page's entries, as the program has them, over the installed
// peers; the song page's on top.
void installStylePageEntries();
void installSongPageEntries();
// The program's synth, sequencer tempo and display groups and the user interface's with the
// stand-ins above.
void installPerformanceStandIns();
// The arranger commands' bytes one by one to a recorder; null gives the program's writer back.
void installArrangerByteRecorder(void (*pfnByte)(unsigned char byte));
// The program's services, peers and calls, the logging pages as the page factory, the
// stand-ins above and the front controller's (FrontStandIns.h): what every test executable of
// the application starts with.
void installTestSeams();

}  // namespace test
