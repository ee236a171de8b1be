#include <atomic>

#include "ui/UiService.h"

#include "services/FirmwareVersions.h"
#include "ui/UiRuntime.h"

namespace m52600 {
namespace ui {
namespace {
std::atomic<bool> g_startWithVersionPage{false};
std::atomic<uint8_t> g_linkResults[2] = {};

class UiService final : public app::UserInterface {
 public:
  void resetOutputGain() override {}  // the diagnosis output gain arrives with the diagnosis pages
  void setBootMode7StartFlag() override { g_startWithVersionPage.store(true, std::memory_order_release); }
  // The link checks of the key scanner (5) and the panel (6); the other board checks arrive
  // with the diagnosis pages.
  void runInternalTest(int step) override {
    if (step == 5) g_linkResults[0].store(uint8_t(checkKeyScannerFirmware()), std::memory_order_relaxed);
    if (step == 6) g_linkResults[1].store(uint8_t(checkPanelFirmware()), std::memory_order_relaxed);
  }
  int internalTestResult(int step) override {
    return step == 5 || step == 6 ? g_linkResults[step - 5].load(std::memory_order_relaxed) : 0;
  }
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
