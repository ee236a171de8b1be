#pragma once
// The music-style page (page 2): the style page with a music style (a style performance that
// brings its own sounds and single-touch setting) in place of a style. UI thread; the current
// music-style index is read from any thread.
#include "ui/StylePage.h"

namespace m52600 {
namespace ui {

int currentMusicStyleIndex();
void setMusicStyleIndex(int n);
// Index 0 and no kept selection (tests).
void resetMusicStyleSelection();
void selectMusicStyleFromPanel(int n);
// A program change that selects a music style, on the UI thread; false when refused.
bool selectMusicStyleFromMidi(int n);
// The MIDI hub's entry, on the hub's thread: the selection is kept for the UI thread, which
// makes it before its next message (applyRequestedMusicStyle). The answer is whether the page
// of the main mode takes it; nothing is kept while recording or without music styles.
bool requestMusicStyleFromMidi(int n);
void applyRequestedMusicStyle();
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
