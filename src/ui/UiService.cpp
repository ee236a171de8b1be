/*
 * Adapts the application's UserInterface to the free functions of the UI runtime and the board
 * checks. It keeps no state of its own: the version page flag sits in the shared UI state, where
 * setBootMode7StartFlag stores it.
 */
#include <atomic>

#include "ui/UiService.h"

#include "ui/UiRuntime.h"
#include "ui/diag/DiagPages.h"
#include "ui/diag/MainBoardChecks.h"
#include "ui/UiState.h"

namespace m52600 {
namespace ui {
namespace {

std::atomic<bool>& startWithVersionPage() { return uiState().m_oRuntime.m_bStartWithVersionPage; }

class UiService final : public app::UserInterface {
 public:
  void resetOutputGain() override { diag::resetOutputGain(); }
  void setBootMode7StartFlag() override { startWithVersionPage().store(true, std::memory_order_release); }
  // The board checks; start-up runs the key scanner's (5) before the UI exists.
  void runInternalTest(int step) override { diag::runInternalTest(step); }
  int internalTestResult(int step) override { return diag::internalTestResult(step); }
  void uiThreadMain() override {
    // The flag is read once, here, so setting it later has no effect on the first page.
    m52600::ui::uiThreadMain(app::isSpecialBootMode(), startWithVersionPage().load(std::memory_order_acquire));
  }
  // Without the qualifier, the name would find this method and call itself endlessly.
  bool isUiReady() override { return m52600::ui::isUiReady(); }
};
}  // namespace

app::UserInterface& userInterfaceService() {
  static UiService s_service;
  return s_service;
}

}  // namespace ui
}  // namespace m52600
