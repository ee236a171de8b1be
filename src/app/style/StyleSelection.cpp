/*
 * Turns a chosen style, music style or keyboard set into settings for the synth and the MIDI hub.
 * An ordinary style change has two steps: executeChangeStyleData stores the number and requests
 * the performance, then updateStyleData applies the one getCurrentStyleRequest names, style parts
 * first and the keyboard parts' setting after. Keyboard sets need no request and are applied at
 * once, through the same ApplyPxs. The music-style mode, the style sound switch and the count of
 * missing settings sit in one shared state of atomics.
 */
#include "app/style/StyleSelection.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/EnginePump.h"
#include "app/hub/Ensemble.h"
#include "app/hub/MidiApi.h"
#include "app/presets/PresetTables.h"
#include "app/state/AppState.h"
#include "app/state/PerformanceCalls.h"
#include "app/style/StyleCalls.h"
#include "app/style/StyleSelectionState.h"
#include "app/synth/Scales.h"
#include "app/synth/SynthApi.h"
#include "ui/core/LcdModel.h"
#include "ui/core/PostMessage.h"

namespace {

using app::performanceUiCalls;
using app::setListStageCalls;
using app::stylePageCalls;

// Also the stride of the codes setPxs takes: setting 2 of style 5 is 5 * 4 + 2 = 22.
constexpr int kPxsCount = 4;
constexpr int kMusicStyleRequest = 1000;
constexpr int kModeStyle = 0, kModeSong = 1, kModeMusicStyle = 2;
constexpr int kPanelModeKeyboardSet = 3, kPanelModePartSelected = 4;

// The program's one style selection state.
app::StyleSelectionState& State() {
  static app::StyleSelectionState s_oState;
  return s_oState;
}
thread_local bool t_bOnPumpPath = false;  // inside updateStyleData: report nothing

int Clamp(int n, int nLow, int nHigh) { return n < nLow ? nLow : n > nHigh ? nHigh : n; }

// Performance n of the style list, or of the music-style list for requests from 1000.
const SStylePerformance* PerformanceOfRequest(int nRequest) {
  if (nRequest < 0) return nullptr;
  // Request 1003 is music style 3, while 999 is still looked up in the style list.
  return nRequest < kMusicStyleRequest ? stylePerformanceAt(nRequest)
                                       : getMusicStylePerformance(nRequest - kMusicStyleRequest);
}

const SStylePerformance* CurrentMusicStylePerformance() {
  return getMusicStylePerformance(performanceUiCalls().currentMusicStyleIndex());
}

// The style pages show a change on the UI thread, whichever thread made it.
void PostStyleChange(ui_core::EStyleChange eWhat, int nStyle) {
  ui_core::QueueEntry tEntry;
  tEntry.set(ui_core::Message_StyleChanged, eWhat, uintptr_t(nStyle));
  m52600::ui::postMessage(tEntry);
}

// A single-touch setting or keyboard set for the keyboard parts; the voices' private copies
// of the controllers are taken first for a style's or music style's setting.
void ApplyPxs(const SPXS& rkQ, bool bCopyVoiceControllers) {
  setEnsembleSetting(rkQ.ensembleSwitch);
  app::hub::ensembleSetType(rkQ.ensembleType);
  app::hub::ensembleSetDynamics(rkQ.ensembleDynamics);
  // The hub gets the setting as raw bytes from its first field on, so the layout of SPXS must not
  // change without the hub's reader.
  api::midi::setRtTrackParam(reinterpret_cast<const uint8_t*>(&rkQ));
  if (bCopyVoiceControllers)
    for (int nPart : {api::midi::Lower, api::midi::Upper1, api::midi::Upper2, api::midi::Upper3})
      api::synth::copyCCvalueMidiToVoiceBuffer(nPart);
  api::synth::setTrackInfo(rkQ.trackParams[api::midi::RtLower], api::midi::Lower, 1);
  // Record i goes to part Upper1 + i - 1, so record 3 lands on Upper1 + 2. This relies on the
  // three upper parts being numbered consecutively.
  for (int i = 1; i < kPxsCount; ++i) api::synth::setTrackInfo(rkQ.trackParams[i], api::midi::Upper1 + i - 1, 1);
  api::synth::setEffectGroup(rkQ.effectGroup, 1);
  // The bytes are copied into a real SScale, not read through a cast pointer, which avoids
  // alignment and aliasing trouble. The size check guards the copy.
  SScale tScale;
  static_assert(sizeof tScale == sizeof rkQ.scale, "a setting's scale is an SScale");
  std::memcpy(&tScale, rkQ.scale, sizeof tScale);
  api::synth::setScaleInfo(tScale);
}

// The style parts 4 to 4 + count - 1 from a performance's track parameters.
void ApplyStyleParts(const SStylePerformance& rkP, int nCount) {
  api::synth::setEffectGroup(rkP.effectGroup, 0);
  api::midi::setStyleTrackParam(reinterpret_cast<const uint8_t*>(rkP.trackParams));
  State().styleSoundSwitch().store(rkP.styleSoundSwitch, std::memory_order_relaxed);
  for (int i = 0; i < nCount; ++i) api::synth::setTrackInfo(rkP.trackParams[i], api::midi::Drum + i, rkP.styleSoundSwitch);
}

// After a selection applied a setting: AppState follows the keyboard parts.
void AfterSetting() {
  // The resets come before the loads, so they cannot overwrite the octaves and sounds that the
  // loads put into AppState.
  storeUpperPartsOctave(0);
  storeEffect1Variation(-1);
  storeEffect2Variation(-1);
  const app::StylePageCalls& rk = stylePageCalls();
  rk.loadUpperPartSounds();
  rk.loadPartMutes();
  rk.loadPartOctaves();
}

void AfterKeyboardSetSelection() {
  AfterSetting();
  // Setting the volume to the value it already has runs setKeyboardSetVolume again now that the
  // parts have changed.
  setKeyboardSetVolume(getKeyboardSetVolume());
  const app::StylePageCalls& rk = stylePageCalls();
  rk.showUpperPartLeds();
  rk.refreshTransportMarks();
  rk.setEnsembleLed(getEnsembleSetting() != 0);
  rk.showSelectedPartSound();
}

// Keyboard-set number n: keyboard set n - 1, or for 0 the setting 0 of the current music
// style (music-style mode) or of the current style.
bool ApplyKeyboardSetNumber(int n) {
  if (n > 0) return applyKeyboardSet(n - 1);
  if (isMusicStyleMode()) return api::style::selectPxs(CurrentMusicStylePerformance(), 0);
  // Style 12 gives code 48, which setPxs splits back into style 12 and setting 0.
  return api::style::setPxs(getStyleNumber() * kPxsCount);
}

// The panel falls back to keyboard-set mode only from part-selected mode. In other modes it stays
// as it is.
void ClearSelectedPart() {
  const app::StylePageCalls& rk = stylePageCalls();
  rk.clearSelectedPart();
  if (rk.panelMode() == kPanelModePartSelected) rk.setPanelMode(kPanelModeKeyboardSet);
}

void ApplyMusicStylePerformance(const SStylePerformance& rkP) {
  ApplyStyleParts(rkP, 7);  // the eighth record's part is not the music style's
  // Applied whether or not a keyboard set is selected, unlike in updateStyleData. If no setting is
  // found, the style parts above have still changed.
  api::style::selectPxs(&rkP, 0);
}

}  // namespace

