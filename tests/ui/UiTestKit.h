#pragma once
// A UI root built in the test's thread with the logging pages' call log attached; the
// root and the page manager are reset when it goes.
#include <string>
#include <vector>

#include "ui/core/LcdModel.h"
#include "support/app/LoggingPage.h"
#include "ui/core/PostMessage.h"
#include "ui/UiRuntime.h"

namespace test {

class UiRootKit {
 public:
  explicit UiRootKit(int kind, bool startWithVersionPage = false) {
    m52600::ui::setUiCallLog(&m_log);
    m52600::ui::createInterface(kind, startWithVersionPage);
  }
  // The front controller's start-up marks display elements; they go with the interface, so a
  // panel link started later in the process sends none of them.
  ~UiRootKit() {
    m52600::ui::destroyInterfaceForTests();
    m52600::ui::setUiCallLog(nullptr);
    api::lcd::resetLcdModel();
  }
  // Drains the queue; answers the calls logged since the last take.
  std::vector<std::string> take() {
    m52600::ui::processMessages();
    std::vector<std::string> calls;
    calls.swap(m_log);
    return calls;
  }
  void post(uint32_t kind, intptr_t param, intptr_t value) {
    ui_core::QueueEntry entry;
    entry.set(kind, uintptr_t(param), uintptr_t(value));
    m52600::ui::postMessage(entry);
  }

 private:
  std::vector<std::string> m_log;
};

}  // namespace test
