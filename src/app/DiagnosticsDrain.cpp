/*
 * Starts a thread that empties both diagnostic queues about every 20 ms, and joins it on
 * destruction.
 */
#include "app/DiagnosticsDrain.h"

#include <chrono>

#include "Varix/Interfaces/TMI/KernelHostPort.h"
#include "audio/AudioDiagnostics.h"

namespace app {
namespace {
constexpr auto kPeriod = std::chrono::milliseconds(20);
}

DiagnosticsDrain::DiagnosticsDrain(CKernelHostPort& roPort) : m_roPort(roPort) {
  m_oThread = std::thread([this] {
    while (m_bRunning.load(std::memory_order_acquire)) {
      m_roPort.DrainDiagnostics();
      audio::drainAudioDiagnostics();
      std::this_thread::sleep_for(kPeriod);
    }
  });
}

DiagnosticsDrain::~DiagnosticsDrain() {
  m_bRunning.store(false, std::memory_order_release);
  m_oThread.join();
  // Picks up what was queued after the thread's last round. The join comes first, so the two
  // drains never overlap.
  m_roPort.DrainDiagnostics();
  audio::drainAudioDiagnostics();
}

}  // namespace app
