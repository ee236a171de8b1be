#include "ui/UiState.h"

#include <type_traits>

namespace m52600 {
namespace ui {
namespace {

// Constant-initialised and never in need of destruction: the threads that read it are not
// joined before the process ends.
static_assert(std::is_trivially_destructible<SUiState>::value, "the user interface state needs no destruction");
SUiState g_uiState;

}  // namespace

SUiState& uiState() { return g_uiState; }

}  // namespace ui
}  // namespace m52600
