/*
 * Turns the bank and set-list keys of the panel into a selected slot, then either stores the
 * current set-up there or recalls the slot's file. A recall marks both later stages pending and
 * runs stage 1, which requests the style. Stages 2 and 3 are called from outside through the
 * pointers that addSetListEntries hands over, and each does its work only if its flag is still
 * set. The one selection object is shared by all of this and also drives the bank field and the
 * LEDs.
 */
#include "services/SetListControl.h"

#include "app/CorePeers.h"
#include "app/state/AppState.h"
#include "app/style/StyleCalls.h"
#include "app/style/StyleSelection.h"
#include "app/tempo/GlobalTempo.h"
#include "services/DigitalAmp.h"
#include "services/PanelCommands.h"
#include "services/Power.h"
#include "services/ServicePeers.h"
#include "services/SetListFiles.h"
#include "services/SetListSelection.h"
#include "services/UiCalls.h"
#include "ui/core/LcdModel.h"

namespace {

constexpr int kBankCount = 10;
constexpr int kSlotCount = 4;
constexpr int kSwitchBank = 25;
constexpr int kSwitchSetList1 = 26;
constexpr int kLedSetList1 = 30;
constexpr int kStylePage = 0;
constexpr int kStyleMode = 0;
constexpr int kLedDark = 0, kLedLit = 1, kLedStored = 4;
constexpr int kSwitchReleased = 0, kSwitchPressed = 1;

// Constant-initialised and trivially destroyed: any thread may read it at any time.
CSetListSelection& Selection() {
  static CSetListSelection s_oSelection;
  return s_oSelection;
}

void DarkenLeds() {
  for (int i = 0; i < kSlotCount; ++i) panelSendLedCommand(kLedDark, kLedSetList1 + i, 127);
}

// The bank field and the LEDs for the selection, the shown bank reset to the selected one.
void RefreshForSelection() {
  api::lcd::bank(-1);
  const int nBank = Selection().SelectedBank();
  Selection().SetShownBank(nBank);
  DarkenLeds();
  api::lcd::bank(nBank);
  const int nSlot = Selection().SelectedSlot();
  if (nSlot >= 0) panelSendLedCommand(kLedLit, kLedSetList1 + nSlot, 127);
}

// Sets both flags and runs stage 1 on the selection.
void StartRecall() {
  const int nIndex = setListSelectedIndex();
  if (nIndex < 0) return;
  // Must come before stage 1: that stage clears both flags when the file cannot be read, and flags
  // set afterwards would survive the failure and let stages 2 and 3 run.
  Selection().StartRecall(nIndex);
  recallSetListStage1(nIndex);
}

void StepBank(bool bBack) {
  // Stepping back adds 9 instead of subtracting 1, so the remainder cannot go negative: from bank
  // 0, (0 + 9) % 10 gives 9, and forward from bank 9, 10 % 10 gives 0.
  const int nBank = (Selection().ShownBank() + (bBack ? kBankCount - 1 : 1)) % kBankCount;
  Selection().SetShownBank(nBank);
  api::lcd::bank(nBank);
  DarkenLeds();
  const int nSlot = Selection().SelectedSlot();
  if (nSlot >= 0 && nBank == Selection().SelectedBank()) panelSendLedCommand(kLedLit, kLedSetList1 + nSlot, 127);
}


void PressSetList(int nSlot) {
  // The slot is taken in the bank on display, which becomes the selected one. This must precede
  // the store branch, because the file index and the stored LED both come from the selection.
  Selection().Select(Selection().ShownBank(), nSlot);
  if (services::uiCalls().isSwitchDown(kSwitchBank)) {
    if (services::uiCalls().currentMode() != kStyleMode || api::power::isBatteryEmptyAlert()) return;
    if (saveSetList(setListSelectedIndex()) != 0) return;
    markStoredSetListSlot();
    // Set only after a successful store, so that letting go of BANK afterwards does not step the
    // bank as well.
    Selection().SetStoreLatch();
    return;
  }
  RefreshForSelection();
  StartRecall();
}

}  // namespace

void initSetList() {
  Selection().Select(0, 0);
  Selection().SetShownBank(0);
  createSetListFolder();
}

void resetSetListSelection() {
  Selection().Select(0, -1);
  Selection().SetShownBank(0);
  clearSetListPending();
}

int setListSelectedIndex() {
  const int nSlot = Selection().SelectedSlot();
  // Bank 3, slot 2 gives 3 * 4 + 2 = 14, and bank 9, slot 3 gives 39, the last file index. A slot
  // of -1 means that nothing is selected, whatever the bank.
  return nSlot < 0 ? -1 : Selection().SelectedBank() * kSlotCount + nSlot;
}
int setListShownBank() { return Selection().ShownBank(); }