namespace api {
namespace style {

// Looks for the setting by its stored number and falls back to its position. If no record is
// numbered 2, pxs[2] is returned, while an unmatched 7 gives null. Both cases raise the miss
// counter, which also records misses on the pump path, where nothing is printed.
const SPXS* findPxs(const SStylePerformance& rkP, int number) {
  for (const SPXS& rk : rkP.pxs)
    if (rk.number == number) return &rk;
  State().missingSettings().fetch_add(1, std::memory_order_relaxed);
  const bool bByPosition = number >= 0 && number < kPxsCount;
  if (!t_bOnPumpPath)
    std::printf("[Style] no single-touch setting numbered %d: %s\n", number,
                bByPosition ? "the one at its position is used" : "nothing applied");
  return bByPosition ? &rkP.pxs[number] : nullptr;
}

// A keyboard set number above the count means the last set: 12 with 10 sets reads index 9. With
// number 0 or an empty list the answer is setting 0 of the current style, or null if that style is
// not found.
const SPXS* activePxs() {
  const int nKeyboardSet = getKeyboardSetNumber();
  const int nCount = getKeyboardSetCount();
  if (nKeyboardSet != 0 && nCount > 0) {
    const KeyboardSetRecord* pk = getKeyboardSetData((nKeyboardSet < nCount ? nKeyboardSet : nCount) - 1);
    return pk ? &pk->pxs : nullptr;
  }
  const SStylePerformance* pkP = stylePerformanceAt(getStyleNumber());
  return pkP ? findPxs(*pkP, 0) : nullptr;
}

int styleSoundSwitch() { return State().styleSoundSwitch().load(std::memory_order_relaxed); }
uint32_t missingSettingCount() { return State().missingSettings().load(std::memory_order_relaxed); }

// Numbers outside the list are clamped to its ends. An empty list returns first, since its upper
// bound would be -1. Pending set-list stages are left alone, which is what separates this from
// changeStyleData.
void executeChangeStyleData(int n) {
  const int nCount = size();
  if (nCount <= 0) return;
  n = Clamp(n, 0, nCount - 1);
  api::midi::sendStyleChangeToMidiOut(n);
  setStyleNumber(n);
  // The call takes no argument, so the new number has to be stored before it.
  stylePageCalls().showCurrentStyle();
  requestStylePerformance(n);
}

void changeStyleData(int n) {
  setListStageCalls().clearSetListPending();
  executeChangeStyleData(n);
}

void changeStyleCategoryJump(int n, int direction) {
  const int nCount = size();
  if (nCount <= 0) return;
  const int d = direction > 0 ? 1 : -1;
  // The remainder of a negative number is negative in C++, so the count is added and the remainder
  // taken again: from 0 down with 300 styles, -1 becomes 299.
  const int nNext = int(((int64_t(n) + d) % nCount + nCount) % nCount);  // n + d may pass the int range
  int nTarget;
  // Categories are blocks of 16 up to 256, and everything above 256 belongs to the last one. With
  // 300 styles, 20 going up gives 21 and then 32, while 31 gives 32 directly. Going down, 20 gives
  // 19 and then 16, and 16 gives 15 and then 0. From 0 down the step wraps to 299, which lands on
  // 256.
  if (nNext > 256) nTarget = d > 0 ? 0 : 256;
  else if (d > 0 && nNext % 16 != 0) nTarget = (nNext / 16 + 1) * 16;
  else nTarget = nNext / 16 * 16;
  if (nTarget > nCount - 1) nTarget = nTarget - nCount > 0 ? nTarget - nCount : 0;
  setListStageCalls().clearSetListPending();
  executeChangeStyleData(nTarget < nCount - 1 ? nTarget : nCount - 1);
}

void powerOnSetStyle() {
  setListStageCalls().clearSetListPending();
  executeChangeStyleData(getStyleNumber());
  if (size() <= 0) return;
  // The request is entered by hand so that updateStyleData below applies this style at once,
  // without waiting for the engine to take it.
  setCurrentStyleRequest(getStyleNumber());
  updateStyleData();
}

int changeStyleFromMidi(int n) {
  if (stylePageCalls().isSongRecording()) return 0;
  // With number 0, updateStyleData applies the style's own setting. A set left selected would keep
  // that setting out. This happens before the list and the mode are checked, so it holds even when
  // 0 is returned.
  setKeyboardSetNumber(0);
  const int nCount = size();
  if (nCount <= 0) return 0;
  n = Clamp(n, 0, nCount - 1);
  switch (performanceUiCalls().currentMode()) {
    case kModeStyle:
      setStyleNumber(n);
      PostStyleChange(ui_core::StyleChange_Chosen, n);
      requestStylePerformance(n);
      return 1;
    case kModeSong:
      setStyleNumber(n);
      clearMusicStyleMode();
      PostStyleChange(ui_core::StyleChange_ChosenInSong, n);
      // Song mode applies the style immediately on the calling thread, where style mode above only
      // requests it.
      setCurrentStyleRequest(n);
      updateStyleData();
      // Has to follow updateStyleData, which ends by setting the previous volume again.
      storeKeyboardSetVolume(127);
      return 1;
    default:
      return 0;
  }
}

void updateStyleData() {
  // Restores the earlier value on every way out, early returns included, so a nested call does not
  // end the quiet period of the outer one.
  struct SPumpPath {
    bool m_bWas = t_bOnPumpPath;
    SPumpPath() { t_bOnPumpPath = true; }
    ~SPumpPath() { t_bOnPumpPath = m_bWas; }
  } oQuiet;
  const app::PerformanceUiCalls& rkUi = performanceUiCalls();
  const app::StylePageCalls& rkPage = stylePageCalls();
  // In these modes the style's parts and settings are not applied, and only the keyboard volume is
  // set again.
  if (rkUi.isDemoMode() || rkUi.currentMode() == kModeMusicStyle) {
    setKeyboardSetVolume(getKeyboardSetVolume());
    return;
  }
  const int nCurrent = getCurrentStyleRequest();
  const SStylePerformance* pkP = PerformanceOfRequest(nCurrent);
  if (!pkP) {
    setKeyboardSetVolume(getKeyboardSetVolume());
    return;
  }
  ApplyStyleParts(*pkP, 8);
  bool bApplied = false;
  // With a keyboard set selected, only the style parts change and the keyboard parts keep the
  // set's sounds.
  if (getKeyboardSetNumber() == 0)
    if (const SPXS* pkQ = findPxs(*pkP, 0)) {
      ApplyPxs(*pkQ, true);
      AfterSetting();
      bApplied = true;
    }
  // Last: what a set list recalls replaces what the style's setting left in the state.
  if (setListStageCalls().isSetListStage2Pending()) setListStageCalls().applySetListStage2();
  rkPage.resetStylePageState();
  if (nCurrent < kMusicStyleRequest) rkPage.applyStyleTempo(nCurrent);
  else rkPage.applyMusicStyleTempo();
  // The message tells the pages whether the keyboard parts changed too. A music-style request such
  // as 1003 is no style number, so the current style's number is sent in its place.
  PostStyleChange(bApplied ? ui_core::StyleChange_SettingApplied : ui_core::StyleChange_Applied,
                  nCurrent < kMusicStyleRequest ? nCurrent : getStyleNumber());
  setKeyboardSetVolume(getKeyboardSetVolume());
}

// A null performance gives false, so callers can pass a lookup's result without testing it.
bool selectPxs(const SStylePerformance* performance, int number) {
  if (!performance) return false;
  const SPXS* pkQ = findPxs(*performance, number);
  if (!pkQ) return false;
  ApplyPxs(*pkQ, true);
  return true;
}

bool setPxs(int code) {
  // Only the low 16 bits count, so even a negative code yields a non-negative index, which is then
  // checked against the list size.
  const int nIndex = (code & 0xFFFF) / kPxsCount;
  if (nIndex >= size()) return false;
  return selectPxs(stylePerformanceAt(nIndex), (code & 0xFFFF) % kPxsCount);
}

}  // namespace style
}  // namespace api

