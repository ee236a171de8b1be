#pragma once
// The front controller's tables as the tests run on them: the program's sequencer, metronome,
// power, speaker EQ and beat clock, and stand-ins where the program's entries come from pages
// and services the tests do not start: the set-list keys do nothing, USB media is a folder
// (UsbMediaStandIn.h) and the song and style pages' answers are those of an empty song page.
#include "ui/FrontSeams.h"

namespace test {

// The program's style transport and song list entries; the song and style pages' others
// answer "nothing playing, no loop, no user song" and do nothing.
m52600::ui::PageFunctionsSeam pageFunctionStandIns();
// The eight tables as above (installTestSeams, before main: it leaves the USB stand-in's
// state alone, which may not be constructed yet).
void installFrontStandIns();
// The same again after a test that installed recorders, with the USB stand-in's state back at
// its start.
void resetFrontSeams();

}  // namespace test
