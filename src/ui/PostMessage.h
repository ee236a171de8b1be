#pragma once
// The one way into the user interface from other threads: each post copies an entry into the
// current root's queue, or drops it when there is no ready root or no room. Nothing blocks.
#include <string>

#include "Varix/Interfaces/TMI/UiQueueEntry.h"

namespace m52600 {
namespace ui {

void postMessage(const ui_core::QueueEntry& entry);
void requestPage(int pageId);
// Posts only while USB media is ready (state 2).
void requestMediaPage(int pageId);
void postDigitValue(int value);
void suspendInput();
void resumeInput();
void postUsbMediaState(int state);
void postSwitch(int id, int state);
// Keeps at most 31 characters of text and requests the error page.
void showErrorPopup(const char* text);
std::string popupText();

// The style-change byte: the UI clears it when it handles the style-activated message.
bool isStyleChanging();
void clearStyleChanging();

}  // namespace ui
}  // namespace m52600

// Sets the UI's style-change byte to 1.
void markStyleChanging();
