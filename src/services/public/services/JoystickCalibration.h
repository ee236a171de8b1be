#pragma once
// The joystick's travel: the lower end, centre and upper end of both 14-bit axes, kept in
// "/home/root/tmp/joystickCalibration.json", sent to the panel at start-up and after a
// calibration, and measured anew by the diagnosis joystick page. UI thread (the page) or the
// main thread at start-up.

struct JoystickCalibration {
  int xLow, xHigh, xCenter, yLow, yHigh, yCenter;
};

constexpr const char* kJoystickCalibrationFile = "/home/root/tmp/joystickCalibration.json";
constexpr JoystickCalibration kDefaultJoystickCalibration = {2624, 13744, 8184, 2624, 13744, 8184};

// At start-up, outside the special boot modes: loadJoystickCalibration.
void initJoystickCalibration();
// A missing file is written with the defaults; a file that cannot be used (broken JSON, a
// member missing or of another type, a number outside 0..16383) gives the defaults, with a
// diagnostic. The values are then sent to the panel.
void loadJoystickCalibration();
// State 1, calibration step 0 to the panel, the working values all -1.
void enterJoystickCalibration();
// While calibrating: the axis' centre is the value, its ends widen to it.
void joystickCalibrationInput(int isX, int value);
// State 2, step 1 to the panel; the working ends narrowed by 128. An axis is taken only when
// its low < centre < high within 0..16383; the taken values are written and sent to the panel,
// the others keep what was stored (with a diagnostic). True only when both axes were taken.
bool finishJoystickCalibration();
// State 0, step 1 to the panel; the stored values stay.
void cancelJoystickCalibration();

// 0 idle, 1 calibrating, 2 finished.
int joystickCalibrationState();
// The values in use (loaded or last calibrated) and the working values of a calibration.
JoystickCalibration joystickCalibration();
JoystickCalibration joystickCalibrationWorkingValues();
// Back to the defaults and state 0; for tests.
void resetJoystickCalibration();
