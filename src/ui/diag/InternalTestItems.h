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

}  // namespace diag
}  // namespace ui
}  // namespace m52600
