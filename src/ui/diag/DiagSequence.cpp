#include "ui/diag/DiagSequence.h"

#include <atomic>
#include <cstdint>
#include <iterator>
#include <mutex>

#include "services/PanelLink.h"
#include "ui/core/PostMessage.h"

namespace m52600 {
namespace ui {
namespace diag {
namespace {

constexpr int kMode1Tests[] = {21, 25, 19, 20, 32};
constexpr int kMode13Tests[] = {21, 17, 21, 22, 23, 25, 27, 18, 19, 20, 31, 32};
constexpr int kDefaultTests[] = {21, 21, 22, 23, 26, 27, 18, 30, 19, 31, 32};

struct SSequence {
  const int* pages;
  int count;
};

SSequence sequenceOf(int bootMode) {
  if (bootMode == 1) return {kMode1Tests, int(std::size(kMode1Tests))};
  if (bootMode == 13) return {kMode13Tests, int(std::size(kMode13Tests))};
  return {kDefaultTests, int(std::size(kDefaultTests))};
}

std::mutex g_lock;  // the current test and step move together under it
int g_test = -1;
int g_step = -1;
std::atomic<uint8_t> g_testSelected{0};
std::atomic<uint8_t> g_internalTestIdle{0};

void postPage(int pageId) { requestPage(pageId); }
void postStep(int step) {
  ui_core::QueueEntry entry;
  entry.set(ui_core::Message_JigStep, uintptr_t(step), 0);
  postMessage(entry);
}

// Moves to test `to` when it is in the sequence; the lock is held.
void moveToTest(int to) {
  const SSequence sequence = sequenceOf(getBootMode());
  if (to < 0 || to >= sequence.count) return;
  g_test = to;
  g_step = 0;
  postPage(sequence.pages[to]);
}

}  // namespace

int testCount(int bootMode) { return sequenceOf(bootMode).count; }

int testPageId(int bootMode, int test) {
  const SSequence sequence = sequenceOf(bootMode);
  return test >= 0 && test < sequence.count ? sequence.pages[test] : -1;
}

void selectTest(int test, int step) {
  const SSequence sequence = sequenceOf(getBootMode());
  if (test == 0 || step == 0 || test > sequence.count) return;
  std::lock_guard<std::mutex> lock(g_lock);
  g_testSelected.store(1, std::memory_order_release);
  if (test >= 0 && test < sequence.count) moveToTest(test);
  if (step > 0) {
    g_step = step;
    postStep(step);
  }
}

void nextTest() {
  std::lock_guard<std::mutex> lock(g_lock);
  moveToTest(g_test + 1);
}

void previousTest() {
  std::lock_guard<std::mutex> lock(g_lock);
  moveToTest(g_test - 1);
}

void nextStep() {
  std::lock_guard<std::mutex> lock(g_lock);
  if (g_step + 1 <= 0) return;
  postStep(++g_step);
}

void previousStep() {
  std::lock_guard<std::mutex> lock(g_lock);
  if (g_step - 1 <= 0) return;
  postStep(--g_step);
}

int currentTest() {
  std::lock_guard<std::mutex> lock(g_lock);
  return g_test;
}

int currentStep() {
  std::lock_guard<std::mutex> lock(g_lock);
  return g_step;
}

void requestInternalTestPage() { postPage(29); }

bool isTestSelectedByJig() { return g_testSelected.load(std::memory_order_acquire) != 0; }
void clearTestSelectedByJig() { g_testSelected.store(0, std::memory_order_release); }
void setInternalTestIdle(bool idle) { g_internalTestIdle.store(idle ? 1 : 0, std::memory_order_release); }
bool isInternalTestIdle() { return g_internalTestIdle.load(std::memory_order_acquire) != 0; }

void resetDiagSequence() {
  std::lock_guard<std::mutex> lock(g_lock);
  g_test = -1;
  g_step = -1;
  g_testSelected.store(0);
  g_internalTestIdle.store(0);
}

}  // namespace diag
}  // namespace ui
}  // namespace m52600
