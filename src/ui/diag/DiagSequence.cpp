/*
 * Turns requests to select a test or to go a test or step forward or back into page changes and
 * step messages on the UI queue. The boot mode picks a table of page ids, and the current test is
 * an index into it, checked against its length before each move. Moving to a test sets the step to
 * 0, and the first step forward posts step 1. The free functions at the end pass calls on to the
 * one sequence held by the diagnosis.
 */
#include "ui/diag/DiagSequence.h"

#include <iterator>

#include "services/PanelLink.h"
#include "ui/core/PostMessage.h"
#include "ui/diag/Diagnosis.h"

namespace m52600 {
namespace ui {
namespace diag {
namespace {

constexpr int kMode1Tests[] = {21, 25, 19, 20, 32};
constexpr int kMode13Tests[] = {21, 17, 21, 22, 23, 25, 27, 18, 19, 20, 31, 32};
// A page id may repeat, here 21 for tests 0 and 1, so a page id alone does not identify the test.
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

void postPage(int pageId) { requestPage(pageId); }
void postStep(int step) {
  ui_core::QueueEntry entry;
  entry.set(ui_core::Message_JigStep, uintptr_t(step), 0);
  postMessage(entry);
}

DiagSequence& sequence() { return diagnosis().sequence(); }

}  // namespace

// An index outside the table changes and posts nothing, so stepping past either end stays on the
// current test.
void DiagSequence::moveToTest(int to) {
  const SSequence tests = sequenceOf(getBootMode());
  if (to < 0 || to >= tests.count) return;
  m_nTest = to;
  m_nStep = 0;
  postPage(tests.pages[to]);
}

// A zero in either argument refuses the call before the flag is set. A negative test keeps the
// current one and a negative step posts no step: (3, -1) opens test 3 at step 0, (-1, 2) only
// posts step 2.
void DiagSequence::selectTest(int test, int step) {
  const SSequence tests = sequenceOf(getBootMode());
  if (test == 0 || step == 0 || test > tests.count) return;
  std::lock_guard<std::mutex> lock(m_lock);
  m_byTestSelected.store(1, std::memory_order_release);
  // Must come before the step is stored, as it resets m_nStep to 0; the page request also goes out
  // ahead of the step message.
  if (test >= 0 && test < tests.count) moveToTest(test);
  if (step > 0) {
    m_nStep = step;
    postStep(step);
  }
}

void DiagSequence::nextTest() {
  std::lock_guard<std::mutex> lock(m_lock);
  moveToTest(m_nTest + 1);
}

void DiagSequence::previousTest() {
  std::lock_guard<std::mutex> lock(m_lock);
  moveToTest(m_nTest - 1);
}

void DiagSequence::nextStep() {
  std::lock_guard<std::mutex> lock(m_lock);
  // Refuses from -1, where no test has been entered yet; there is no upper limit here.
  if (m_nStep + 1 <= 0) return;
  postStep(++m_nStep);
}

void DiagSequence::previousStep() {
  std::lock_guard<std::mutex> lock(m_lock);
  // Step 1 is the lowest reached by going back: from 2 it posts 1, from 1 nothing.
  if (m_nStep - 1 <= 0) return;
  postStep(--m_nStep);
}

int DiagSequence::currentTest() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_nTest;
}

int DiagSequence::currentStep() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_nStep;
}

void DiagSequence::reset() {
  std::lock_guard<std::mutex> lock(m_lock);
  // With -1, the next nextTest() lands on test 0. Nothing is posted.
  m_nTest = -1;
  m_nStep = -1;
  m_byTestSelected.store(0);
  m_byInternalTestIdle.store(0);
}

int testCount(int bootMode) { return sequenceOf(bootMode).count; }

int testPageId(int bootMode, int test) {
  const SSequence tests = sequenceOf(bootMode);
  return test >= 0 && test < tests.count ? tests.pages[test] : -1;
}

void selectTest(int test, int step) { sequence().selectTest(test, step); }
void nextTest() { sequence().nextTest(); }
void previousTest() { sequence().previousTest(); }
void nextStep() { sequence().nextStep(); }
void previousStep() { sequence().previousStep(); }
int currentTest() { return sequence().currentTest(); }
int currentStep() { return sequence().currentStep(); }
// Page 29 is in none of the tables, so the current test and step stay as they are.
void requestInternalTestPage() { postPage(29); }

bool isTestSelectedByJig() { return sequence().isTestSelectedByJig(); }
void clearTestSelectedByJig() { sequence().clearTestSelectedByJig(); }
void setInternalTestIdle(bool idle) { sequence().setInternalTestIdle(idle); }
bool isInternalTestIdle() { return sequence().isInternalTestIdle(); }

void resetDiagSequence() { sequence().reset(); }

}  // namespace diag
}  // namespace ui
}  // namespace m52600
