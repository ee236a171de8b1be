// One tick of the normal-operation front controller with every display element changed: hold
// and repeat over the switch table, the USB, power and battery work, the display update that
// sends every element to the panel (the link running against the host board's panel), and
// the page's own tick.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "app/ServiceTables.h"
#include "app/hub/ChordData.h"
#include "services/DeviceTestKit.h"
#include "services/PanelLink.h"
#include "ui/core/LcdModel.h"
#include "ui/SwitchState.h"
#include "ui/UiRoots.h"
#include "ui/UiRuntime.h"

namespace {
namespace lcd = api::lcd;

void markEverything(int i) {
  lcd::usb(i & 1);
  lcd::usbBlink(i & 1);
  for (int m = 0; m < 11; ++m) lcd::menuDisp(m, i & 1);
  lcd::tempo(120 + (i & 7));
  lcd::tempoLock(i & 1);
  lcd::beat(4, i & 3);
  lcd::measure(i & 63);
  application::chord::ChordData chord;
  chord.root = uint8_t(i % 12);
  chord.bass = 0;
  chord.type = 1;
  lcd::chord(chord);
  lcd::bank(i & 3);
  lcd::styleNumber(i % 1000);
  lcd::soundNumber(i % 1000);
  lcd::cursors(i);
  lcd::splitPoint(30 + (i & 1));
  lcd::nameDisp(i & 1 ? "Fixture Pop" : "Fixture Rock", 1, 1, 0);
  lcd::nameDisp(i & 1 ? "Grand Piano" : "Jazz Organ", 1, 1, 1);
  lcd::batteryLevel(i & 3, false);
}

void BM_FrontControllerTickFullLcd(benchmark::State& state) {
  services::ServicePeers quietPeers = app::programServicePeers();
  services::LinkPeers& quiet = quietPeers.links;
  quiet.routeKeyboardMidiInput = [](int, const uint8_t*, int) {};
  services::installServicePeers(quietPeers);
  static test::PanelRig* s_rig = [] {
    test::PanelRig* rig = new test::PanelRig();
    static const std::string s_root = app::boardRoot();
    std::atexit([] { std::system(("rm -rf '" + s_root + "'").c_str()); });
    return rig;
  }();
  m52600::ui::createInterface(0);
  auto* root = static_cast<m52600::ui::NormalOperationUi*>(m52600::ui::currentRoot());
  m52600::ui::FrontController& controller = root->controller();
  m52600::ui::setSwitchState(20, 1);  // one switch held: hold and repeat run too
  s_rig->frames();
  int i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    markEverything(++i);
    while (panelPendingBytes() > kPanelPendingCap / 2) sched_yield();  // the line drains 1024 bytes a ms
    state.ResumeTiming();
    controller.onTimer();
  }
  root->process();  // the switch messages the ticks posted
  m52600::ui::destroyInterfaceForTests();
}
BENCHMARK(BM_FrontControllerTickFullLcd)->Unit(benchmark::kMicrosecond);

}  // namespace
