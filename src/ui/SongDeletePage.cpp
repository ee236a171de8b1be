/*
 * Asks whether to delete the current user song and carries it out when the synchro switch is
 * pressed with Yes on the display. The dial, plus and minus go through showChoice(), which keeps
 * the text, the synchro LED and m_yes in step. Once the song is deleted, m_done freezes the
 * choice, and onTimer() counts ticks until it asks for the song page.
 */
#include <atomic>

#include "app/synth/SynthApi.h"
#include "services/PanelCommands.h"
#include "ui/core/LcdModel.h"
#include "ui/MediaPage.h"
#include "ui/core/PageId.h"
#include "ui/PanelMode.h"
#include "ui/PartHelpers.h"
#include "ui/core/PostMessage.h"
#include "ui/SongPage.h"
#include "ui/StylePage.h"
#include "ui/SwitchState.h"
#include "ui/SystemPages.h"
#include "ui/UiState.h"

namespace m52600 {
namespace ui {
namespace {

enum Switch : int {
  kStyle = 0, kSong = 1, kSetting = 2, kSynchro = 9, kKeyboardSet = 19, kGrandPiano = 20,
  kMinus = 40, kPlus = 41, kShift = 46, kMedia = 48,
};
constexpr int kLedSynchro = 14;
constexpr int kLedCount = 36;
constexpr int kFullLevel = 127;
constexpr int kTicksAfterDelete = 30;  // 1.5 s of 50 ms ticks

void led(int command, int index, int level) { panelSendLedCommand(command, index, level); }

// Steady light goes with No and with the finished state; showChoice() makes the LED blink for Yes.
void synchroLedOn() {
  led(PanelLed_Level, kLedSynchro, kFullLevel);
  led(PanelLed_Blink, kLedSynchro, 0);
}

}  // namespace

void resetSongDeleteCounter() { uiState().m_oPageMemory.m_nSongDeleteTicks = 0; }

SongDeletePage::SongDeletePage() {
  // Clears the whole panel first; the synchro LED is lit afterwards, or this loop would put it out
  // again.
  for (int i = 0; i < kLedCount; ++i) {
    led(PanelLed_Off, i, 0);
    led(PanelLed_Blink, i, 0);
  }
  api::lcd::clearLcdLowerDispNumber();
  setPanelMode(PanelMode_Song);
  api::lcd::nameDisp("Delete ?      No", 1, 0, 1);
  synchroLedOn();
  startSoundNameBlinkDelay();
  // The counter lives in the shared page memory and outlasts the page, so a new visit has to start
  // it from zero.
  uiState().m_oPageMemory.m_nSongDeleteTicks = 0;
}

SongDeletePage::~SongDeletePage() {
  led(PanelLed_Off, kLedSynchro, 0);
  led(PanelLed_Blink, kLedSynchro, 0);
  cancelSoundNameBlinkDelay();
}

void SongDeletePage::showChoice(bool yes) {
  m_yes = yes;
  api::lcd::soundNameBlink(false);
  startSoundNameBlinkDelay();
  setPanelMode(PanelMode_Song);
  if (yes) {
    api::lcd::nameDisp("Delete ?    Yes", 1, 0, 1);
    led(PanelLed_Off, kLedSynchro, 0);
    led(PanelLed_Blink, kLedSynchro, kFullLevel);
  } else {
    api::lcd::clearLcdLowerDispNumber();
    api::lcd::nameDisp("Delete ?      No", 1, 0, 1);
    synchroLedOn();
  }
}

void SongDeletePage::onDial(int, int raw) {
  if (m_done) return;
  const int delta = dialDelta(raw);
  if (delta >= 0 && !m_yes) showChoice(true);
  else if (delta <= 0 && m_yes) showChoice(false);
}

void SongDeletePage::onSwitch(int id, int state) {
  if (state != Switch_Pressed) return;
  switch (id) {
    case kMinus:
      if (!m_done && m_yes) showChoice(false);
      return;
    case kPlus:
      if (!m_done && !m_yes) showChoice(true);
      return;
    case kSynchro:
      // m_done matters here: deleting selects a neighbouring song, so a second press must not
      // delete that one as well. It asks for the song page instead, as does a press while No is
      // shown.
      if (m_yes && !m_done) {
        cancelSoundNameBlinkDelay();
        synchroLedOn();
        deleteCurrentUserSong();
        api::lcd::nameDisp("Completed  !", 1, 1, 1);
        m_done = true;
        return;
      }
      requestPage(PageId_Song);
      return;
    case kSong:
    case kKeyboardSet:
    case kShift: requestPage(PageId_Song); return;
    case kGrandPiano:
      grandPianoReset();
      requestPage(PageId_Song);
      return;
    case kStyle: requestPage(PageId_Style); return;
    case kSetting: requestPage(PageId_Setting); return;
    case kMedia:
      if (!isShiftDown()) requestMediaPage(PageId_Media);
      return;
    default: return;
  }
}

void SongDeletePage::onTimer() {
  tickSoundNameBlinkDelay();
  if (!m_done) return;
  // fetch_add() returns the old count, so the sum is the new one. Testing for equality makes the
  // request once, on tick 30, even if more ticks arrive before the page is gone.
  if (uiState().m_oPageMemory.m_nSongDeleteTicks.fetch_add(1) + 1 == kTicksAfterDelete) requestPage(PageId_Song);
}

}  // namespace ui
}  // namespace m52600
