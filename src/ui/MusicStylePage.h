#pragma once
// The music-style page (page 2): the style page with a music style (a style performance that
// brings its own sounds and single-touch setting) in place of a style. UI thread; the current
// music-style index is read from any thread.
#include "ui/StylePage.h"

namespace m52600 {
namespace ui {

int currentMusicStyleIndex();
void setMusicStyleIndex(int n);
void selectMusicStyleFromPanel(int n);
// Called by the MIDI hub for a program change that selects a music style; false when refused.
bool selectMusicStyleFromMidi(int n);
void resetMusicStyleKeyboardSet();
void showMusicStyleFields();
void showMusicStyleFieldsOf(int n);
void showMusicStylePxsName(int n);
void showKeyboardSetOrPxsName();
void applyMusicStyleTempo();

class MusicStylePage : public StylePage {
 public:
  MusicStylePage();

  void onTimer() override;
  void onSwitch(int id, int state) override;
  void onDial(int id, int delta) override;
  void onStyleActivated() override;
  void onZoneActivity(int code) override;
  virtual void grandPianoPressed();

  bool isNumberEntered() const { return m_numberEntered; }

 private:
  bool pressOwn(int id);
  bool releaseOwn(int id);

  bool m_musicStyleChangePending = false;
  bool m_numberEntered = false;
  bool m_levelPopupUsed = true;  // the STYLE release that opened the page stays on it
};

}  // namespace ui
}  // namespace m52600
