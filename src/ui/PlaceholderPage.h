#pragma once
// The page built for an id whose page class does not exist yet: it does nothing but note
// each call it receives in the UI call log, when one is attached.
#include <string>
#include <vector>

#include "ui/ProductController.h"

namespace m52600 {
namespace ui {

// Attaches the log the placeholder pages append to ("page 0: onSwitch(3,1)"); null detaches.
// UI thread only.
void setUiCallLog(std::vector<std::string>* log);
void logUiCall(const char* format, ...) __attribute__((format(printf, 1, 2)));

class PlaceholderPage : public ProductController {
 public:
  explicit PlaceholderPage(int id);
  ~PlaceholderPage() override;
  int id() const { return m_id; }

  void onTimer() override;
  void onSwitch(int id, int state) override;
  void onAnalog(int id, int value) override;
  void onKeyboardNote(int note, bool isNoteOn, int velocity) override;
  void onDial(int id, int delta) override;
  void onDcJack(int state) override;
  void onBattery(int level) override;
  void onChord(const application::chord::ChordData& chord) override;
  void onBarHead(int source, int value) override;
  void onBeat(int source, int value) override;
  void onArrangerStatus(int item, int state) override;
  void onPageChange(int* pageId) override;
  void onStyleActivated() override;
  void onZoneActivity(int code) override;
  void onPlaybackEnded() override;
  void onJigStep(int step) override;
  void onJigValue(int item, int value) override;
  void onDigitValue(int value) override;
  void onUsbMediaState(int state) override;

 private:
  int m_id;
};

}  // namespace ui
}  // namespace m52600