bool isSetListStage2Pending() { return Selection().IsStage2Pending(); }
bool isSetListStage3Pending() { return Selection().IsStage3Pending(); }
void clearSetListPending() { Selection().ClearPending(); }

void applySetListStage2() {
  if (!Selection().TakeStage2()) return;
  // The file that stage 1 recalled, which may differ from the selection: storing into another slot
  // while BANK is held moves the selection without starting a recall. The selection is only asked
  // whether there still is one.
  const int nIndex = Selection().RecallIndex();
  if (setListSelectedIndex() < 0 || nIndex < 0) return;
  // The keyboard set goes first, so that where it and the file touch the same setting the file's
  // value is the one that stays.
  if (getKeyboardSetNumber() != 0) selectKeyboardSet(getKeyboardSetNumber());
  recallSetListStage2(nIndex);
  applySetupPanelState();
}

void applySetListStage3() {
  if (!Selection().TakeStage3()) return;
  const int nIndex = Selection().RecallIndex();
  if (setListSelectedIndex() < 0 || nIndex < 0) return;
  recallSetListStage3(nIndex);
  api::globalTempo::resend();
  // The speaker EQ that stage 2 stored reaches the amplifier here, on the UI thread: writing a
  // preset blocks for its shell commands, which the engine pump's thread must not. A preset
  // the amplifier has already is not written again (the write mutes it for a moment).
  if (getSpeakerEqSetting() != digitalAmp::writtenEq()) setSpeakerEqSetting(getSpeakerEqSetting());
}

void setListPanelKey(int id, int state) {
  const services::UiCalls& rkUi = services::uiCalls();
  if (rkUi.currentPage() != kStylePage || services::servicePeers().links.isDemoMode() || rkUi.isSongRecordArmed()) return;
  // BANK acts on release because it is also held down as the store modifier; the set-list keys act
  // on press.
  if (id == kSwitchBank && state == kSwitchReleased) {
    if (Selection().TakeStoreLatch()) return;
    StepBank(rkUi.isShiftDown());
    return;
  }
  if (id >= kSwitchSetList1 && id < kSwitchSetList1 + kSlotCount && state == kSwitchPressed)
    PressSetList(id - kSwitchSetList1);
}

void showSetListIndicators() {
  if (services::uiCalls().currentPage() == kStylePage) RefreshForSelection();
}

void clearSetListIndicators() {
  api::lcd::bank(-1);
  Selection().SetShownBank(Selection().SelectedBank());
  DarkenLeds();
}

void markStoredSetListSlot() {
  api::lcd::bank(Selection().SelectedBank());
  DarkenLeds();
  const int nSlot = Selection().SelectedSlot();
  if (nSlot >= 0) panelSendLedCommand(kLedStored, kLedSetList1 + nSlot, 127);
}

void recallCurrentSetList() {
  // With no slot selected there is no file to recall, so the settings already held are applied
  // instead.
  if (setListSelectedIndex() < 0) {
    applyAppState();
    return;
  }
  if (services::uiCalls().currentPage() == kStylePage) RefreshForSelection();
  StartRecall();
}

void applyAppState() {
  api::style::powerOnSetStyle();
  if (getKeyboardSetNumber() != 0) selectKeyboardSet(getKeyboardSetNumber());
  else showKeyboardSetName();
  services::uiCalls().loadPartSounds();
  applySetupPanelState();
}

void changeStyleFromAppState() { api::style::executeChangeStyleData(getStyleNumber()); }

void applySetupPanelState() {
  const services::UiCalls& rkUi = services::uiCalls();
  rkUi.showPartLeds();
  rkUi.applySplitPointSetting();
  rkUi.showSplitEnsembleLeds();
  rkUi.refreshTransportMarks();
  rkUi.applyMetronomeLevelSetting();
}

void addSetListEntries(app::CorePeers& rPeers) {
  app::SetListStageCalls& rtStages = rPeers.setLists;
  rtStages.isSetListStage2Pending = &isSetListStage2Pending;
  rtStages.applySetListStage2 = &applySetListStage2;
  rtStages.clearSetListPending = &clearSetListPending;
  rtStages.isSetListStage3Pending = &isSetListStage3Pending;
  rtStages.applySetListStage3 = &applySetListStage3;
  rtStages.showSetListIndicators = &showSetListIndicators;
  rtStages.clearSetListIndicators = &clearSetListIndicators;
}

void resetSetListControl() { Selection().Reset(); }
