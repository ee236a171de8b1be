#pragma once
// The diagnosis test sequence: which page is test N in the boot mode, the current test and
// step, and the flags the internal-test page shares with the controller. The UI thread and
// the MIDI input thread (the jig's requests) both move the sequence: every read-modify-write
// takes one small lock, and each change posts its page change or step to the UI queue, so
// pages are only built on the UI thread. The diagnosis (Diagnosis.h) holds the one sequence;
// the free functions below reach it.
#include <atomic>
#include <cstdint>
#include <mutex>

namespace m52600 {
namespace ui {
namespace diag {

class DiagSequence {
 public:
  constexpr DiagSequence() = default;

  void selectTest(int test, int step);
  void nextTest();
  void previousTest();
  void nextStep();
  void previousStep();
  int currentTest();
  int currentStep();

  bool isTestSelectedByJig() const { return m_byTestSelected.load(std::memory_order_acquire) != 0; }
  void clearTestSelectedByJig() { m_byTestSelected.store(0, std::memory_order_release); }
  void setInternalTestIdle(bool idle) { m_byInternalTestIdle.store(idle ? 1 : 0, std::memory_order_release); }
  bool isInternalTestIdle() const { return m_byInternalTestIdle.load(std::memory_order_acquire) != 0; }

  void reset();

 private:
  // Moves to test `to` when it is in the sequence; m_lock is held.
  void moveToTest(int to);

  std::mutex m_lock;  // the current test and step move together under it
  int m_nTest = -1;
  int m_nStep = -1;
  std::atomic<uint8_t> m_byTestSelected{0};
  std::atomic<uint8_t> m_byInternalTestIdle{0};
};

// The boot mode's number of tests (5 in mode 1, 12 in mode 13, else 11) and the PageId of
// test n (-1 outside 0..count-1).
int testCount(int bootMode);
int testPageId(int bootMode, int test);

void selectTest(int test, int step);
void nextTest();
void previousTest();
void nextStep();
void previousStep();
int currentTest();
int currentStep();
void requestInternalTestPage();

bool isTestSelectedByJig();
void clearTestSelectedByJig();
void setInternalTestIdle(bool idle);
bool isInternalTestIdle();

// Back to the start (test -1, step -1, flags clear); for tests.
void resetDiagSequence();

}  // namespace diag
}  // namespace ui
}  // namespace m52600
