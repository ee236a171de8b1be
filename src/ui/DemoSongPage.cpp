/*
 * Plays the demo songs one after another while its page is open. The constructor silences the
 * parts, switches them to song mode and picks song 0; the destructor leaves demo mode and returns
 * the parts to normal. Dial, minus, plus and the end of a song all go through step() to
 * selectDemoSong(), which only requests the song and arms a countdown. onTimer() runs the
 * countdown down and then starts playback, and m_entered keeps the page inert when there was no
 * list to play.
 */
#include "app/arranger/ChordVariationCommands.h"
#include "app/hub/MidiApi.h"
#include "app/sequencer/DemoSongs.h"
#include "app/sequencer/SequencerApi.h"
#include "app/tempo/GlobalTempo.h"
#include "ui/core/LcdModel.h"
#include "ui/core/PageId.h"
#include "ui/PanelMode.h"
#include "ui/PartHelpers.h"
#include "ui/core/PostMessage.h"
#include "ui/SongPage.h"
#include "ui/SongTransport.h"
#include "ui/StylePage.h"
#include "ui/SwitchState.h"
#include "ui/SystemPages.h"

namespace m52600 {
namespace ui {
namespace {

enum Switch : int { kStyle = 0, kSong = 1, kStartStop = 8, kGrandPiano = 20, kMinus = 40, kPlus = 41, kShift = 46 };
constexpr int kStartDelayTicks = 12;  // 600 ms of 50 ms ticks

// A list that loaded but names no song is no list.
bool haveDemoSongs() { return isDemoSongListLoaded() && getDemoSongCount() > 0; }

}  // namespace

DemoSongPage::DemoSongPage() {
  if (!haveDemoSongs()) {
    requestMainModePage();
    return;
  }
  m_entered = true;
  enterDemoMode();
  api::midi::rtPartAllSoundOff();
  api::chordVariation::resetChordDetection();
  setPartChannelMode(PartChannel_Song);
  api::lcd::menuDisp(8, 0);
  api::lcd::menuDisp(9, 1);
  api::lcd::tempoDataString("---", 0);
  setPanelMode(PanelMode_None);
  showPanelModeMarks(PanelMode_Song);
  api::lcd::clearLcdDispNumber();
  api::lcd::nameDisp("[ Demo Song ]", 1, 1, 0);
  selectDemoSong(0);
  clearSplitEnsembleLeds();
}

DemoSongPage::~DemoSongPage() {
  // A page that found no songs changed nothing, so there is nothing to put back.
  if (!m_entered) return;
  haltSongForDemo();
  api::sequencer::pause();
  resetSongMixer();
  setPartChannelMode(PartChannel_Normal);
  leaveDemoMode();
  showGlobalTempo();
  api::chordVariation::resetChordDetection();
}

void DemoSongPage::selectDemoSong(int n) {
  m_index = n;
  requestDemoSong(n);
  api::lcd::demoSongNumber(n + 1);
  api::lcd::nameDisp(getDemoSongName().c_str(), 1, 1, 1);
  // Each selection restarts the countdown, so turning quickly through the list starts only the
  // song it stops on.
  m_ticks = 0;
  m_startPending = true;
}

// Wrapped modulo the count, however far the dial turned.
void DemoSongPage::step(int delta) {
  if (!m_entered || !haveDemoSongs()) return;
  // With 5 songs, a step of +1 from index 4 comes back to index 0.
  selectDemoSong(wrapIndex(m_index, delta, getDemoSongCount()));
}

void DemoSongPage::onTimer() {
  // Ticks count only while a start is pending; the twelfth one fails 12 < 12 and goes on to start
  // the song.
  if (!m_startPending || ++m_ticks < kStartDelayTicks) return;
  m_ticks = 0;
  m_startPending = false;
  api::sequencer::pause();
  startRequestedDemoSong();
  api::sequencer::start();
}

void DemoSongPage::onPlaybackEnded() { step(1); }
void DemoSongPage::onDial(int, int raw) { step(dialDelta(raw)); }
void DemoSongPage::onBarHead(int, int value) { api::lcd::measure(value + 1); }

void DemoSongPage::onSwitch(int id, int state) {
  if (state != Switch_Pressed) return;
  switch (id) {
    case kStyle: requestPage(PageId_Style); return;
    case kSong: requestPage(PageId_Song); return;
    case kStartStop:
    case kShift: requestMainModePage(); return;
    case kGrandPiano:
      grandPianoReset();
      requestMainModePage();
      return;
    case kMinus: step(-1); return;
    case kPlus: step(1); return;
    default: return;
  }
}

}  // namespace ui
}  // namespace m52600
