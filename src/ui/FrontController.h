#pragma once
// The front controllers. Every UI message reaches one first. The normal-operation controller
// does what must happen whatever page is shown (switch hold and repeat, the tick's USB, power,
// battery and display work, the auto power-off reset on input, the chord and battery fields,
// the quarter-tone pedal's key marks, the free-running beat clock's click, SHIFT + SONG) and
// then hands the message to the current page. The diagnosis controller keeps the switch table
// and hands everything on.
#include <atomic>
#include <cstdint>

#include "ui/ProductController.h"

namespace m52600 {
namespace ui {

// Owns the current page and hands each message to it (nothing without a page).
class PageForwarder : public ProductController {
 public:
  ~PageForwarder() override;
  ProductController* page() const { return m_page; }

  M52600_UI_MESSAGE_OVERRIDES;

 protected:
  ProductController* m_page = nullptr;
};

class FrontController : public PageForwarder {
 public:
  // Clears the switch table, builds the first page (the version page when the panel asked for
  // it, else the style page) and starts the metronome, display, song list and power services.
  void startUp(bool startWithVersionPage);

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
  void onPageChange(int* pageId) override;
  void onStyleActivated() override;
  void onZoneActivity(int code) override;
  void onUsbMediaState(int state) override;
  void onJigStep(int) override {}
  void onJigValue(int, int) override {}

 private:
  void refreshBatteryIndicator();
  // Source 2 clicks the metronome; the others pass by the transport state. True when the
  // event goes on to the page.
  bool passBeatEvent(int source, bool barHead);
};

// The diagnosis controller: opens the boot mode's first test page, keeps the USB icon and
// the auto power-off counter going, and steps through the test sequence with the CATEGORY
// buttons (boot modes 1, 11 and 13) before it hands each message to the page.
class FrontControllerForDiagnosis : public PageForwarder {
 public:
  // Starts the key scanner, asks for the DC-jack state, waits and opens the first page.
  void startUp();
  void onTimer() override;
  void onSwitch(int id, int state) override;
  void onAnalog(int id, int value) override;
  void onKeyboardNote(int note, bool isNoteOn, int velocity) override;
  void onDial(int id, int delta) override;
  void onPageChange(int* pageId) override;

  // The first page of a boot mode.
  static int firstPageOf(int bootMode);

 private:
  void navigateCategory(int id);
};

// The pause before the first diagnosis page (500 ms; tests shorten it).
void setDiagnosisStartDelayMs(int ms);

// The zone code kept while a synchronised style change runs (flag 0: none kept).
struct DeferredZoneActivity {
  std::atomic<uint8_t> flag{0};
  std::atomic<int32_t> code{0};
};
DeferredZoneActivity& deferredZoneActivity();

}  // namespace ui
}  // namespace m52600