// The number is clamped to 0 through the set count and stored before the set is applied. The MIDI
// message goes out even if applying fails. It carries the index from 0, so set 1 is sent as 0.
void selectKeyboardSet(int n) {
  n = Clamp(n, 0, getKeyboardSetCount());
  setKeyboardSetNumber(n);
  if (ApplyKeyboardSetNumber(n)) AfterKeyboardSetSelection();
  if (n > 0) api::midi::sendKeyboardSetChangeToMidiOut(n - 1);
  else api::midi::sendKeyboardSetPXSToToMidiOut();
}

void reapplyKeyboardSet() { selectKeyboardSet(getKeyboardSetNumber()); }

int selectNextKeyboardSet(int index) {
  if (performanceUiCalls().currentMode() == kModeMusicStyle) return 0;
  // There is no wrap at the end: with 10 sets, index 10 stays at 10 and that set is applied again.
  // Unlike selectKeyboardSet, this sends nothing to MIDI out.
  const int n = Clamp(index + 1, 0, getKeyboardSetCount());
  setKeyboardSetNumber(n);
  if (ApplyKeyboardSetNumber(n)) AfterKeyboardSetSelection();
  return 1;
}

void resetKeyboardSetNumber() { setKeyboardSetNumber(0); }

void resetKeyboardSetToStyle() {
  ClearSelectedPart();
  selectKeyboardSet(0);
}

