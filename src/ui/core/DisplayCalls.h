#pragma once
// What the display model calls of the layers above it: the panel link takes its frames, the
// application state gives the transpose setting shown beside the measure, and a value shown
// at once cancels the pending sound-name blink. The composition root fills the table and
// installs it before any thread starts; it is read without a lock and no entry has a default.
// Called on the threads that draw the display (the UI's, the script's, the key scanner's for
// its key marks).
#include <cstddef>
#include <cstdint>

namespace ui_core {

struct DisplayCalls {
  // One LCD frame (group 0x0C), built whole, into the panel's transmit buffer.
  void (*sendLcdFrame)(uint8_t command, const uint8_t* data, size_t length);
  void (*sendLcdClearAll)();
  int (*transposeSetting)();  // -12..12
  void (*cancelSoundNameBlinkDelay)();
};

const DisplayCalls& displayCalls();
void installDisplayCalls(const DisplayCalls& calls);
// Prints "[Start] DisplayCalls.<entry> is not installed" for each entry left out; their count.
int reportMissingDisplayCalls();

}  // namespace ui_core
