/*
 * Builds the command frames for the front panel and queues them through panelSend. Each helper
 * packs its arguments into data bytes and hands them to panelSendFrame, which puts a four-byte
 * header in front. Nothing here waits for a reply or reports whether the frame was queued.
 */
#include "services/PanelCommands.h"

#include "services/PanelLink.h"

// The length byte counts the data alone: panelSendPowerOff gives F0 01, the system group, 02 01.
// More than 127 data bytes are refused before anything is queued. The frame goes out in one
// panelSend call, so other threads' bytes cannot land inside it.
void panelSendFrame(uint8_t byGroup, uint8_t byCommand, const uint8_t* pbyData, size_t uLength) {
  if (uLength > 0x7F) return;
  uint8_t abyFrame[4 + 0x7F];
  abyFrame[0] = 0xF0;
  abyFrame[1] = uint8_t(uLength);
  abyFrame[2] = byGroup;
  abyFrame[3] = byCommand;
  for (size_t i = 0; i < uLength; ++i) abyFrame[4 + i] = pbyData[i];
  panelSend(abyFrame, 4 + uLength);
}

void panelSendSystemCommand(int command) {
  if (command < 0 || command > 2) return;
  const uint8_t byOne = 1;
  panelSendFrame(PanelGroup_System, uint8_t(command), &byOne, 1);
}
void panelRequestStatus() { panelSendSystemCommand(0); }
void panelSendStartup() { panelSendSystemCommand(1); }
void panelSendPowerOff() { panelSendSystemCommand(2); }

// Index and value keep only their low eight bits, so 256 would be sent as 0.
void panelSendLedCommand(int command, int index, int value) {
  const uint8_t abyData[2] = {uint8_t(index), uint8_t(value)};
  panelSendFrame(PanelGroup_Led, uint8_t(command), abyData, 2);
}

// The lowest bit is inverted: flag 1 sends 0 and flag 0 sends 1.
void panelSendAnalogCommand0(int flag) {
  const uint8_t byData = uint8_t(flag ^ 1);
  panelSendFrame(PanelGroup_Analog, 0, &byData, 1);
}

// Shares group and command with panelSendJoystickCalibration. Step 2 sends the same 02 that opens
// the longer frame, so the length tells them apart.
void panelSendJoystickCalibrationStep(int step) {
  if (step < 0 || step > 3) return;
  const uint8_t byData = uint8_t(step);
  panelSendFrame(PanelGroup_Analog, 1, &byData, 1);
}

// Sub-command 02, then each value as (v >> 4) & 0xFF, (v >> 12) & 0xFF, in the order
// xLow, xCenter, xHigh, yLow, yCenter, yHigh.
void panelSendJoystickCalibration(int xLow, int xHigh, int xCenter, int yLow, int yHigh, int yCenter) {
  // The centre moves between low and high here; the parameters have it last.
  const int anValues[6] = {xLow, xCenter, xHigh, yLow, yCenter, yHigh};
  uint8_t abyData[13];
  abyData[0] = 0x02;
  for (int i = 0; i < 6; ++i) {
    const uint32_t v = uint32_t(anValues[i]);
    // The low four bits are dropped and the low byte goes first: 0x12340 is sent as 34 12.
    abyData[1 + 2 * i] = uint8_t(v >> 4 & 0xFF);
    abyData[2 + 2 * i] = uint8_t(v >> 12 & 0xFF);
  }
  panelSendFrame(PanelGroup_Analog, 1, abyData, sizeof abyData);
}

void panelSendLcdClearAll() {
  const uint8_t byZero = 0;
  panelSendFrame(PanelGroup_Lcd, PanelLcd_ClearAll, &byZero, 1);
}

void panelSendLcdKeyOn(int key) {
  const uint8_t byKey = uint8_t(key);
  panelSendFrame(PanelGroup_Lcd, PanelLcd_KeyOn, &byKey, 1);
}

void panelSendLcdKeyOff(int key) {
  const uint8_t byKey = uint8_t(key);
  panelSendFrame(PanelGroup_Lcd, PanelLcd_KeyOff, &byKey, 1);
}
