#include "Varix/Modules/Arranger/ArrangerUi.h"

#include "ui/PostMessage.h"
#include "ui/QueueEntry.h"

namespace ArrangerUi {
void Post(uint32_t uKind, uint32_t uParam, uint32_t uValue) {
  ui_core::QueueEntry oEntry;
  oEntry.set(uKind, uParam, uValue);
  m52600::ui::postMessage(oEntry);
}
}  // namespace ArrangerUi
