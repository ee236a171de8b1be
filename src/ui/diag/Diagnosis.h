#pragma once
// The diagnosis: the state of one run in a special boot mode, owned by one object for the
// whole process. It holds the test sequence, the jig's SysEx state, the main-board checks'
// results and settings, the pages' process-wide state, the output-gain flag of the diagnosis
// audio path and the internal test's poll pause.
//
// Threads. The UI thread owns the pages and their state (SDiagPageState): only the pages and
// the key test, which run there, touch it. The MIDI input thread runs the jig's requests: it
// moves the sequence (under the sequence's lock) and writes the jig's atomics; every page
// change or step that follows is posted to the UI queue, so pages are built and destroyed on
// the UI thread only. The audio thread only reads the output-gain flag (relaxed atomic, set
// by the speaker and key-scanner pages); the main-board checks run on their caller's thread
// (start-up's key-scanner check on the main thread, the pages' on the UI thread) and leave
// atomic result bytes. Any other thread hands work to the diagnosis through the free
// functions of DiagSequence.h and JigSysEx.h, which post to the UI queue.
//
// Lifetime. The jig's requests may arrive and the audio thread reads the flag from start-up
// on, before the UI thread builds its root, and no thread is joined at exit; so the one
// object has static storage, is initialised before any code runs (constant initialisation)
// and needs no destruction.
#include <atomic>
#include <cstdint>

#include "ui/diag/DiagPageState.h"
#include "ui/diag/DiagSequence.h"
#include "ui/diag/JigSysEx.h"
#include "ui/diag/MainBoardChecks.h"

namespace m52600 {
namespace ui {
namespace diag {

class Diagnosis {
 public:
  static constexpr int kDefaultItemPollMs = 500;

  constexpr Diagnosis() = default;
  Diagnosis(const Diagnosis&) = delete;
  Diagnosis& operator=(const Diagnosis&) = delete;

  DiagSequence& sequence() { return m_oSequence; }
  JigSysEx& jig() { return m_oJig; }
  MainBoardChecks& boardChecks() { return m_oBoardChecks; }
  SDiagPageState& pages() { return m_oPages; }

  void setOutputGain(bool on) { m_byOutputGain.store(on ? 1 : 0, std::memory_order_relaxed); }
  bool isOutputGainOn() const { return m_byOutputGain.load(std::memory_order_relaxed) != 0; }

  void setItemPollMs(int ms) { m_nItemPollMs.store(ms < 0 ? 0 : ms); }
  int itemPollMs() const { return m_nItemPollMs.load(); }

 private:
  DiagSequence m_oSequence;
  JigSysEx m_oJig;
  MainBoardChecks m_oBoardChecks;
  SDiagPageState m_oPages;
  std::atomic<uint8_t> m_byOutputGain{0};
  std::atomic<int> m_nItemPollMs{kDefaultItemPollMs};
};

// The program's one diagnosis.
Diagnosis& diagnosis();

}  // namespace diag
}  // namespace ui
}  // namespace m52600
