/*
 * Calls each command in the table and compares the exact bytes that reach the panel. A frame is
 * F0, the number of data bytes, a group, a command and then the data. One rig serves all rows, and
 * reading its frames also empties it, so a row that expects nothing proves that its call sent
 * nothing.
 */
#include <gtest/gtest.h>

#include <functional>

#include "DeviceTestKit.h"
#include "services/PanelCommands.h"
#include "ui/core/LcdModel.h"

namespace {
// One command call and the frames it must produce. An empty list means that the call is ignored.
struct SCase {
  const char* m_pszName;
  std::function<void()> m_fnSend;
  std::vector<std::string> m_vFrames;
};
}  // namespace

// Every frame the system sends outside the LCD model's updates.
TEST(PanelCommandsTest, EveryFrame) {
  test::RecordingSeams oSeams;
  test::PanelRig oRig;
  ASSERT_TRUE(oRig.ready());
  // LED number and level are cut to their low eight bits: 0x1FF goes out as FF and 0x180 as 80.
  // Analog command 0 sends its flag inverted, 1 as 00 and 0 as 01. Of the calibration steps 0 to 4
  // the last sends nothing. The calibration values are passed as low, high, centre but go out as
  // low, centre, high. The keyboard call takes the mark's position and not a note number, so 24 is
  // sent as 18.
  const SCase kaCases[] = {
      {"status request", [] { panelRequestStatus(); }, {"F0 01 7F 00 01"}},
      {"start-up", [] { panelSendStartup(); }, {"F0 01 7F 01 01"}},
      {"power-off", [] { panelSendPowerOff(); }, {"F0 01 7F 02 01"}},
      {"system command 3 sends nothing", [] { panelSendSystemCommand(3); }, {}},
      {"system command -1 sends nothing", [] { panelSendSystemCommand(-1); }, {}},
      {"LED off", [] { panelSendLedCommand(PanelLed_Off, 13, 127); }, {"F0 02 0E 00 0D 7F"}},
      {"LED level", [] { panelSendLedCommand(PanelLed_Level, 35, 80); }, {"F0 02 0E 01 23 50"}},
      {"LED blink", [] { panelSendLedCommand(PanelLed_Blink, 14, 127); }, {"F0 02 0E 02 0E 7F"}},
      {"stored mark", [] { panelSendLedCommand(PanelLed_StoredMark, 30, 127); }, {"F0 02 0E 04 1E 7F"}},
      {"LCD test pattern", [] { panelSendLedCommand(PanelLed_LcdTestPattern, 10, 0); }, {"F0 02 0E 05 0A 00"}},
      {"flash", [] { panelSendLedCommand(PanelLed_Flash, 28, 127); }, {"F0 02 0E 06 1C 7F"}},
      {"all red", [] { panelSendLedCommand(PanelLed_AllRed, 127, 0); }, {"F0 02 0E 07 7F 00"}},
      {"all green", [] { panelSendLedCommand(PanelLed_AllGreen, 0, 0); }, {"F0 02 0E 08 00 00"}},
      {"values taken as bytes", [] { panelSendLedCommand(1, 0x1FF, 0x180); }, {"F0 02 0E 01 FF 80"}},
      {"analog command 0", [] { panelSendAnalogCommand0(1); }, {"F0 01 0F 00 00"}},
      {"analog command 0, flag 0", [] { panelSendAnalogCommand0(0); }, {"F0 01 0F 00 01"}},
      {"calibration steps", [] { for (int s = 0; s <= 4; ++s) panelSendJoystickCalibrationStep(s); },
       {"F0 01 0F 01 00", "F0 01 0F 01 01", "F0 01 0F 01 02", "F0 01 0F 01 03"}},
      {"calibration values", [] { panelSendJoystickCalibration(2624, 13744, 8184, 2624, 13744, 8184); },
       {"F0 0D 0F 01 02 A4 00 FF 01 5B 03 A4 00 FF 01 5B 03"}},
      {"clear all at once", [] { api::lcd::sendClearAllNow(); }, {"F0 01 0C 00 00"}},
      {"key marks at once", [] { api::lcd::keyboard(24, true); api::lcd::keyboard(60, false); },
       {"F0 01 0C 12 18", "F0 01 0C 11 3C"}},
  };
  for (const SCase& rk : kaCases) {
    SCOPED_TRACE(rk.m_pszName);
    rk.m_fnSend();
    EXPECT_EQ(rk.m_vFrames, oRig.hexFrames());
  }
}
