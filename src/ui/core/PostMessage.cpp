/*
 * Lets code on other threads post messages to whichever queue is currently open, reached through
 * an atomic pointer that this code does not own. While no queue is open, messages are silently
 * dropped. The error popup's text travels beside the queue in a locked buffer, with a page request
 * as its signal.
 */
#include "ui/core/PostMessage.h"

#include <atomic>
#include <cstdint>
#include <cstring>

#include "Utility/ByteSpinLock.h"
#include "ui/core/MessageQueue.h"
#include "ui/core/PageId.h"

namespace {
std::atomic<ui_core::MessageQueue*> g_openQueue{nullptr};
std::atomic<uint8_t> g_styleChanging{0};
char g_popup[32] = "";
CByteSpinLock g_popupLock;

void post(uint32_t kind, int param, int value) {
  ui_core::QueueEntry entry;
  // Widening through intptr_t keeps the sign, so -1 can be read back as -1.
  entry.set(kind, uintptr_t(intptr_t(param)), uintptr_t(intptr_t(value)));
  m52600::ui::postMessage(entry);
}
}  // namespace

namespace m52600 {
namespace ui {

void openQueue(ui_core::MessageQueue& queue) { g_openQueue.store(&queue, std::memory_order_release); }
void closeQueue(ui_core::MessageQueue& queue) {
  ui_core::MessageQueue* expected = &queue;
  // Clears the pointer only if this queue is still the open one, so a late close cannot detach its
  // successor.
  g_openQueue.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
}

void postMessage(const ui_core::QueueEntry& entry) {
  if (ui_core::MessageQueue* queue = g_openQueue.load(std::memory_order_acquire)) queue->push(entry);
}

void requestPage(int pageId) { post(ui_core::Message_PageChange, pageId, 0); }
void postDigitValue(int value) { post(ui_core::Message_DigitValue, value, 0); }
void suspendInput() { post(ui_core::Message_Suspend, 0, 0); }
void resumeInput() { post(ui_core::Message_Resume, 0, 0); }
void postUsbMediaState(int state) { post(ui_core::Message_UsbMedia, state, 0); }
void postSwitch(int id, int state) { post(ui_core::Message_Switch, id, state); }

void showErrorPopup(const char* text) {
  {
    CByteSpinGuard oLock(g_popupLock);
    // Keeps at most 31 characters; strncpy adds no terminator when it cuts, hence the next line.
    std::strncpy(g_popup, text ? text : "", sizeof g_popup - 1);
    g_popup[sizeof g_popup - 1] = '\0';
  }
  // Posted after the text is stored, so the page finds it ready.
  requestPage(PageId_ShowError);
}

std::string popupText() {
  CByteSpinGuard oLock(g_popupLock);
  return std::string(g_popup);
}

bool isStyleChanging() { return g_styleChanging.load(std::memory_order_acquire) != 0; }
void clearStyleChanging() { g_styleChanging.store(0, std::memory_order_release); }

}  // namespace ui
}  // namespace m52600

void markStyleChanging() { g_styleChanging.store(1, std::memory_order_release); }
