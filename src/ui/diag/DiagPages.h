#pragma once
// Diagnosis pages: the start wait, the main-board checks, the DC-jack and battery test, the
// result, the pause and the auto power-off test; the shared conventions of all diagnosis
// pages (reporting a step, LED 29, all LEDs off, a text on a line).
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
}  // namespace diag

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

// The auto power-off page's state (0 unplug, 1 push, 2 off) for tests.
int autoPowerOffPageState();

}  // namespace ui
}  // namespace m52600
