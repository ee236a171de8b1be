/*
 * Keeps one process-wide flag, false at start; relaxed atomics make each access indivisible
 * without ordering other memory.
 */
#include "audio/fx/FxVectorOps.h"

#include <atomic>

namespace audio {
namespace fxvec {
namespace {
std::atomic<bool> g_portable{false};
}  // namespace

bool portableForms() { return g_portable.load(std::memory_order_relaxed); }
void setPortableForms(bool on) { g_portable.store(on, std::memory_order_relaxed); }

}  // namespace fxvec
}  // namespace audio
