#include "ui/diag/Diagnosis.h"

#include <type_traits>

namespace m52600 {
namespace ui {
namespace diag {
namespace {

// Constant-initialised (its constructor is constexpr) and never in need of destruction: the
// threads that use it are not joined before the process ends.
static_assert(std::is_trivially_destructible<Diagnosis>::value, "the diagnosis needs no destruction");
Diagnosis g_diagnosis;

}  // namespace

Diagnosis& diagnosis() { return g_diagnosis; }

}  // namespace diag
}  // namespace ui
}  // namespace m52600
