#pragma once
// The user interface's calls as the tests run on them: the program's front calls, with
// stand-ins where the program's entries come from pages and services the tests do not start
// (the set-list keys do nothing, USB media is a folder (UsbMediaStandIn.h) and the song and
// style pages' answers are those of an empty song page), and the program's system calls with
// the logging pages as the page builder. A test changes a part and installs the whole
// interface again, in one call, as the root does.
#include "support/app/EditCalls.h"
#include "ui/FrontCalls.h"
#include "ui/SystemCalls.h"

namespace test {

// The program's style transport and song list entries; the song and style pages' others
// answer "nothing playing, no loop, no user song" and do nothing.
m52600::ui::PageFunctions pageFunctionStandIns();
// The program's front calls with the stand-ins above.
m52600::ui::FrontCalls frontCallStandIns();
// Those, and the program's system calls building logging pages (installTestSeams, before main:
// it leaves the USB stand-in's state alone, which may not be constructed yet).
void installFrontStandIns();
// The front calls again after a test that installed recorders, with the USB stand-in's state
// back at its start.
void resetFrontCalls();

// The installed interface changed by edit (a function taking it by reference) and installed
// again whole.
template <class Edit>
void editFrontCalls(Edit edit) {
  editCalls(&m52600::ui::frontCalls, &m52600::ui::installFrontCalls, edit);
}
template <class Edit>
void editSystemCalls(Edit edit) {
  editCalls(&m52600::ui::systemCalls, &m52600::ui::installSystemCalls, edit);
}
// The system calls with another page builder.
void installPageFactory(m52600::ui::PageFactory factory);
// The style, music-style and effect pages' own page functions in place of the stand-ins, and
// the performance pages' builder (the style pages' tests).
void useStylePages();
// Those, and the song page's and its transport's own too (the song page's tests).
void useSongPages();

}  // namespace test
