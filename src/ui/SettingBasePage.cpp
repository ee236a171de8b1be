/*
 * Runs the setting page: one item is current, and the switches, the dial and the digit keys change
 * its value or move to another item. onSwitch() splits events into press, repeat and release;
 * presses other than SHIFT, and the repeats, pass through digitRule() first, which continues or
 * drops a number being typed. A move ends in showCurrentSettingItem(), which redraws the item and
 * clears the entry state. A flag in the shared page memory records whether SHIFT was combined with
 * another switch, and the release of SHIFT reads it to decide whether to leave the page.
 */
#include <algorithm>
#include <atomic>
#include <cstdint>

#include "app/synth/SynthApi.h"
#include "app/tempo/GlobalTempo.h"
#include "services/SettingItems.h"
#include "services/SettingsStore.h"
#include "ui/core/LcdModel.h"
#include "ui/MediaPage.h"
#include "ui/core/PageId.h"
#include "ui/PageManager.h"
#include "ui/PanelMode.h"
#include "ui/PartHelpers.h"
#include "ui/core/PostMessage.h"
#include "ui/StylePage.h"
#include "ui/SwitchState.h"
#include "ui/SystemPages.h"
#include "ui/UiState.h"

namespace m52600 {
namespace ui {
namespace {

// The digit ids must stay contiguous: digitRule() gets the digit as id - kDigit0, so id 37 enters
// 7.
enum Switch : int {
  kStyle = 0, kSong = 1, kSetting = 2, kKeyboardSet = 19, kGrandPiano = 20, kEnsemble = 21, kSplit = 22,
  kOctaveDown = 23, kOctaveUp = 24, kDigit0 = 30, kDigit9 = 39, kMinus = 40, kPlus = 41, kCategoryDown = 42,
  kCategoryUp = 43, kTapTempo = 44, kShift = 46, kMedia = 48,
};
constexpr int kLastItem = kSettingItemCount - 1;
constexpr int kMasterTuningItem = 4;
constexpr int kFirstTuningItem = 9, kLastTuningItem = 20;
constexpr int kUserScale = 10;
constexpr int kQuarterTonePedal = 3;
constexpr int kPedalFunctionByte = 6, kUpperScaleTypeByte = 11, kStyleScaleTypeByte = 12;
constexpr int kMasterTuningEntryMax = 452;  // typed as a frequency, 427..452 Hz

// Process-wide, as the page is rebuilt on every visit.
std::atomic<uint8_t>& shiftUsed() { return uiState().m_oPageMemory.m_bySettingShiftUsed; }

bool isDigit(int id) { return id >= kDigit0 && id <= kDigit9; }

// The user tuning of C..B shows only while a user scale is in use without the quarter-tone pedal.
bool tuningItemsVisible() {
  // The pedal condition limits the upper scale only. A user scale in the style byte shows the
  // items whatever the pedal function is.
  const bool upperUser = settingDataValues.get(kUpperScaleTypeByte) == kUserScale &&
                         settingDataValues.get(kPedalFunctionByte) != kQuarterTonePedal;
  return upperUser || settingDataValues.get(kStyleScaleTypeByte) == kUserScale;
}

}  // namespace

void resetSettingShiftUsed() { shiftUsed() = 0; }

SettingBasePage::SettingBasePage() { showCurrentSettingItem(); }

SettingBasePage::~SettingBasePage() {
  api::lcd::cursors(0);
  api::lcd::soundNameBlink(false);
  shiftUsed() = 0;
  cancelSoundNameBlinkDelay();
}

void SettingBasePage::showCurrentSettingItem() {
  setPanelMode(PanelMode_PageValue);
  showPartLeds();
  showSplitEnsembleLeds();
  m_splitPointSet = false;
  showSettingItemTitle(m_item);
  showSettingItemNumber(m_item);
  // 2 on the first item, 1 on the last and 3 in between, as the ends can be left in one direction
  // only.
  api::lcd::cursors(m_item == 0 ? 2 : m_item == kLastItem ? 1 : 3);
  validateSettingItem(m_item);
  m_digitEntryActive = false;
  m_minusFlag = m_plusFlag = false;
}

void SettingBasePage::moveToItem(int step) {
  // Clamped, so moving past either end stays there instead of wrapping.
  int target = std::min(std::max(m_item + step, 0), kLastItem);
  // The hidden block 9..20 is jumped as a whole in the direction of travel: from item 8 a step of
  // 1 gives 9 and becomes 21, and from 21 a step of -1 gives 20 and becomes 8.
  if (target >= kFirstTuningItem && target <= kLastTuningItem && !tuningItemsVisible())
    target = step < 0 ? kFirstTuningItem - 1 : kLastTuningItem + 1;
  if (target == m_item) return;
  m_item = target;
  showCurrentSettingItem();
}

void SettingBasePage::onDial(int, int raw) {
  const int delta = dialDelta(raw);
  if (isShiftDown()) api::globalTempo::advance(delta);  // SHIFT stays unused: its tap still leaves
  else if (isSwitchDown(kSetting)) moveToItem(delta);
  else stepSettingItem(m_item, delta);
}

void SettingBasePage::onDigitValue(int value) {
  // Master tuning is typed in Hz but stored as an offset in cents, counted from the item's
  // minimum.
  if (m_item == kMasterTuningItem) setSettingItemValue(m_item, hzToCents(value) + settingItemMin(m_item));
  else setSettingItemValue(m_item, value);
}

void SettingBasePage::onKeyboardNote(int note, bool isNoteOn, int) {
  // Only a key struck while SPLIT is held sets the split point. The flag tells release() that the
  // hold has done its work, so that it does not also toggle the split.
  if (!isNoteOn || !isSwitchDown(kSplit)) return;
  setSplitPointFromKey(note);
  m_splitPointSet = true;
}

void SettingBasePage::onTimer() { tickSoundNameBlinkDelay(); }

void SettingBasePage::abandonDigitEntry() {
  if (!m_digitEntryActive) return;
  m_digitEntryActive = false;
  clearDigitEntry();
  validateSettingItem(m_item);  // the typed digits give way to the value
}

void SettingBasePage::pushDigit(int digit) {
  if (m_item == kMasterTuningItem) {
    pushDigitWithRange(digit, kMasterTuningEntryMax, 0, true, true, 4);
    return;
  }
  const int kind = settingItemEntryKind(m_item);
  pushDigitWithRange(digit, settingItemMax(m_item), settingItemEntryParam(m_item),
                     kind == ThreeDigits || kind == DetuneCents, false, 0);
}

// TAP TEMPO keeps the tap count, a digit goes to the entry, any other switch ends the entry.
void SettingBasePage::digitRule(int id) {
  // Every switch but TAP TEMPO resets the tap count, so a tempo has to be tapped without other
  // switches in between.
  if (id == kTapTempo) {
    abandonDigitEntry();
    return;
  }
  api::tapTempo::reset();
  if (!isDigit(id)) {
    abandonDigitEntry();
    return;
  }
  m_digitEntryActive = true;
  pushDigit(id - kDigit0);
}

void SettingBasePage::onSwitch(int id, int state) {
  if (state == Switch_Pressed) press(id);
  else if (state == Switch_Repeating) repeat(id);
  else if (state == Switch_Released) release(id);
}

void SettingBasePage::press(int id) {
  if (id == kShift) {
    api::tapTempo::reset();
    abandonDigitEntry();
    return;
  }
  // Set before the switch is looked at, so even one that does nothing here counts as a use, and
  // the release of SHIFT then stays on the page.
  if (isShiftDown()) shiftUsed() = 1;
  digitRule(id);
  switch (id) {
    case kStyle:
      if (isShiftDown()) {
        requestPage(PageId_MusicStyle);
      } else {
        invalidatePageForMode(MainMode_Style);
        requestPage(PageId_Style);
      }
      return;
    case kSong: requestPage(PageId_Song); return;
    case kKeyboardSet: requestMainModePage(); return;
    case kGrandPiano:
      grandPianoReset();
      requestMainModePage();
      return;
    case kEnsemble: toggleEnsemble(); return;
    case kOctaveDown:
    case kOctaveUp: {
      const int delta = id == kOctaveDown ? -1 : 1;
      if (isShiftDown()) shiftSelectedPartOctave(delta);
      else octaveSwitchPressed(delta, false);
      return;
    }
    case kMinus: stepSettingItem(m_item, -1); return;
    case kPlus: stepSettingItem(m_item, 1); return;
    case kCategoryDown: moveToItem(-1); return;
    case kCategoryUp: moveToItem(1); return;
    case kTapTempo: api::tapTempo::pressed(); return;
    case kMedia:
      if (!isShiftDown()) requestMediaPage(PageId_Media);
      return;
    default: return;
  }
}

void SettingBasePage::repeat(int id) {
  // Also run for repeats, so a held digit keeps entering itself.
  digitRule(id);
  if (id != kMinus && id != kPlus) return;
  if (isSwitchDown(kMinus) && isSwitchDown(kPlus)) {
    m_minusFlag = m_plusFlag = true;  // both held: neither steps until released
    return;
  }
  // Each flag is cleared by the release of its own switch. If both were held and only minus is let
  // go, plus stays blocked until it is released too, or until another item is shown.
  bool& blocked = id == kMinus ? m_minusFlag : m_plusFlag;
  if (!blocked) stepSettingItem(m_item, id == kMinus ? -1 : 1);
}

void SettingBasePage::release(int id) {
  switch (id) {
    case kSplit:
      if (m_splitPointSet) m_splitPointSet = false;
      else toggleSplit();
      return;
    case kMinus: m_minusFlag = false; return;
    case kPlus: m_plusFlag = false; return;
    case kShift:
      if (shiftUsed() == 0) requestMainModePage();  // a plain SHIFT tap leaves the page
      else shiftUsed() = 0;
      return;
    default: return;
  }
}

}  // namespace ui
}  // namespace m52600
