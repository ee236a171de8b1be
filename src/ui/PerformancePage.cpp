/*
 * Turns panel switches, keys and dial steps into actions on keyboard sets, sounds, octaves and
 * popups. switchFrame does the work common to every switch event and tells whether a press may go
 * on; the press and release methods then act on single switches. They are tied together by member
 * flags: a press that serves a combination sets a flag, and the release clears it instead of doing
 * its own action. Turning the dial through keyboard sets only marks a change as pending, and
 * applyPendingKeyboardSet carries it out later.
 */
#include "ui/PerformancePage.h"

#include "app/presets/PresetTables.h"
#include "app/state/AppState.h"
#include "app/style/StyleSelection.h"
#include "app/synth/SynthApi.h"
#include "app/tempo/GlobalTempo.h"
#include "ui/MediaPage.h"
#include "ui/core/PageId.h"
#include "ui/PageManager.h"
#include "ui/PanelMode.h"
#include "ui/PartHelpers.h"
#include "ui/core/PostMessage.h"
#include "ui/QuickPopups.h"
#include "ui/StylePage.h"
#include "ui/SwitchState.h"

namespace m52600 {
namespace ui {
namespace {

enum Switch : int {
  kSetting = 2, kKeyboardSet = 19, kEnsemble = 21, kSplit = 22, kOctaveDown = 23, kOctaveUp = 24,
  kDigit0 = 30, kDigit9 = 39, kMinus = 40, kPlus = 41, kTapTempo = 44, kMetronome = 45, kShift = 46,
  kSpeakerEq = 47, kMedia = 48,
};

bool isTenKey(int id) { return (id >= kDigit0 && id <= kDigit9) || id == kMinus || id == kPlus; }

}  // namespace

void pressOctaveSwitch(int delta, bool shift, bool& shiftUsed) {
  if (shift) {
    shiftSelectedPartOctave(delta);
    // Without this mark, letting go of Shift afterwards would count as a plain tap and could enter
    // keyboard set mode.
    shiftUsed = true;
  } else {
    octaveSwitchPressed(delta, true);
  }
}

void PerformancePage::onKeyboardNote(int note, bool isNoteOn, int) {
  // A played key sets the split point only while the Split switch is held; note-offs are ignored.
  if (!isNoteOn || !isSwitchDown(kSplit)) return;
  setSplitPointFromKey(note);
  m_splitPointSet = true;
}

bool PerformancePage::switchFrame(int id, int state) {
  // An event from any other switch, press or release, breaks off a series of tempo taps.
  if (id != kTapTempo) api::tapTempo::reset();
  if (state == Switch_Pressed) closeQuickPopupOnPress(id);
  if (isTenKey(id)) {
    m_digitEntryActive = true;
  } else if (m_digitEntryActive) {
    // The first event from a switch outside the ten-key group ends digit entry, so later digits
    // start afresh.
    api::digitKeyControl::reset();
    m_digitEntryActive = false;
  }
  if (state != Switch_Pressed) return false;
  // While minus or plus is repeating, presses of other switches are refused: with minus repeating,
  // a press of switch 44 gives false.
  const bool minusRepeats = switchState(kMinus) == Switch_Repeating;
  const bool plusRepeats = switchState(kPlus) == Switch_Repeating;
  return !((minusRepeats && id != kMinus) || (plusRepeats && id != kPlus));
}

bool PerformancePage::releaseClosesPopup(int id) {
  if (!closeQuickPopupOnRelease(id)) return false;
  // Shift's release is used up by closing the popup, so its flag is cleared here and cannot carry
  // over to the next release.
  if (id == kShift) m_shiftUsed = false;
  return true;
}

void PerformancePage::pressTenKey(int id) { pressTenKey(id, nullptr); }
void PerformancePage::pressTenKey(int id, bool& entered) { pressTenKey(id, &entered); }

void PerformancePage::pressTenKey(int id, bool* entered) {
  const bool minus = id == kMinus;
  // Minus and plus together reset the value. Both flags are set so that neither switch steps it
  // again until that switch is released.
  if (isSwitchDown(minus ? kPlus : kMinus)) {
    m_minusFlag = m_plusFlag = true;
    api::digitKeyControl::initializeParameterValue();
    return;
  }
  if (minus ? m_minusFlag : m_plusFlag) return;
  // The caller learns of an entry only in Style mode, and only if the step was not blocked above.
  if (entered && panelMode() == PanelMode_Style) *entered = true;
  if (minus) api::digitKeyControl::decrement();
  else api::digitKeyControl::increment();
}

void PerformancePage::pressPartSwitch(int part, bool selectable, void (*showTransportMarks)()) {
  // Marked even when the part cannot be selected, so that the release is not taken for a plain
  // tap.
  m_partSwitchUsed[part] = true;
  if (!selectable) return;
  setSelectedPart(part);
  setPanelMode(PanelMode_Sound);
  showTransportMarks();
  showPartSound(part);
  m_shiftUsed = true;
}

// True means a plain tap, which the caller may act on. A release that closes a popup, comes with
// Shift down or ends a used press gives false.
bool PerformancePage::releasePartSwitch(int part) {
  if (isQuickPopupOpen()) {
    closeQuickPopup();
    return false;
  }
  if (isShiftDown() || m_partSwitchUsed[part]) {
    m_partSwitchUsed[part] = false;
    return false;
  }
  return true;
}

// False means that the mode has neither keyboard sets nor sounds to jump through, leaving the step
// to the caller.
bool PerformancePage::categoryJumpKeyboardSetOrSound(int direction) {
  const PanelMode mode = panelMode();
  if (mode == PanelMode_Pxs) {
    selectKeyboardSet(stepKeyboardSetBank(getKeyboardSetNumber(), direction));
    return true;
  }
  if (mode == PanelMode_Sound) {
    setSelectedPartSound(api::synth::getCategoryJumpSound(selectedPartSound(), direction > 0 ? 1 : 0));
    return true;
  }
  return false;
}

bool PerformancePage::dialKeyboardSetOrSound(int delta) {
  switch (panelMode()) {
    case PanelMode_Pxs:
      // 0 is the style's own set-up, n keyboard set n-1.
      setKeyboardSetNumber(wrapIndex(getKeyboardSetNumber(), delta, getKeyboardSetCount() + 1));
      showSelectedPartSound();
      // The number and the name change at once, but the set itself is not selected yet, so passing
      // over several sets does not select each one.
      m_keyboardSetChangePending = true;
      return true;
    case PanelMode_Sound: {
      // The highest index plus one is the count: 399 gives 400. With no sounds it is not positive,
      // and the step is swallowed.
      const int count = api::synth::getSoundMaxNum() + 1;
      if (count > 0) setSelectedPartSound(wrapIndex(selectedPartSound(), delta, count));
      return true;
    }
    default: return false;
  }
}

// The level moves only while its switch is held. The popup is opened first, then adjust changes
// the level.
bool PerformancePage::dialLevel(int id, void (*adjust)(int), int delta) {
  if (!isSwitchDown(id)) return false;
  openQuickPopup(QuickPopup_Level, 0);
  adjust(delta);
  return true;
}

void PerformancePage::applyPendingKeyboardSet() {
  if (!m_keyboardSetChangePending) return;
  m_keyboardSetChangePending = false;
  selectKeyboardSet(getKeyboardSetNumber());
}

void PerformancePage::pressCommon(int id, bool shift) {
  switch (id) {
    case kSetting: requestPage(shift ? PageId_FunctionEffect1 : PageId_Setting); break;
    case kKeyboardSet:
      if (shift) resetKeyboardSetToStyle();
      else enterKeyboardSetMode();
      break;
    case kEnsemble: toggleEnsemble(); break;
    case kOctaveDown:
    case kOctaveUp: pressOctaveSwitch(id == kOctaveDown ? -1 : 1, shift, m_shiftUsed); break;
    case kTapTempo:
      if (!shift) api::tapTempo::pressed();
      break;
    case kMetronome:
      // Remembered from the press, so the release leaves the metronome alone even if Shift was let
      // go first.
      m_shiftMetronomeUsed = shift;
      if (shift) openQuickPopup(QuickPopup_MetronomeBeat, 0);
      break;
    case kSpeakerEq:
      if (shift) openQuickPopup(QuickPopup_Speaker, 0);
      else openQuickPopup(QuickPopup_SpeakerEq, 1);
      break;
    case kMedia:
      if (!shift) requestMediaPage(PageId_Media);
      break;
    default: break;  // BANK and SET LIST are the front controller's
  }
}

void PerformancePage::releaseCommon(int id) {
  switch (id) {
    case kKeyboardSet:
      if (isQuickPopupOpen()) closeQuickPopup();
      break;
    case kMinus: m_minusFlag = false; break;
    case kPlus: m_plusFlag = false; break;
    case kMetronome:
      if (m_shiftMetronomeUsed) m_shiftMetronomeUsed = false;
      else toggleMetronome();
      break;
    case kShift:
      // Shift tapped alone leaves the selected part for keyboard set mode; after use as a modifier
      // it only clears its flag.
      if (m_shiftUsed) m_shiftUsed = false;
      else if (selectedPart() >= 0) enterKeyboardSetMode();
      break;
    default: break;
  }
}

}  // namespace ui
}  // namespace m52600
