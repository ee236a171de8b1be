#pragma once
// Writes the engine's queued diagnostic texts and the audio thread's incidents out from a
// thread of its own, so that neither the pump nor the audio thread prints. Runs from
// construction to destruction.
#include <atomic>
#include <thread>

class CKernelHostPort;

namespace app {

class DiagnosticsDrain {
 public:
  explicit DiagnosticsDrain(CKernelHostPort& roPort);
  ~DiagnosticsDrain();
  DiagnosticsDrain(const DiagnosticsDrain&) = delete;
  DiagnosticsDrain& operator=(const DiagnosticsDrain&) = delete;

 private:
  CKernelHostPort& m_roPort;
  std::atomic<bool> m_bRunning{true};
  std::thread m_oThread;
};

}  // namespace app
