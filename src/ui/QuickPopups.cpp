#include "ui/QuickPopups.h"

#include <atomic>
#include <cstdint>

#include "app/state/AppState.h"
#include "services/Gpio.h"
#include "ui/FrontCalls.h"
#include "ui/core/LcdModel.h"
#include "ui/core/PageId.h"
#include "ui/PageManager.h"
#include "ui/PanelMode.h"
#include "ui/PartHelpers.h"

namespace m52600 {
namespace ui {
namespace {

constexpr int kSwitchMetronome = 45;
constexpr int kSwitchShift = 46;
constexpr int kSwitchSpeakerEq = 47;

std::atomic<int> g_kind{QuickPopup_None};
std::atomic<int> g_ticks{0};
std::atomic<uint8_t> g_speakerOff{0};  // read by the phones watch
std::atomic<int> g_eqPreview{0};

int kind() { return g_kind.load(std::memory_order_relaxed); }
void setKind(int k) { g_kind.store(k, std::memory_order_relaxed); }

// n brought into 0..count-1 (count > 0): a set list may store any number.
int wrapEq(int n, int count) { return (n % count + count) % count; }

void showEqPreview() {
  const int preview = g_eqPreview.load(std::memory_order_relaxed);
  const char* name = speakerEq().eqName(preview);
  api::lcd::clearLcdUpperDispNumber();
  api::lcd::soundNumber(preview + 1);
  api::lcd::nameDisp("[ Speaker EQ ]", 1, 1, 0);
  api::lcd::nameDisp(name ? name : "", 1, 1, 1);
}

void restoreMainModeDisplay() {
  const PageFunctions& pages = pageFunctions();
  switch (currentMode()) {
    case MainMode_Song:
      pages.showSongFields();
      showSelectedPartSound();
      break;
    case MainMode_MusicStyle:
      pages.showMusicStyleFields();
      pages.showKeyboardSetOrPxsName();
      break;
    case MainMode_Style:
      pages.showStyleFields();
      showSelectedPartSound();
      break;
    default: break;
  }
  showPanelModeMarks(panelMode());
}
}  // namespace

void openQuickPopup(int k, int argument) {
  switch (k) {
    case QuickPopup_Level:
    case QuickPopup_PartOctave:
      setKind(k);
      g_ticks.store(0, std::memory_order_relaxed);
      break;
    case QuickPopup_MetronomeBeat:
      if (kind() == QuickPopup_MetronomeBeat) {
        stepMetronomeBeat(1);
      } else {
        setKind(k);
        showMetronomeBeatPopup();
      }
      break;
    case QuickPopup_SpeakerEq:
      if (speakerEq().numberOfEq() <= 0) return;  // no curves: nothing to preview
      g_ticks.store(0, std::memory_order_relaxed);
      if (kind() == QuickPopup_SpeakerEq) {
        stepSpeakerEqPreview(argument);
      } else {
        setKind(k);
        showSpeakerEqPopup();
      }
      break;
    case QuickPopup_Speaker:
      setKind(k);
      toggleSpeaker();
      break;
    default: closeQuickPopup(); return;
  }
  showPanelModeMarks(PanelMode_None);  // the mode's marks go off while a popup is open
}

void closeQuickPopup() {
  g_ticks.store(0, std::memory_order_relaxed);
  if (isQuickPopupOpen()) restoreMainModeDisplay();
  setKind(QuickPopup_None);
}

bool isQuickPopupOpen() { return kind() != QuickPopup_None; }
int quickPopupKind() { return kind(); }

void closeQuickPopupOnPress(int switchId) {
  const int k = kind();
  if ((k == QuickPopup_MetronomeBeat && switchId != kSwitchMetronome) ||
      ((k == QuickPopup_SpeakerEq || k == QuickPopup_Speaker) && switchId != kSwitchSpeakerEq))
    closeQuickPopup();
}

bool closeQuickPopupOnRelease(int switchId) {
  const int k = kind();
  if ((k == QuickPopup_Level && switchId == kSwitchMetronome) ||
      ((k == QuickPopup_MetronomeBeat || k == QuickPopup_Speaker) && switchId == kSwitchShift)) {
    closeQuickPopup();
    return true;
  }
  return false;
}

void quickPopupTick() {
  if (kind() != QuickPopup_SpeakerEq) return;
  if (g_ticks.fetch_add(1, std::memory_order_relaxed) + 1 < kSpeakerEqCommitTicks) return;
  commitSpeakerEqPreview();
  closeQuickPopup();
}

bool isSpeakerOff() { return g_speakerOff.load(std::memory_order_relaxed) != 0; }

void toggleSpeaker() {
  const bool off = !isSpeakerOff();
  g_speakerOff.store(off ? 1 : 0, std::memory_order_relaxed);
  requestPhonesRefresh();
  api::lcd::clearLcdDispNumber();
  api::lcd::nameDisp("[ Speaker ]", 1, 1, 0);
  api::lcd::nameDisp(off ? "Off" : "On", 1, 1, 1);
}

void showSpeakerEqPopup() {
  const int count = speakerEq().numberOfEq();
  if (count <= 0) return;
  g_eqPreview.store(wrapEq(getSpeakerEqSetting(), count), std::memory_order_relaxed);
  showEqPreview();
}

void stepSpeakerEqPreview(int delta) {
  const int count = speakerEq().numberOfEq();
  if (count <= 0) return;
  g_eqPreview.store(wrapEq(g_eqPreview.load(std::memory_order_relaxed) + delta, count), std::memory_order_relaxed);
  showEqPreview();
}

void commitSpeakerEqPreview() {
  const int count = speakerEq().numberOfEq();
  if (count <= 0) return;
  const int preview = g_eqPreview.load(std::memory_order_relaxed);
  if (preview != getSpeakerEqSetting()) setSpeakerEqSetting(preview);
  g_eqPreview.store(wrapEq(getSpeakerEqSetting(), count), std::memory_order_relaxed);
  showEqPreview();
}

int speakerEqPreview() { return g_eqPreview.load(std::memory_order_relaxed); }
void applySpeakerEq(int n) { speakerEq().setEq(n); }

void resetQuickPopups() {
  setKind(QuickPopup_None);
  g_ticks.store(0, std::memory_order_relaxed);
  g_speakerOff.store(0, std::memory_order_relaxed);
  g_eqPreview.store(0, std::memory_order_relaxed);
}

}  // namespace ui
}  // namespace m52600
