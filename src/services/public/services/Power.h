#pragma once
// Power, battery and auto power-off: the orderly power-off sequence, the auto power-off timer
// driven by the UI tick, the battery readings with their 4-reading average and the indication
// level, and the power adapter (DC jack) state.
//
// Threads: the key-scanner thread stores the readings and the DC jack, and its FC frame starts
// the power-off on a thread of its own; the UI thread runs the ticks and resets the idle counter; the script calls any of
// them. The ring and its average are under one byte spin lock, every other value is atomic. One
// power-off sequence runs at a time: a trigger while one runs returns at once. Once a
// sequence has run, the ticks do not start it again (the power is about to go); powerOff
// itself (the power button, the script) repeats every step. The sequence blocks its caller
// for seconds (shell commands, a 2 s wait), and the auto power-off runs it on the UI thread.
// It stops the audio thread through its flag; the audio thread itself calls nothing here.
//
// The state these functions keep is one object's, CPower (PowerObject.h).

namespace api {
namespace power {

enum BatteryIndicationLevel : int {
  BatteryIndicationLevelNone = 0,
  BatteryIndicationLevelEmptyAlert = 1,
  BatteryIndicationLevelLow = 2,
  BatteryIndicationLevelHigh = 3,
};

constexpr int BatteryLevelLow = 8680;
constexpr int BatteryLevelEmptyAlert = 4064;
constexpr int BatteryLevelEmpty = 1240;
constexpr int BatteryLevelNiMhLow = 7784;
constexpr int BatteryLevelNiMhEmptyAlert = 4944;
constexpr int BatteryLevelNiMhEmpty = 3108;

// The settings bytes this service reads.
constexpr int kAutoPowerOffSettingIndex = 18;  // 0 off, 1..5: 5, 10, 30, 60, 120 minutes
constexpr int kBatteryTypeSettingIndex = 19;   // 0 Alkaline, 1 Ni-MH

void powerOff();
void setAutoPowerOffTime();
void autoPowerOffTick();
void resetAutoPowerOffCounter();
void stopAutoPowerOffCount();
void startAutoPowerOffCount();
namespace batteryLevelBuffer {
void init();
}
void setDcJack(bool connected);
bool isDcJackConnected();
void requestDcJackData();   // D1 00 to the key scanner
void requestBatteryData();  // D0 01 to the key scanner
void batteryTick();
void setBatteryLevel(int reading);
int getBatteryLevel();
BatteryIndicationLevel getBatteryIndicationLevel();
bool isBatteryEmptyAlert();
bool isBatteryEmpty();

// The auto power-off timeout in seconds (0 when off) and the idle seconds counted so far.
int autoPowerOffTimeout();
int autoPowerOffSeconds();
int batteryAverage();
// How many power-off sequences have run to their end.
int powerOffRuns();

// Every value back to its start (tests).
void resetPowerState();

}  // namespace power
}  // namespace api
