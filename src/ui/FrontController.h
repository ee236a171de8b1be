#pragma once
// The normal-operation front controller in its least form: it builds the first page and hands
// every message to the current page; a page-change message changes the page.
#include "ui/ProductController.h"

namespace m52600 {
namespace ui {

class FrontController : public ProductController {
 public:
  ~FrontController() override;
  // The first page: the version page when the panel asked for it, else the style page.
  void startUp(bool startWithVersionPage);
  ProductController* page() const { return m_page; }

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

 protected:
  ProductController* m_page = nullptr;
};

// The diagnosis front controller in its least form: the first diagnosis page, then the same
// forwarding.
class FrontControllerForDiagnosis : public FrontController {
 public:
  void startUp();
};

}  // namespace ui
}  // namespace m52600
