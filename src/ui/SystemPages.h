#pragma once
// The small pages of normal operation: the setting page over the 27 setting items, the error
// popup, the delete question of a user song, the version page, the pedal calibration, the
// factory reset and the demo songs. The pedal-calibration and factory-reset pages are the first
// pages of their special boot modes, the version page that of boot mode 7. UI thread.
#include "ui/ProductController.h"

namespace m52600 {
namespace ui {

class SettingBasePage : public ProductController {
 public:
  SettingBasePage();
  ~SettingBasePage() override;
  void onTimer() override;
  void onSwitch(int id, int state) override;
  void onKeyboardNote(int note, bool isNoteOn, int velocity) override;
  void onDial(int id, int delta) override;
  void onDigitValue(int value) override;
  virtual void showCurrentSettingItem();
  int item() const { return m_item; }

 private:
  void moveToItem(int step);
  void pushDigit(int digit);
  void abandonDigitEntry();
  void digitRule(int id);
  void press(int id);
  void repeat(int id);
  void release(int id);
  int m_item = 0;
  bool m_splitPointSet = false;
  bool m_digitEntryActive = false;
  bool m_minusFlag = false;
  bool m_plusFlag = false;
};

class ShowErrorPage : public ProductController {
 public:
  ShowErrorPage();
  void onSwitch(int id, int state) override;
};

class SongDeletePage : public ProductController {
 public:
  SongDeletePage();
  ~SongDeletePage() override;
  void onTimer() override;
  void onSwitch(int id, int state) override;
  void onDial(int id, int delta) override;

 private:
  void showChoice(bool yes);
  bool m_yes = false;
  bool m_done = false;
};

class ShowVersionPage : public ProductController {
 public:
  ShowVersionPage();
  void onSwitch(int id, int state) override;
  void onStyleActivated() override;
};

class PedalCalibrationPage : public ProductController {
 public:
  PedalCalibrationPage();
  void onSwitch(int id, int state) override;
};

class FactoryResetPage : public ProductController {
 public:
  FactoryResetPage();
  void onTimer() override;
  void onSwitch(int id, int state) override;
  void onDial(int id, int delta) override;
};

class DemoSongPage : public ProductController {
 public:
  DemoSongPage();
  ~DemoSongPage() override;
  void onTimer() override;
  void onSwitch(int id, int state) override;
  void onDial(int id, int delta) override;
  void onBarHead(int source, int value) override;
  void onPlaybackEnded() override;
  int demoIndex() const { return m_index; }
  bool isStartPending() const { return m_startPending; }

 private:
  void selectDemoSong(int n);
  void step(int delta);
  bool m_entered = false;
  bool m_startPending = false;
  int m_ticks = 0;
  int m_index = 0;
};

// The page of the main mode: the current mode's page, the previous mode's in demo mode.
void requestMainModePage();
// Builds the pages above for their ids; null for the others.
ProductController* buildSystemPage(int id);

// The process-wide states of the pages: pedal-calibration step (0 ready, 1 measuring,
// 2 completed), factory-reset state (0 asking, 1 processing, 2 completed) and choice, the
// delete question's tick counter and the setting page's SHIFT-used byte.
int pedalCalibrationStep();
int factoryResetState();
// All of them back to their start (tests).
void resetSystemPages();
void resetSongDeleteCounter();
void resetSettingShiftUsed();

}  // namespace ui
}  // namespace m52600
