#include "Varix/Modules/Arranger/ArrangerUi.h"

// The user-interface services live with the application, outside the engine's include
// paths: the message record is taken from its header, the post operation is declared here.
#include "../../../../src/ui/QueueEntry.h"

namespace m52600 {
namespace ui {
void postMessage(const ui_core::QueueEntry& entry);
}  // namespace ui
}  // namespace m52600

namespace ArrangerUi {
void Post(uint32_t uKind, uint32_t uParam, uint32_t uValue) {
  ui_core::QueueEntry oEntry;
  oEntry.set(uKind, uParam, uValue);
  m52600::ui::postMessage(oEntry);
}
}  // namespace ArrangerUi
