#pragma once
// The UI roots: each owns the message queue and one front controller, and hands each message
// the UI thread takes out to the controller operation of its kind.
#include <atomic>

#include "ui/FrontController.h"
#include "ui/core/MessageQueue.h"

namespace m52600 {
namespace ui {

class Interface {
 public:
  virtual ~Interface();
  bool isReady() const { return m_ready.load(std::memory_order_acquire); }
  ui_core::MessageQueue& getQueue() { return m_queue; }
  // Drains the queue (UI thread).
  virtual void process() = 0;

 protected:
  // Opens the queue to posts from every thread.
  void markReady();

 private:
  std::atomic<bool> m_ready{false};
  ui_core::MessageQueue m_queue;
};

class NormalOperationUi : public Interface {
 public:
  explicit NormalOperationUi(bool startWithVersionPage);
  void process() override;
  bool isInputSuspended() const { return m_inputSuspended; }
  FrontController& controller() { return m_controller; }

 private:
  void dispatch(const ui_core::QueueEntry& entry);
  FrontController m_controller;
  bool m_inputSuspended = false;  // UI thread only
};

class DiagnosisUi : public Interface {
 public:
  DiagnosisUi();
  void process() override;
  FrontControllerForDiagnosis& controller() { return m_controller; }

 private:
  FrontControllerForDiagnosis m_controller;
};

}  // namespace ui
}  // namespace m52600
