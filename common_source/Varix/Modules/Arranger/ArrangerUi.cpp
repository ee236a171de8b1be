/*
 * Packs a kind and two numbers into a queue entry and posts it through the engine hooks.
 */
#include "Varix/Modules/Arranger/ArrangerUi.h"

#include "Varix/Interfaces/TMI/EngineHooks.h"

namespace ArrangerUi {
void Post(uint32_t uKind, uint32_t uParam, uint32_t uValue) {
  ui_core::QueueEntry oEntry;
  oEntry.set(uKind, uParam, uValue);
  CEngineHooks::Get().postMessage(oEntry);
}
}  // namespace ArrangerUi
