#pragma once
// The panel's command frames: F0, length L, group, command, L data bytes. Every sender builds
// its frame whole in a local buffer and hands it to panelSend in one call, so frames from
// different threads never interleave.
#include <cstddef>
#include <cstdint>

#include "ui/core/LcdCommands.h"

enum PanelCommandGroup : uint8_t { PanelGroup_Lcd = 0x0C, PanelGroup_Led = 0x0E, PanelGroup_Analog = 0x0F, PanelGroup_System = 0x7F };

enum PanelLedCommand : int {
  PanelLed_Off = 0,
  PanelLed_Level = 1,
  PanelLed_Blink = 2,
  PanelLed_StoredMark = 4,
  PanelLed_LcdTestPattern = 5,
  PanelLed_Flash = 6,
  PanelLed_AllRed = 7,
  PanelLed_AllGreen = 8,
};

// Any frame: F0 L group command data (L at most 0x7F).
void panelSendFrame(uint8_t byGroup, uint8_t byCommand, const uint8_t* pbyData, size_t uLength);

// System group: nothing is sent for a command above 2.
void panelSendSystemCommand(int command);
void panelRequestStatus();  // F0 01 7F 00 01
void panelSendStartup();    // F0 01 7F 01 01
void panelSendPowerOff();   // F0 01 7F 02 01

// F0 02 0E command index value, each taken as a byte.
void panelSendLedCommand(int command, int index, int value);

// Analog group.
void panelSendAnalogCommand0(int flag);  // F0 01 0F 00 (flag ^ 1)
void panelSendJoystickCalibrationStep(int step);  // 0..3, nothing above
void panelSendJoystickCalibration(int xLow, int xHigh, int xCenter, int yLow, int yHigh, int yCenter);

// LCD frames sent at once.
void panelSendLcdClearAll();
void panelSendLcdKeyOn(int key);
void panelSendLcdKeyOff(int key);
