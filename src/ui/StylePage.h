#pragma once
// The style page (page 0): the page the instrument shows while the player performs with a
// style. It turns the panel's switches, the dial and the keyboard into style, keyboard-set,
// part, tempo and transport actions. UI thread; the style display functions below are also
// what style selection calls back (addStylePageEntries).
#include "ui/PerformancePage.h"

namespace app {
struct CorePeers;
}
namespace m52600 {
namespace ui {

// A dial delta: a 7-bit two's-complement count (1 is +1, 127 is -1); higher bits are dropped.
int dialDelta(int raw);
// n + delta brought into 0..count-1 (modulo the count); -1 when count is 0.
int wrapIndex(int n, int delta, int count);

void showStyle(int index);
void showCurrentStyle();
void showStyleFields();
void resetStylePageState();
// A style change that style selection posted (ui_core::Message_StyleChanged): the pages'
// element state and the display follow it. UI thread.
void showStyleChange(int what, int style);
void adjustStyleLevel(int delta);
// The style level on the style tracks (4..11) without storing it: a user song's song level.
void applyStyleLevel(int level);
void applyStyleTempo(int styleIndex);

class StylePage : public PerformancePage {
 public:
  StylePage();
  ~StylePage() override;

  void onTimer() override;
  void onSwitch(int id, int state) override;
  void onDial(int id, int delta) override;
  void onBarHead(int source, int value) override;
  void onBeat(int source, int value) override;
  void onArrangerStatus(int item, int state) override;
  void onStyleActivated() override;
  void onZoneActivity(int code) override;
  void onPlaybackEnded() override;

  bool isStyleNumberEntered() const { return m_styleNumberEntered; }

 protected:
  bool dialModifiers(int delta);
  void repeatTenKey(int id);
  // The style page's own press and release actions.
  void pressShared(int id);
  void releaseShared(int id);

 private:
  bool m_styleChangePending = false;
  bool m_styleNumberEntered = false;
};

// Builds the page of every id that names one (null for the others): the UI's page builder.
ProductController* buildPerformancePage(int id);
// Fills the application core's peers with the style page's display and tempo functions and the
// current music style; the composition root installs them.
void addStylePageEntries(app::CorePeers& rPeers);
// The first-construction flag back to its start (tests).
void resetStylePages();

}  // namespace ui
}  // namespace m52600
