#pragma once
// The pedal socket: a damper pedal, an expression pedal, a foot switch or the quarter-tone
// pedal. The key scanner's readings (0..255) are mapped over the calibrated travel, turned the
// right way by the polarity and sent as controller messages to the MIDI hub (channel 1, source
// 0), or switch the quarter-tone pedal state; the calibration measures the travel and keeps it
// in "/home/root/tmp/pedalCalibration.json".
//
// dataInput runs on the key-scanner thread, the setters and the calibration on the UI or the
// script thread: the mapping, the last output and the calibration's working range are under
// one small lock; the calibrated range is published as one word, the modes are atomics.
//
// The state these functions keep is one object's, CPedal (PedalObject.h).
namespace api {
namespace pedal {

enum OperationMode : int {
  OperationMode_AssOff = 0,
  OperationMode_Damper = 1,
  OperationMode_Expression = 2,
  OperationMode_QuarterTone = 3,
  OperationMode_FootSwitch = 4,
  OperationMode_Unknown = 5,
  OperationMode_Calibration = 6,
};

enum Polarity : int { Polarity_Minus = 0, Polarity_Plus = 1 };

enum CalibrationState : int {
  CalibrationState_Unknown = 0,
  CalibrationState_CalibratingMin = 1,
  CalibrationState_CalibratingMax = 2,
  CalibrationState_CalibrationFinished = 3,
};

// Current and saved mode := mode (0..4, others keep the modes), then the calibration file is
// loaded: a missing file is written with the default travel 75..170; a file that cannot be
// used (broken JSON, members missing or of other types, numbers outside 0..255 or max not
// above min) leaves the default travel, with a diagnostic.
void initialize(OperationMode mode = OperationMode_Damper);
// Modes 0..4 only. Saved mode := mode, last output forgotten; the current mode follows unless
// a calibration runs.
void setMode(int mode);
int getMode();
// Polarity_Minus or Polarity_Plus (others ignored); the rest position is then processed as a
// reading, so the output returns to released.
void setPolarity(int polarity);
int getPolarity();
void dataInput(int raw);  // 0..255, clamped
int getRawData();         // -1 before the first reading

void enterCalibration();
// Only while a calibration runs: the minimum is taken, then the maximum. The finish adopts and
// writes the measured travel when both ends were seen and max is above min; otherwise it prints
// a diagnostic, keeps the stored travel and measures the minimum again.
void nextCalibration();
void cancelCalibration();
int getCalibrationState();

}  // namespace pedal
}  // namespace api

namespace pedal {
constexpr const char* kCalibrationFile = "/home/root/tmp/pedalCalibration.json";
constexpr int kDefaultMin = 75;
constexpr int kDefaultMax = 170;
// The travel the mapping uses now ({min, max}) and the travel last measured.
void calibratedRange(int& rnMin, int& rnMax);
void workingRange(int& rnMin, int& rnMax);
// Back to the start state (mode Unknown, nothing loaded); for tests.
void resetPedal();
}  // namespace pedal
