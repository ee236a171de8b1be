#pragma once
// Everything that receives UI messages: the front controllers and every page. One operation a
// message kind; all but onSwitch do nothing unless a class supplies its own.
#include "app/hub/ChordData.h"

namespace ui_core {
class Controller {
 public:
  virtual ~Controller() = default;
};
}  // namespace ui_core

namespace m52600 {
namespace ui {

class ProductController : public ui_core::Controller {
 public:
  virtual void onTimer() {}
  virtual void onSwitch(int id, int state) = 0;
  virtual void onAnalog(int, int) {}
  virtual void onKeyboardNote(int, bool, int) {}
  virtual void onDial(int, int) {}
  virtual void onDcJack(int) {}
  virtual void onBattery(int) {}
  virtual void onChord(const application::chord::ChordData&) {}
  virtual void onBarHead(int, int) {}
  virtual void onBeat(int, int) {}
  virtual void onArrangerStatus(int, int) {}
  virtual void onPageChange(int*) {}
  virtual void onStyleActivated() {}
  virtual void onZoneActivity(int) {}
  virtual void onPlaybackEnded() {}
  virtual void onJigStep(int) {}
  virtual void onJigValue(int, int) {}
  virtual void onDigitValue(int) {}
  virtual void onUsbMediaState(int) {}
};

}  // namespace ui
}  // namespace m52600

// Every message operation above as an override, for the classes that take each one
// themselves (a front controller hands each to its page).
#define M52600_UI_MESSAGE_OVERRIDES                                             \
  void onTimer() override;                                                     \
  void onSwitch(int id, int state) override;                                   \
  void onAnalog(int id, int value) override;                                   \
  void onKeyboardNote(int note, bool isNoteOn, int velocity) override;         \
  void onDial(int id, int delta) override;                                     \
  void onDcJack(int state) override;                                           \
  void onBattery(int level) override;                                          \
  void onChord(const application::chord::ChordData& chord) override;           \
  void onBarHead(int source, int value) override;                              \
  void onBeat(int source, int value) override;                                 \
  void onArrangerStatus(int item, int state) override;                         \
  void onPageChange(int* pageId) override;                                     \
  void onStyleActivated() override;                                            \
  void onZoneActivity(int code) override;                                      \
  void onPlaybackEnded() override;                                             \
  void onJigStep(int step) override;                                           \
  void onJigValue(int item, int value) override;                               \
  void onDigitValue(int value) override;                                       \
  void onUsbMediaState(int state) override