void selectFirstKeyboardSet() {
  ClearSelectedPart();
  stylePageCalls().setPanelMode(kPanelModeKeyboardSet);
  // With no keyboard sets stored, the style's own setting is chosen.
  selectKeyboardSet(getKeyboardSetCount() > 0 ? 1 : 0);
}

void enterKeyboardSetMode() {
  ClearSelectedPart();
  stylePageCalls().setPanelMode(kPanelModeKeyboardSet);
  showKeyboardSetName();
  stylePageCalls().refreshTransportMarks();
}

void showKeyboardSetName() {
  const int n = getKeyboardSetNumber();
  if (n == 0) {
    api::lcd::soundNumberString("PXS");
    const std::string sName = isMusicStyleMode()
                                  ? getMusicStylePxsName(performanceUiCalls().currentMusicStyleIndex())
                                  : api::style::getPxsName(getStyleNumber());
    api::lcd::nameDisp(sName.c_str(), 1, 1, 1);
  } else {
    api::lcd::soundNumber(n);
    api::lcd::nameDisp(getKeyboardSetName(n - 1), 1, 1, 1);
  }
  // Follows the new text in both branches, so it covers the setting's name and the set's name
  // alike.
  cancelSoundNameBlinkDelay();
}

void adjustKeyboardSetVolume(int delta) {
  api::lcd::clearLcdDispNumber();
  api::lcd::nameDisp("  Keyboard Lvl", 0, 0, 0);
  const int nOld = getKeyboardSetVolume();
  const int nLevel = Clamp(nOld + delta, 0, 127);
  api::lcd::volumeLevelDisp(nLevel, 1);
  // At the ends of the range the level is still displayed, but an unchanged volume is not set
  // again.
  if (nLevel != nOld) setKeyboardSetVolume(nLevel);
}

