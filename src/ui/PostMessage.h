#pragma once
// What the engine calls on the UI from the engine pump's thread; nothing here blocks.
#include "ui/InterfaceRoot.h"

namespace m52600 {
namespace ui {

// The root that receives posted messages; null when there is none (set by the UI thread).
void setCurrentRoot(ui_core::InterfaceRoot* root);
// Hands a copy to the current root when it exists and is ready, else drops it.
void postMessage(const ui_core::QueueEntry& entry);

// The style-change byte: the UI clears it when it handles the style-activated message.
bool isStyleChanging();
void clearStyleChanging();

}  // namespace ui
}  // namespace m52600

// Sets the UI's style-change byte to 1.
void markStyleChanging();
