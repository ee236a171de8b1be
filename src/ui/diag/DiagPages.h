#pragma once
// Diagnosis pages: the start wait, the main-board checks, the DC-jack and battery test, the
// result, the pause and the auto power-off test; the shared conventions of all diagnosis
// pages (reporting a step, LED 29, all LEDs off, a text on a line). The pages run on the UI
// thread; their process-wide state is the diagnosis's (Diagnosis.h, SDiagPageState).
#include "ui/ProductController.h"

namespace m52600 {
namespace ui {

namespace diag {
// LED 29 (OCTAVE +), the operator's "go on" lamp.
void setGoOnLed(bool on);
void allLedsOff();
// The text on line 0 (upper) or 1 (lower), font 0 and centred unless given.
void showLine(const char* text, int line, int font = 0, int align = 1);
void clearNumberFields();
// While on, the diagnosis audio path scales its output by the master volume (any thread
// reads it); the reset (start-up) turns it off and mutes the digital amplifier.
void setOutputGain(bool on);
bool isOutputGainOn();
void resetOutputGain();
}  // namespace diag

// Every red or every green LED of the panel on or off (one frame each).
void setAllRedLeds(bool on);
void setAllGreenLeds(bool on);

// One of the panel's LCD test patterns (10 for any higher number).
void setLcdTestPattern(int n);

// The pages of this file for their ids; null for any other id.
ProductController* buildDiagnosisPage(int id);

class DiagWaitStartTestPage : public ProductController {
 public:
  DiagWaitStartTestPage();
  void onSwitch(int, int) override {}
};

class DiagResultPage : public ProductController {
 public:
  DiagResultPage();
  void onSwitch(int, int) override {}
};

class DiagUsbToDeviceCurrentPage : public ProductController {
 public:
  DiagUsbToDeviceCurrentPage();
  ~DiagUsbToDeviceCurrentPage() override;
  void onSwitch(int id, int state) override;
  void onJigStep(int step) override;
};

// Red, then green, then (through the jig or OCTAVE -) all off.
class DiagPanelAllLedPage : public ProductController {
 public:
  DiagPanelAllLedPage();
  ~DiagPanelAllLedPage() override;
  void onSwitch(int id, int state) override;
  void onJigStep(int step) override;

 private:
  void enter(int state);
  int m_state = 0;
};

class DiagKisPausePage : public ProductController {
 public:
  DiagKisPausePage();
  void onSwitch(int id, int state) override;
  void onJigStep(int step) override;
};

// Runs the seven board checks by button and turns off the LED of each that passed.
class DiagMainBoardInternalTestPage : public ProductController {
 public:
  DiagMainBoardInternalTestPage();
  ~DiagMainBoardInternalTestPage() override;
  void onTimer() override;
  void onSwitch(int id, int state) override;
};

class DiagDcJackDetectionPage : public ProductController {
 public:
  DiagDcJackDetectionPage();
  void onTimer() override;
  void onSwitch(int id, int state) override;
  void onDcJack(int state) override;
  void onBattery(int level) override;

 private:
  int m_state = 0;
  int m_lastLevel = -1;
  int m_count = 0;
  int m_ticks = 0;
};

class DiagAutoPowerOffPage : public ProductController {
 public:
  DiagAutoPowerOffPage();
  void onTimer() override;
  void onSwitch(int id, int state) override;
  void onJigStep(int step) override;

 private:
  void enter(int state);
};

// The audio paths: phones and audio-in detection, then the test tone's level on each input
// channel through the phones and the line loop, and the noise floor, step by step.
class DiagAudioPage : public ProductController {
 public:
  DiagAudioPage();
  ~DiagAudioPage() override;
  void onTimer() override;
  void onSwitch(int id, int state) override;
  int step() const { return m_step; }

 private:
  void setStep(int step);
  void readDetectors();
  // A level step: true when the reading of this tick counts.
  void levelTick(bool good);

  int m_step = -1;
  bool m_phones = false;
  bool m_audioIn = false;
  bool m_toneRunning = false;
};

// The prompt of each audio step (19).
const char* diagAudioPrompt(int step);

// The internal test: the panel check, then the items one at a time as the jig (or the page
// after a pass) asks for them with Message_JigValue, each shown, run and reported.
class DiagInternalTestPage : public ProductController {
 public:
  DiagInternalTestPage();
  void onTimer() override;
  void onSwitch(int id, int state) override;
  void onJigValue(int item, int subtype) override;

