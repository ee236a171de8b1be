#pragma once
// The one way into the user interface from other threads: each post copies an entry into the
// queue of the UI root that is ready, or drops it when there is none or no room. Nothing blocks.
#include <string>

#include "Varix/Interfaces/TMI/UiQueueEntry.h"

namespace ui_core {
class MessageQueue;
}

namespace m52600 {
namespace ui {

// A UI root opens its queue once it is ready and closes it before it goes; closing a queue
// that is not the open one does nothing.
void openQueue(ui_core::MessageQueue& queue);
void closeQueue(ui_core::MessageQueue& queue);

void postMessage(const ui_core::QueueEntry& entry);
void requestPage(int pageId);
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
