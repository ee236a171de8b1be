/*
 * Runs the user interface on two threads: one drains the message queue, pausing 2.2 ms between
 * rounds, and the other posts a tick every 50 ms. uiThreadMain builds the root, starts the tick
 * thread, sets the ready flag and then loops for good. The root pointer and the flag are atomics
 * in the shared state, so other threads can read them.
 */
#include "ui/UiRuntime.h"

#include <pthread.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "ui/PageManager.h"
#include "ui/UiRoots.h"
#include "ui/core/PostMessage.h"
#include "ui/UiState.h"

namespace m52600 {
namespace ui {
namespace {
SUiState::SRuntime& runtime() { return uiState().m_oRuntime; }
constexpr long kTickUs = 50000;
constexpr unsigned kDrainUs = 2200;

sigset_t tickSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGALRM);
  return set;
}

void* tickThreadEntry(void*) {
  tickThreadMain();
  return nullptr;
}
}  // namespace

// An unblocked SIGALRM ends the process by default. New threads inherit the mask, so this has to
// run before they are created.
void blockTickSignal() {
  const sigset_t set = tickSignalSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void createInterface(int kind, bool startWithVersionPage) {
  Interface* root = nullptr;
  if (kind == 0) root = new NormalOperationUi(startWithVersionPage);
  else if (kind == 1) root = new DiagnosisUi();
  // Stored after the constructor has finished, so currentRoot gives null or a fully built root.
  if (root) runtime().m_pRoot.store(root, std::memory_order_release);
}

Interface* currentRoot() { return runtime().m_pRoot.load(std::memory_order_acquire); }

void processMessages() {
  if (Interface* root = currentRoot()) root->process();
}

void createUi(bool diagnosis, bool startWithVersionPage) {
  createInterface(diagnosis ? 1 : 0, startWithVersionPage);
  pthread_t thread;
  if (pthread_create(&thread, nullptr, &tickThreadEntry, nullptr) == 0) pthread_detach(thread);
  else std::printf("[UI] the tick thread could not be started\n");
}

void uiThreadMain(bool diagnosis, bool startWithVersionPage) {
  createUi(diagnosis, startWithVersionPage);
  runtime().m_bReady.store(true, std::memory_order_release);
  for (;;) {
    processMessages();
    usleep(kDrainUs);
  }
}

bool isUiReady() { return runtime().m_bReady.load(std::memory_order_acquire); }

void tickThreadMain() {
  const sigset_t set = tickSignalSet();
  // sigwaitinfo needs the signal blocked, and that must hold before the timer starts.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  itimerval timer = {};
  timer.it_value.tv_usec = kTickUs;
  timer.it_interval.tv_usec = kTickUs;
  setitimer(ITIMER_REAL, &timer, nullptr);
  ui_core::QueueEntry tick;
  tick.setKind(ui_core::Message_Tick);
  for (;;) {
    siginfo_t info;
    // A failed or interrupted wait posts nothing. Pending SIGALRMs do not queue up, so a late
    // thread posts one tick, not a burst.
    if (sigwaitinfo(&set, &info) == SIGALRM) postMessage(tick);
  }
}

void destroyInterfaceForTests() {
  delete runtime().m_pRoot.exchange(nullptr, std::memory_order_acq_rel);
  runtime().m_bReady.store(false, std::memory_order_release);
  resetPageManager();
}

}  // namespace ui
}  // namespace m52600
