#include "services/SetListControl.h"

#include <atomic>

#include "app/state/AppState.h"
#include "app/style/StyleSeams.h"
#include "app/style/StyleSelection.h"
#include "app/tempo/GlobalTempo.h"
#include "services/DigitalAmp.h"
#include "services/PanelCommands.h"
#include "services/Power.h"
#include "services/ServicePeers.h"
#include "services/SetListFiles.h"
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

std::atomic<int> g_shownBank{0};
std::atomic<int> g_selectedBank{0};
std::atomic<int> g_selectedSlot{-1};
std::atomic<bool> g_storeLatch{false};
std::atomic<bool> g_stage2{false};
std::atomic<bool> g_stage3{false};
// The file that the pending stages apply: the one stage 1 recalled.
std::atomic<int> g_recallIndex{-1};

int Relaxed(const std::atomic<int>& ra) { return ra.load(std::memory_order_relaxed); }

void DarkenLeds() {
  for (int i = 0; i < kSlotCount; ++i) panelSendLedCommand(kLedDark, kLedSetList1 + i, 127);
}

// The bank field and the LEDs for the selection, the shown bank reset to the selected one.
void RefreshForSelection() {
  api::lcd::bank(-1);
  const int nBank = Relaxed(g_selectedBank);
  g_shownBank.store(nBank, std::memory_order_relaxed);
  DarkenLeds();
  api::lcd::bank(nBank);
  const int nSlot = Relaxed(g_selectedSlot);
  if (nSlot >= 0) panelSendLedCommand(kLedLit, kLedSetList1 + nSlot, 127);
}

// Sets both flags and runs stage 1 on the selection.
void StartRecall() {
  const int nIndex = setListSelectedIndex();
  if (nIndex < 0) return;
  g_recallIndex.store(nIndex, std::memory_order_relaxed);
  g_stage3.store(true, std::memory_order_release);
  g_stage2.store(true, std::memory_order_release);
  recallSetListStage1(nIndex);
}

void StepBank(bool bBack) {
  const int nBank = (Relaxed(g_shownBank) + (bBack ? kBankCount - 1 : 1)) % kBankCount;
  g_shownBank.store(nBank, std::memory_order_relaxed);
  api::lcd::bank(nBank);
  DarkenLeds();
  const int nSlot = Relaxed(g_selectedSlot);
  if (nSlot >= 0 && nBank == Relaxed(g_selectedBank)) panelSendLedCommand(kLedLit, kLedSetList1 + nSlot, 127);
}


void PressSetList(int nSlot) {
  g_selectedSlot.store(nSlot, std::memory_order_relaxed);
  g_selectedBank.store(Relaxed(g_shownBank), std::memory_order_relaxed);
  if (services::uiCalls().isSwitchDown(kSwitchBank)) {
    if (services::uiCalls().currentMode() != kStyleMode || api::power::isBatteryEmptyAlert()) return;
    if (saveSetList(setListSelectedIndex()) != 0) return;
    markStoredSetListSlot();
    g_storeLatch.store(true, std::memory_order_relaxed);
    return;
  }
  RefreshForSelection();
  StartRecall();
}

}  // namespace

void initSetList() {
  g_selectedBank.store(0, std::memory_order_relaxed);
  g_shownBank.store(0, std::memory_order_relaxed);
  g_selectedSlot.store(0, std::memory_order_relaxed);
  createSetListFolder();
}

void resetSetListSelection() {
  g_selectedBank.store(0, std::memory_order_relaxed);
  g_shownBank.store(0, std::memory_order_relaxed);
  g_selectedSlot.store(-1, std::memory_order_relaxed);
  clearSetListPending();
}

int setListSelectedIndex() {
  const int nSlot = Relaxed(g_selectedSlot);
  return nSlot < 0 ? -1 : Relaxed(g_selectedBank) * kSlotCount + nSlot;
}
int setListShownBank() { return Relaxed(g_shownBank); }

bool isSetListStage2Pending() { return g_stage2.load(std::memory_order_acquire); }
bool isSetListStage3Pending() { return g_stage3.load(std::memory_order_acquire); }

void clearSetListPending() {
  g_stage2.store(false, std::memory_order_release);
  g_stage3.store(false, std::memory_order_release);
}

void applySetListStage2() {
  if (!g_stage2.exchange(false, std::memory_order_acq_rel)) return;
  const int nIndex = Relaxed(g_recallIndex);
  if (setListSelectedIndex() < 0 || nIndex < 0) return;
  if (getKeyboardSetNumber() != 0) selectKeyboardSet(getKeyboardSetNumber());
  recallSetListStage2(nIndex);
  applySetupPanelState();
}

void applySetListStage3() {
  if (!g_stage3.exchange(false, std::memory_order_acq_rel)) return;
  const int nIndex = Relaxed(g_recallIndex);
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
  if (id == kSwitchBank && state == kSwitchReleased) {
    if (g_storeLatch.exchange(false, std::memory_order_relaxed)) return;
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
  g_shownBank.store(Relaxed(g_selectedBank), std::memory_order_relaxed);
  DarkenLeds();
}

void markStoredSetListSlot() {
  api::lcd::bank(Relaxed(g_selectedBank));
  DarkenLeds();
  const int nSlot = Relaxed(g_selectedSlot);
  if (nSlot >= 0) panelSendLedCommand(kLedStored, kLedSetList1 + nSlot, 127);
}

void recallCurrentSetList() {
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

void installSetListSeams() {
  app::SetListStageSeam tStages{};
  tStages.isSetListStage2Pending = &isSetListStage2Pending;
  tStages.applySetListStage2 = &applySetListStage2;
  tStages.clearSetListPending = &clearSetListPending;
  tStages.isSetListStage3Pending = &isSetListStage3Pending;
  tStages.applySetListStage3 = &applySetListStage3;
  tStages.showSetListIndicators = &showSetListIndicators;
  tStages.clearSetListIndicators = &clearSetListIndicators;
  app::installSetListStageSeam(tStages);
}

void resetSetListControl() {
  g_shownBank.store(0, std::memory_order_relaxed);
  g_selectedBank.store(0, std::memory_order_relaxed);
  g_selectedSlot.store(-1, std::memory_order_relaxed);
  g_storeLatch.store(false, std::memory_order_relaxed);
  g_recallIndex.store(-1, std::memory_order_relaxed);
  clearSetListPending();
}
