/*
 * Edits the variation and the part send levels of one of two effects, the current page id deciding
 * which one is read, stored and drawn. Switch events pass through onSwitch, which filters them and
 * keeps the Shift and digit-entry marks, and go on to press or release. Switches that can be held
 * while the dial turns, such as the part, Split, Metronome and Shift switches, do their own work
 * at release. Marks set in between tell release that the switch served as a modifier, so it then
 * restores the display or does nothing instead of toggling.
 */
#include "ui/FunctionEffectPage.h"

#include <algorithm>

#include "app/state/AppState.h"
#include "app/synth/SynthApi.h"
#include "app/tempo/GlobalTempo.h"
#include "ui/core/LcdModel.h"
#include "ui/MediaPage.h"
#include "ui/core/PageId.h"
#include "ui/PageManager.h"
#include "ui/PanelMode.h"
#include "ui/PartHelpers.h"
#include "ui/PerformancePage.h"
#include "ui/core/PostMessage.h"
#include "ui/QuickPopups.h"
#include "ui/StylePage.h"
#include "ui/SwitchState.h"

namespace m52600 {
namespace ui {
namespace {

// The part switches run from kUpper1 to kLower without a gap, so id - kUpper1 gives part 0 to 3;
// the send loop and the mute at release count on this.
enum Switch : int {
  kStyle = 0, kSong = 1, kSetting = 2, kUpper1 = 11, kLower = 14, kOtherParts = 18, kKeyboardSet = 19,
  kGrandPiano = 20, kEnsemble = 21, kSplit = 22, kOctaveDown = 23, kOctaveUp = 24, kDigit0 = 30,
  kDigit9 = 39, kMinus = 40, kPlus = 41, kCategoryDown = 42, kCategoryUp = 43, kTapTempo = 44,
  kMetronome = 45, kShift = 46, kMedia = 48,
};
const char* const kSendTitles[4] = {"  Upper1 Send", "  Upper2 Send", "  Upper3 Send", "  Lower Send"};

bool onEffect1() { return currentPage() == PageId_FunctionEffect1; }
int slot() { return onEffect1() ? 2 : 3; }
// Minus and plus count as ten-key switches, so pressing them does not end a running digit entry.
bool isTenKey(int id) { return (id >= kDigit0 && id <= kDigit9) || id == kMinus || id == kPlus; }

void storeVariation(int v) {
  if (onEffect1()) setEffect1Variation(v);
  else setEffect2Variation(v);
}

// The performance page of the main mode (the previous one in demo mode).
void requestMainModePage() {
  const int mode = currentMode() == MainMode_DemoSong ? previousMode() : currentMode();
  // The mode number itself serves as the page id. A mode outside Style to MusicStyle falls back to
  // the style page.
  requestPage(mode >= MainMode_Style && mode <= MainMode_MusicStyle ? mode : PageId_Style);
}

}  // namespace

int currentEffectVariation() { return onEffect1() ? getEffect1Variation() : getEffect2Variation(); }

// Limits n to -1 (the default set-up) up to max - 1. With 5 variations, 9 is stored as 4 and -7 as
// -1; with an empty list both limits are -1. The page's m_shownVariation is left alone, so its
// next tick may draw a changed name once more.
void setCurrentEffectVariation(int n) {
  const int max = api::synth::getEffectVariationListMax();
  storeVariation(std::min(std::max(n, -1), max - 1 < -1 ? -1 : max - 1));
  showEffectVariation();
}

void showEffectPageTitle() {
  api::lcd::effectPageNumber(currentPage() - 10);
  api::lcd::nameDisp(onEffect1() ? "[ Effect 1 ]" : "[ Effect 2 ]", 1, 1, 0);
}

// The stored number counts from -1, so the default set-up shows as 0 and the first variation as 1.
void showEffectVariation() {
  const int v = currentEffectVariation();
  api::lcd::soundNumber(v + 1);
  api::lcd::nameDisp(api::synth::getEffectVariationName(slot(), v), 1, 1, 1);
  ::startSoundNameBlinkDelay();
}

// Shifts -1..max-1 up to 0..max, wraps over max + 1 values and shifts back, so the default set-up
// takes part in the round. With max 5, a step up from 4 wraps 5 to 0 and returns -1.
int wrapEffectVariation(int v, int delta, int max) {
  if (max <= 0) return -1;  // only the default set-up
  return wrapIndex(v + 1, delta, max + 1) - 1;
}

FunctionEffectPage::FunctionEffectPage() { drawEffectPage(); }

void FunctionEffectPage::drawEffectPage() {
  setPanelMode(PanelMode_EffectVariation);
  showEffectPageTitle();
  showEffectVariation();
  // Noted as drawn, so that the first tick does not draw the same name again.
  m_shownVariation = currentEffectVariation();
  showSplitEnsembleLeds();
  api::lcd::cursors(onEffect1() ? 2 : 1);
}

FunctionEffectPage::~FunctionEffectPage() {
  api::lcd::cursors(0);
  api::lcd::soundNameBlink(false);
  ::cancelSoundNameBlinkDelay();
}

void FunctionEffectPage::onTimer() {
  ::tickSoundNameBlinkDelay();
  // A variation stored on another thread (the hub's controller reset) is drawn here.
  const int v = currentEffectVariation();
  // While a level is on the display the change waits; restoreEffectDisplay then draws the current
  // variation.
  if (v != m_shownVariation && !m_levelShown) {
    m_shownVariation = v;
    showEffectVariation();
  }
}

void FunctionEffectPage::restoreEffectDisplay() {
  showEffectPageTitle();
  showEffectVariation();
  m_shownVariation = currentEffectVariation();
  m_levelShown = false;
}

// Holding Split and playing a key sets the split point. The mark makes the release of Split leave
// the split itself as it is.
void FunctionEffectPage::onKeyboardNote(int note, bool isNoteOn, int) {
  if (!isNoteOn || !isSwitchDown(kSplit)) return;
  setSplitPointFromKey(note);
  m_splitPointSet = true;
}

// The switch held down decides what the dial changes, tested in this order: Shift for tempo, a
// part for its send level, Metronome for its level. With none of them held it steps the variation.
void FunctionEffectPage::onDial(int id, int raw) {
  if (id != 0) return;
  const int delta = dialDelta(raw);
  if (isShiftDown()) {
    api::globalTempo::advance(delta);
    m_shiftUsed = true;
    return;
  }
  // The first held part takes the turn, so with Upper1 and Lower both down it is Upper1 that
  // changes. The level stops at the ends: 120 plus 10 gives 127.
  for (int part = 0; part < 4; ++part) {
    if (!isSwitchDown(kUpper1 + part)) continue;
    m_levelShown = true;
    const bool one = onEffect1();
    const int send = std::clamp((one ? getEffect1Send(part) : getEffect2Send(part)) + delta, 0, 127);
    if (one) setEffect1Send(part, send);
    else setEffect2Send(part, send);
    api::lcd::clearLcdLowerDispNumber();
    api::lcd::nameDisp(kSendTitles[part], 1, 0, 0);
    api::lcd::volumeLevelDisp(send, 1);
    return;
  }
  // The other part switches have no send level here. Holding one swallows the turn, so the
  // variation does not change by accident.
  for (int sw = kLower + 1; sw <= kOtherParts; ++sw)
    if (isSwitchDown(sw)) return;
  if (isSwitchDown(kMetronome)) {
    m_levelShown = true;
    openQuickPopup(QuickPopup_Level, 0);
    adjustMetronomeLevel(delta);
    return;
  }
  storeVariation(wrapEffectVariation(currentEffectVariation(), delta, api::synth::getEffectVariationListMax()));
  showEffectVariation();
  m_shownVariation = currentEffectVariation();
}

void FunctionEffectPage::onSwitch(int id, int state) {
  if (state == Switch_Held) return;
  if (state == Switch_Released) {
    release(id);
    return;
  }
  // A press or repeat of another switch breaks off a series of tempo taps; a release has already
  // returned above and does not.
  if (id != kTapTempo) api::tapTempo::reset();
  if (isTenKey(id)) {
    m_digitEntryActive = true;
  } else if (m_digitEntryActive) {
    api::digitKeyControl::reset();
    m_digitEntryActive = false;
  }
  // Repeats serve minus and plus alone, so that holding one keeps stepping the value.
  if (state == Switch_Repeating) {
    if (id == kMinus || id == kPlus) press(id);
    return;
  }
  // Shift is judged at its release, when it is known whether it was combined with something.
  if (id == kShift) return;
  if (isShiftDown()) m_shiftUsed = true;
  press(id);
}

void FunctionEffectPage::press(int id) {
  const bool shift = isShiftDown();
  if (id >= kDigit0 && id <= kDigit9) {
    api::digitKeyControl::push(id - kDigit0);
    return;
  }
  switch (id) {
    case kStyle:
      if (shift) {
        requestPage(PageId_MusicStyle);
      } else {
        invalidatePageForMode(MainMode_Style);
        requestPage(PageId_Style);
      }
      break;
    case kSong: requestPage(PageId_Song); break;
    case kGrandPiano:
      grandPianoReset();
      requestMainModePage();
      break;
    case kKeyboardSet: requestMainModePage(); break;
    case kEnsemble: toggleEnsemble(); break;
    case kOctaveDown:
    case kOctaveUp:
      pressOctaveSwitch(id == kOctaveDown ? -1 : 1, shift, m_shiftUsed);
      // An octave press with a part held marks the display as changed, so releasing the part
      // redraws the effect instead of muting the part.
      if (!shift)
        for (int sw = kUpper1; sw <= kLower; ++sw)
          if (isSwitchDown(sw)) m_levelShown = true;
      break;
    case kMinus:
    case kPlus: {
      bool& own = id == kMinus ? m_minusFlag : m_plusFlag;
      // Minus and plus together reset the value and set both flags. When one is let go, the flag
      // of the other still blocks its repeats, so the reset value does not run on until that
      // switch is released too.
      if (isSwitchDown(id == kMinus ? kPlus : kMinus)) {
        m_minusFlag = m_plusFlag = true;
        api::digitKeyControl::initializeParameterValue();
      } else if (!own) {
        if (id == kMinus) api::digitKeyControl::decrement();
        else api::digitKeyControl::increment();
      }
      break;
    }
    case kCategoryDown:
      if (!onEffect1() && !shift) requestPage(PageId_FunctionEffect1);
      break;
    case kCategoryUp:
      if (onEffect1() && !shift) requestPage(PageId_FunctionEffect2);
      break;
    case kTapTempo: api::tapTempo::pressed(); break;
    // Without Shift the press does nothing: the switch may be held for the dial, so the metronome
    // is toggled at release.
    case kMetronome:
      if (shift) {
        openQuickPopup(QuickPopup_MetronomeBeat, 0);
        m_shiftMetronomeUsed = true;
        m_levelShown = true;
      }
      break;
    case kMedia:
      if (!shift) requestMediaPage(PageId_Media);
      break;
    default: break;
  }
}

void FunctionEffectPage::release(int id) {
  // A part held for a level change brings the effect display back. It toggles its mute when no
  // such change took place and Shift is up.
  if (id >= kUpper1 && id <= kLower) {
    if (m_shiftMetronomeUsed) m_shiftMetronomeUsed = false;
    else if (m_levelShown) restoreEffectDisplay();
    else if (!isShiftDown()) togglePartMute(id - kUpper1);
    return;
  }
  switch (id) {
    case kSetting:
      if (isShiftDown()) m_shiftUsed = true;
      break;
    case kSplit:
      if (m_splitPointSet) m_splitPointSet = false;
      else toggleSplit();
      break;
    case kMinus: m_minusFlag = false; break;
    case kPlus: m_plusFlag = false; break;
    case kCategoryDown:
      if (onEffect1() && !isShiftDown()) m_shiftUsed = false;
      break;
    case kCategoryUp:
      if (!onEffect1() && !isShiftDown()) m_shiftUsed = false;
      break;
    case kMetronome:
      if (m_shiftMetronomeUsed) m_shiftMetronomeUsed = false;
      else if (m_levelShown) restoreEffectDisplay();
      else toggleMetronome();
      break;
    // Shift has three endings: close a level display, clear the mark of a combination, or, when
    // pressed alone, leave for the main mode's page.
    case kShift:
      if (m_levelShown) {
        restoreEffectDisplay();
        m_shiftUsed = false;
      } else if (m_shiftUsed) {
        m_shiftUsed = false;
      } else {
        requestMainModePage();
      }
      break;
    default: break;
  }
}

}  // namespace ui
}  // namespace m52600
