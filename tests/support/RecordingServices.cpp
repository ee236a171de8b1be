/*
 * One object plays all the application's services. Many calls leave a line in a log shared between
 * threads under m_oMutex, and the thread entry points return at once after setting their ready
 * flags. Time is simulated: sleepMs moves a clock forward, and isPanelReady compares that clock
 * with a set delay. Static functions without an object find the fakes through g_poCurrent.
 */
#include "support/RecordingServices.h"

#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

#include "app/Startup.h"

namespace test {
namespace {
RecordingServices* g_poCurrent = nullptr;
}  // namespace

// The installed services are saved in the initialiser list, before the body replaces them, so the
// destructor can put them back.
RecordingServices::RecordingServices() : m_vPerformance(1472, 0), m_tPrevious(app::services()) {
  g_poCurrent = this;
  app::installServices(
      app::Services{this, this, this, this, this, this, this, this, this, this, this, this, this, this, this, this});
}

RecordingServices::~RecordingServices() {
  app::installServices(m_tPrevious);
  g_poCurrent = nullptr;
}

void RecordingServices::Record(const std::string& rks) {
  std::lock_guard<std::mutex> oLock(m_oMutex);
  m_vLog.push_back(rks);
}

// Returns a copy made under the lock, so a test can walk through it while other threads go on
// logging.
std::vector<std::string> RecordingServices::Log() const {
  std::lock_guard<std::mutex> oLock(m_oMutex);
  return m_vLog;
}

void RecordingServices::ClearLog() {
  std::lock_guard<std::mutex> oLock(m_oMutex);
  m_vLog.clear();
}

bool RecordingServices::Logged(const std::string& rks) const {
  std::lock_guard<std::mutex> oLock(m_oMutex);
  for (const std::string& rksEntry : m_vLog)
    if (rksEntry == rks) return true;
  return false;
}

// The simulated clock moves by the full time in both modes; fast time only gives up the processor
// instead of waiting.
void RecordingServices::sleepMs(int ms) {
  AdvanceMs(ms);
  if (m_bFastTime)
    sched_yield();
  else
    usleep(useconds_t(ms) * 1000);
}

bool RecordingServices::isPanelReady() {
  // The delay is in milliseconds and the clock in nanoseconds, so 500 becomes 500000000. Once the
  // panel is ready, fast time ends and later sleeps really wait.
  if (m_nNowNs.load() < m_nPanelReadyAfterMs * 1000000) return false;
  m_bFastTime = false;
  return true;
}

void RecordingServices::keyScannerThread() {
  Record("keyScannerThread");
  m_bKeyScannerReady = true;
}

void RecordingServices::stopKeyScannerThread() {
  Record("stopKeyScannerThread");
  m_bKeyScannerReady = false;
}

void RecordingServices::audioThreadMain() {
  Record("audioThreadMain");
  m_bAudioReady = true;
}

int RecordingServices::internalTestResult(int step) {
  Record("internalTestResult(" + std::to_string(step) + ")");
  return m_nKeyScannerTestResult;
}

void RecordingServices::uiThreadMain() {
  Record("uiThreadMain");
  m_bUiReady = true;
}

void RecordingServices::luaThreadMain() {
  Record("luaThreadMain");
  setApplicationReady();
}

void RecordingServices::RunPump() {
  if (!g_poCurrent) return;
  g_poCurrent->Record("runEnginePump");
  g_poCurrent->m_bScriptRunning = false;
}

// Returns while the script still counts as running; a detached thread ends it about 30 ms later
// through the saved pointer, so the object has to live at least that long.
void RecordingServices::RunPumpReturningEarly() {
  if (!g_poCurrent) return;
  g_poCurrent->Record("runEnginePump");
  RecordingServices* poFakes = g_poCurrent;
  std::thread([poFakes] {
    usleep(30000);
    poFakes->m_bScriptRunning = false;
  }).detach();
}

void RecordingServices::QueueSequencerBytes(const std::vector<int>& rkv) {
  std::lock_guard<std::mutex> oLock(m_oMutex);
  m_dqSequencerOut.insert(m_dqSequencerOut.end(), rkv.begin(), rkv.end());
}

int RecordingServices::getSequencerMidiOutCount() {
  std::lock_guard<std::mutex> oLock(m_oMutex);
  return int(m_dqSequencerOut.size());
}

int RecordingServices::getSequencerMidiOutByte() {
  std::lock_guard<std::mutex> oLock(m_oMutex);
  // An empty queue gives -1, which no byte value can be. Test and removal share one lock, so two
  // readers can't take the same entry.
  if (m_dqSequencerOut.empty()) return -1;
  const int n = m_dqSequencerOut.front();
  m_dqSequencerOut.pop_front();
  return n;
}

void RecordingServices::songSequencerMidiIn(uint8_t s, uint8_t d1, uint8_t d2) {
  char sz[48];
  std::snprintf(sz, sizeof sz, "songSequencerMidiIn(%02X %02X %02X)", s, d1, d2);
  Record(sz);
}

const char* RecordingServices::getVersionString(int type) {
  static const char* const kapsz[] = {"main", "preset", "rootfs", "panel", "keyscanner", "kernel", "uboot"};
  // Unknown types give an empty string, so callers never get null.
  return type >= 0 && type < 7 ? kapsz[type] : "";
}

void RecordingServices::showFullVersionName() {
  Record("showFullVersionName");
  std::printf("Banner main\n");
}

const uint8_t* RecordingServices::stylePerformanceAt(int n) {
  Record("stylePerformanceAt(" + std::to_string(n) + ")");
  if (m_pfnDuringStyleLookup) {
    void (*pfn)() = m_pfnDuringStyleLookup;
    // Cleared before the call, so the function runs once and a lookup made from inside it doesn't
    // start it again.
    m_pfnDuringStyleLookup = nullptr;
    pfn();
  }
  return m_vPerformance.data();
}

const uint8_t* RecordingServices::getMusicStylePerformance(int n) {
  Record("getMusicStylePerformance(" + std::to_string(n) + ")");
  return m_vPerformance.data();
}

void RecordingServices::routeGeneratedMidi(int source, const uint8_t* bytes, int length) {
  std::string s = std::to_string(source) + ":";
  // Room for a space, two hex digits and the terminator. Source 2 with bytes 90 3C 64 becomes "2:
  // 90 3C 64".
  char sz[4];
  for (int i = 0; i < length; ++i) {
    std::snprintf(sz, sizeof sz, " %02X", bytes[i]);
    s += sz;
  }
  std::lock_guard<std::mutex> oLock(m_oMutex);
  m_vRouted.push_back(s);
}

std::vector<std::string> RecordingServices::TakeRouted() {
  std::lock_guard<std::mutex> oLock(m_oMutex);
  std::vector<std::string> v;
  // The swap empties the member under the lock, so each routed message is handed out once.
  v.swap(m_vRouted);
  return v;
}

}  // namespace test
