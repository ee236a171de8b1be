#include <atomic>

#include "ui/UiService.h"

#include "ui/UiRuntime.h"

namespace m52600 {
namespace ui {
namespace {
std::atomic<bool> g_startWithVersionPage{false};

class UiService final : public app::UserInterface {
 public:
  void resetOutputGain() override {}  // the diagnosis output gain arrives with the diagnosis pages
  void setBootMode7StartFlag() override { g_startWithVersionPage.store(true, std::memory_order_release); }
  void runInternalTest(int) override {}
  int internalTestResult(int) override { return 0; }
  void uiThreadMain() override {
    m52600::ui::uiThreadMain(app::isSpecialBootMode(), g_startWithVersionPage.load(std::memory_order_acquire));
  }
  bool isUiReady() override { return m52600::ui::isUiReady(); }
};
}  // namespace

app::UserInterface& userInterfaceService() {
  static UiService s_service;
  return s_service;
}

}  // namespace ui
}  // namespace m52600
