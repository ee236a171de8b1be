#pragma once
// The front calls' USB media part for the tests that run without the USB media service (the
// program installs src/services/UsbMedia.h's): a stick is a folder. Choosing a folder plugs
// the stick in and an empty one pulls it out; the next media poll notices, lists
// the folder's playable files (by name: ".mid", ".midi", ".smf" SMF, ".wav", ".aif", ".aiff",
// ".mp3", any letter case), clears the current USB song, stops the song playback and posts
// the USB media message, as the real watch does. Entries are named after the file without its
// extension. The folder may be chosen on any thread; the list is the UI thread's.
#include <string>

#include "ui/FrontCalls.h"

namespace m52600 {
namespace ui {

UsbMediaCalls usbMediaStandIns();
void setUsbStandInFolder(const std::string& folder);
// No stick, an empty list, no current song (test::resetFrontCalls calls it).
void resetUsbMediaStandIn();

}  // namespace ui
}  // namespace m52600
