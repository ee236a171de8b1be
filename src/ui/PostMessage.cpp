/*
 * Passes queue entries to the current root and keeps the style-change byte, both through atomics
 * so that threads can share them.
 */
#include "ui/PostMessage.h"

#include <atomic>
#include <cstdint>

namespace {
std::atomic<ui_core::InterfaceRoot*> g_currentRoot{nullptr};
std::atomic<uint8_t> g_styleChanging{0};
}  // namespace

namespace m52600 {
namespace ui {

void setCurrentRoot(ui_core::InterfaceRoot* root) { g_currentRoot.store(root, std::memory_order_release); }

void postMessage(const ui_core::QueueEntry& entry) {
  // Loaded once, so the test and the enqueue use the same root even if setCurrentRoot runs in
  // between.
  ui_core::InterfaceRoot* root = g_currentRoot.load(std::memory_order_acquire);
  if (root && root->isReady()) root->enqueue(entry);
}

bool isStyleChanging() { return g_styleChanging.load(std::memory_order_acquire) != 0; }
void clearStyleChanging() { g_styleChanging.store(0, std::memory_order_release); }

}  // namespace ui
}  // namespace m52600

void markStyleChanging() { g_styleChanging.store(1, std::memory_order_release); }
