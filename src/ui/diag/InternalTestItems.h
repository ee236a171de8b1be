#pragma once
// The thirteen items of the internal test: the item that follows a passed one in each boot
// mode, and the texts the internal-test page shows for an item and its result.
namespace m52600 {
namespace ui {
namespace diag {

// False when no item follows (the sequence of the boot mode ends there).
bool nextInternalItem(int bootMode, int item, int subtype, int& nextItem, int& nextSubtype);
const char* internalItemTitle(int item);
const char* internalItemPrompt(int item, int subtype);
const char* internalItemShortName(int item, int subtype);
const char* internalItemErrorText(int item, int subtype, int result);

// Runs one item with its jig frames (the item frame first, then the result frame): 0 for a
// pass, the item's failure code (1, 2, 3 or 7), or -1 for an unknown item or sub-type and for
// USB memory that is not mounted (then no frames). The waits of items 2, 9, 11 and 12 have no
// time limit; the waits sleep through the pause set below (500 ms; tests shorten it).
int runInternalItem(int item, int subtype);
void setInternalItemPollMs(int ms);

}  // namespace diag
}  // namespace ui
}  // namespace m52600