 private:
  static void restart();
  static void showFailure(int item, int subtype, int result);
  static void postNext(int item, int subtype);
};

namespace diag {
// The key test: every key from the top (60, "C 7") down to the bottom (0, "C 2"), one at a
// time within the jig's velocity window; done when the bottom key is released.
void startKeyTest();
void keyTestNote(int key, bool on, int velocity);
bool isKeyTestDone();
int keyTestPromptKey();
const char* diagKeyName(int key);  // "C 2" .. "C 7"; "" outside 0..60
}  // namespace diag

class DiagKeyScannerPage : public ProductController {
 public:
  DiagKeyScannerPage();
  ~DiagKeyScannerPage() override;
  void onKeyboardNote(int note, bool isNoteOn, int velocity) override;
  void onSwitch(int id, int state) override;
  void onJigStep(int step) override;

 private:
  static void showPrompt();
};

// Every switch with its LED, in the table's order: press and release the switch shown.
class DiagPanelSwitchesPage : public ProductController {
 public:
  DiagPanelSwitchesPage();
  ~DiagPanelSwitchesPage() override;
  void onSwitch(int id, int state) override;
  void onJigStep(int step) override;

 private:
  void showRow(int row);
  bool otherHeld(int rowSwitch) const;
  uint8_t m_held[50] = {};
};

// The switch test's row count and the switch, LED (38: none) and name of a row.
struct DiagSwitchLedRow {
  int switchId;
  int ledId;
  const char* name;
};
constexpr int kDiagSwitchRows = 55;
const DiagSwitchLedRow& diagSwitchLedRow(int row);
int diagSwitchRow();

// The joystick's travel on each axis, ends then centre; the calibration page also feeds the
// joystick calibration and stores it at the end.
class DiagJoystickTestPage : public ProductController {
 public:
  explicit DiagJoystickTestPage(bool calibration);
  ~DiagJoystickTestPage() override;
  void onTimer() override;
  void onSwitch(int id, int state) override;
  void onAnalog(int id, int value) override;
  void onJigStep(int step) override;
  // The step of the page kind (0 X ends, 1 X centre, 2 Y ends, 3 Y centre; -1 before use).
  static int joystickStep(bool calibration);

 private:
  void enter(int step);
  bool isLow(int value) const;
  bool isHigh(int value) const;
  bool isCentre(bool x, int value) const;
  int& step();

  bool m_calibration;
  bool m_jigMode = false;
  int m_ticks = -5;
  bool m_started = false;
  int m_value[2] = {-1, -1};  // X, Y
  int m_shown[2] = {-1, -1};
  uint8_t m_low[2] = {}, m_high[2] = {}, m_centre[2] = {};
};
class DiagPanelJoystickPage : public DiagJoystickTestPage {
 public:
  DiagPanelJoystickPage() : DiagJoystickTestPage(false) {}
};
class DiagPanelJoystickCalibrationPage : public DiagJoystickTestPage {
 public:
  DiagPanelJoystickCalibrationPage() : DiagJoystickTestPage(true) {}
};

// The slider to 0, to the top and back, then the dial 24 steps up and 24 down.
class DiagPanelMasterVolumePage : public ProductController {
 public:
  DiagPanelMasterVolumePage();
  ~DiagPanelMasterVolumePage() override;
  void onTimer() override;
  void onSwitch(int id, int state) override;
  void onAnalog(int id, int value) override;
  void onDial(int id, int delta) override;
  void onJigStep(int step) override;
  static int state();

 private:
  static void dialDisplay();
  int m_value = -1;
  int m_handled = -1;
};

// The dial alone: from its zero 24 steps up, then 24 down. Only opened by its id.
class DiagPanelEncoderPage : public ProductController {
 public:
  DiagPanelEncoderPage();
  void onSwitch(int id, int state) override;
  void onDial(int id, int delta) override;

 private:
  void display();
  int m_state = 0;  // 0 at the zero, 1 up to +24, 2 down to -24
  int m_position = 0;
};

// The LCD: all segments on, the test pattern, then the patterns in turn.
class DiagPanelLcdPage : public ProductController {
 public:
  DiagPanelLcdPage();
  void onTimer() override;
  void onSwitch(int id, int state) override;
  void onJigStep(int step) override;

 private:
  void enter(int step);
  int m_pattern = -1;
  bool m_done = false;
};

// The pedal's full travel: up (Max), down (min), up again, each held for a few readings.
class DiagPedalPage : public ProductController {
 public:
  DiagPedalPage();
  void onTimer() override;
  void onSwitch(int id, int state) override;
  void onJigStep(int step) override;
};

// Left, right and both speakers with fixed test tones; in boot mode 8 the slider sets the
// tone's volume and no switch acts.
class DiagSpeakerPage : public ProductController {
 public:
  DiagSpeakerPage();
  ~DiagSpeakerPage() override;
  void onAnalog(int id, int value) override;
  void onSwitch(int id, int state) override;
  void onJigStep(int step) override;

 private:
  void enter(int type);
  int m_type = 0;
  bool m_mode11 = false;
  bool m_mode8 = false;
};

// The auto power-off page's state (0 unplug, 1 push, 2 off) for tests.
int autoPowerOffPageState();

}  // namespace ui
}  // namespace m52600
