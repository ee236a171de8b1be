// The script's display, digit-entry, pedal, power and USB functions while the panel's keys are
// pressed and the UI thread writes the display and reads the same services: every frame arrives
// whole and the last texts win (ThreadSanitizer checks the sharing).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "apiCommands/ScriptHost.h"
#include "services/DeviceTestKit.h"
#include "services/PanelLink.h"
#include "services/Pedal.h"
#include "services/Power.h"
#include "services/UsbMedia.h"
#include "ui/core/LcdModel.h"
#include "ui/core/LcdTextRenderer.h"
#include "ui/PanelMode.h"

namespace {
// The transmit buffer drops what passes its cap, as it should when the line stalls; the
// writers here wait while it is half full, as the panel's own senders never outrun it.
void WaitForRoom() {
  while (panelPendingBytes() > kPanelPendingCap / 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
int LuaWaitForRoom(lua_State*) {
  WaitForRoom();
  return 0;
}
}  // namespace

LINK_TEST(LcdScriptTest, TheScriptWritesTheDisplayWhileThePanelIsPlayed) {
  test::RecordingSeams oSeams;
  test::PanelRig oRig;
  ASSERT_TRUE(oRig.ready());
  api::lcd::resetLcdModel();
  lua_State* L = apiCommands::createLuaState();
  ASSERT_NE(nullptr, L);
  lua_register(L, "waitForRoom", &LuaWaitForRoom);
  std::atomic<bool> bDone{false};
  std::thread oKeys([&] {
    for (int i = 0; !bDone.load(); ++i) {
      oRig.panel().pressSwitch(30 + i % 12, true);  // the digits, - and +
      oRig.panel().pressSwitch(30 + i % 12, false);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  std::thread oUi([&] {
    for (int i = 0; !bDone.load(); ++i) {
      WaitForRoom();
      api::lcd::tempo(i % 300);
      api::lcd::menuDisp(i % 11, i % 3);
      api::digitKeyControl::push(i % 10);
      api::pedal::dataInput(255 - i % 256);
      api::power::resetAutoPowerOffCounter();
      api::power::setBatteryLevel(8700 + i % 100);
      (void)api::usbMedia::getUsbMediaState();
      if (i % 7 == 0) api::lcd::updateLcd();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  const char* const kScript =
      "local m = pkbdShell\n"
      "m.setDcJack(true)\n"
      "for i = 0, 300 do\n"
      "  waitForRoom()\n"
      "  m.styleNumber(i); m.soundNumber(300 - i); m.measure(i); m.beat(4, i % 4)\n"
      "  m.nameDisp(tostring(i), 1, 1, i % 2); m.styleNumberString('1' .. i % 10, 1); m.typeValue(i, 3)\n"
      "  m.keyboard(36 + i % 61, i % 2 == 0); m.cursors(i % 8); m.batteryLevel(i % 5, true); m.usb(i % 2 == 0)\n"
      "  m.displayValueAsync(tostring(i)); m.digitKeyPush(i % 10); m.digitKeyEnter()\n"
      "  m.pedalDataIn(i % 256); m.getRawData(); m.pedalSetMode(i % 5); m.setPolarity(i % 2)\n"
      "  m.setBatteryLevel(8700 + i); m.getBatteryIndicationLevel(); m.stopAutoPowerOffCount(); m.startAutoPowerOffCount()\n"
      "  m.getUsbMediaState(); m.pollUsbMediaConnection(); m.getFileListSize(); m.getCurrentSongIndex()\n"
      "  if i % 5 == 0 then m.updateLcd() end\n"
      "end\n"
      "m.nameDisp('done', 1, 1, 0); m.nameDisp('script', 1, 1, 1); m.updateLcd()\n";
  const bool bRan = luaL_dostring(L, kScript) == LUA_OK;
  EXPECT_TRUE(bRan) << lua_tostring(L, -1);
  bDone = true;
  oKeys.join();
  oUi.join();
  lua_close(L);
  uint8_t abyUpper[65] = {}, abyLower[65] = {};
  api::lcd::renderText("done", abyUpper, 65, 1, 1);
  api::lcd::renderText("script", abyLower, 65, 1, 1);
  api::lcd::nameDisp("done", 1, 1, 0);
  api::lcd::nameDisp("script", 1, 1, 1);
  api::lcd::updateLcd();
  oRig.panel().waitFor(
      [&](const hostboard::PanelModel& t) {
        return std::equal(abyUpper, abyUpper + 65, t.upperLine) && std::equal(abyLower, abyLower + 65, t.lowerLine);
      },
      5000);
  oRig.frames();
  const hostboard::PanelModel m = oRig.panel().model();
  EXPECT_EQ(0u, m.strayBytes);
  EXPECT_TRUE(std::equal(abyUpper, abyUpper + 65, m.upperLine));
  EXPECT_TRUE(std::equal(abyLower, abyLower + 65, m.lowerLine));
}