int stepKeyboardSetBank(int n, int direction) {
  const int nCount = getKeyboardSetCount();
  const int d = direction > 0 ? 1 : -1;
  int nNext = n + d;
  // Numbers run from 0 to the count, which makes count + 1 positions: with 100 sets, -1 wraps to
  // 100 and 101 wraps to 0.
  if (nNext < 0) nNext += nCount + 1;
  else if (nNext > nCount) nNext -= nCount + 1;
  if (nNext == 0 || nNext == 1) return nNext;
  const int k = nNext - 1;
  if (k > 160) return d > 0 ? 0 : 161;
  // Banks start at 1, 11, 21 and so on, hence the shift to k. With 100 sets, 5 going up gives k =
  // 5 and then 11, while 20 gives k = 20 and then 21. Going down, 15 gives k = 13 and then 11, and
  // 11 gives k = 9 and then 1.
  if (d > 0) return k % 10 == 0 ? k + 1 : (k / 10 + 1) * 10 + 1;
  return k / 10 * 10 + 1;
}

bool applyKeyboardSet(int index) {
  const KeyboardSetRecord* pk = getKeyboardSetData(index);
  if (!pk) return false;
  // Unlike a style's setting, a keyboard set does not take the voices' private copies of the
  // controllers.
  ApplyPxs(pk->pxs, false);
  return true;
}

// Relaxed order is enough because the flag stands alone and no other data is published through it.
void setMusicStyleMode() { State().musicStyleMode().store(1, std::memory_order_relaxed); }
void clearMusicStyleMode() { State().musicStyleMode().store(0, std::memory_order_relaxed); }
bool isMusicStyleMode() { return State().musicStyleMode().load(std::memory_order_relaxed) != 0; }

// Applies the music style directly on the calling thread, since updateStyleData does nothing but
// set the volume in music-style mode. An unknown number returns before anything has changed.
void selectMusicStyle(int n) {
  const SStylePerformance* pkP = getMusicStylePerformance(n);
  if (!pkP) return;
  requestMusicStyle(n);
  ApplyMusicStylePerformance(*pkP);
  stylePageCalls().resetStylePageState();
  stylePageCalls().applyMusicStyleTempo();
  PostStyleChange(ui_core::StyleChange_Applied, getStyleNumber());
}

// Changes the sound only: no request is made, and the page state, the tempo and the pages' message
// are left out.
void applyMusicStyle(int n) {
  if (const SStylePerformance* pkP = getMusicStylePerformance(n)) ApplyMusicStylePerformance(*pkP);
}

// Touches the keyboard parts and not the style parts. An unknown number ends in selectPxs, which
// rejects the null performance.
void applyMusicStylePxs(int n) { api::style::selectPxs(getMusicStylePerformance(n), 0); }

namespace app {
namespace style {
// Clears only the state held here. The style number and the keyboard set number keep their values.
void resetStyleSelection() {
  State().musicStyleMode().store(0, std::memory_order_relaxed);
  State().styleSoundSwitch().store(0, std::memory_order_relaxed);
  State().missingSettings().store(0, std::memory_order_relaxed);
}
}  // namespace style
}  // namespace app
