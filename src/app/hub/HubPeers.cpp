#include "app/hub/HubPeers.h"

#include "Varix/Interfaces/TMI/UiQueueEntry.h"
#include "app/presets/PresetTables.h"
#include "app/state/AppState.h"
#include "app/sequencer/DemoSongs.h"
#include "app/style/StyleSelection.h"
#include "app/synth/Scales.h"
#include "app/synth/SynthApi.h"
#include "app/tempo/GlobalTempo.h"
#include "audio/Energizer.h"
#include "ui/MusicStylePage.h"
#include "ui/PageManager.h"
#include "services/KeyScannerLink.h"
#include "services/SettingsStore.h"
#include "ui/PartHelpers.h"
#include "ui/core/PostMessage.h"
#include "ui/SwitchState.h"

namespace app {
namespace hub {
namespace {

// The page manager's current page, the demo songs' demo mode, the switches as the switch
// table holds them; style, keyboard-set and sound selections go to style selection and the
// synth, the quarter-tone scale to the scales, the counts come from the preset tables and the
// song's tempo goes to the global tempo; the energizer's controllers reach api::energizer; UI
// messages go to the user interface's queue; the user settings are the settings store's and
// the touch command goes to the key scanner's transmit buffer.
class ProgramHubPeers final : public HubPeers {
 public:
  bool isDemoMode() override { return ::isDemoMode(); }
  bool isSwitchDown(int nSwitch) override { return m52600::ui::isSwitchDown(nSwitch); }
  bool isPerformancePage() override { return m52600::ui::isPerformancePage(); }
  void postUiMessage(int nKind, int nParam) override {
    ui_core::QueueEntry tEntry{};
    tEntry.set(uint32_t(nKind), uintptr_t(nParam), 0);
    m52600::ui::postMessage(tEntry);
  }
  int changeStyleFromMidi(int nIndex) override { return api::style::changeStyleFromMidi(nIndex); }
  // The page's logic runs on the UI thread; the hub learns at once whether it is taken.
  int selectMusicStyleFromMidi(int nIndex) override {
    return m52600::ui::requestMusicStyleFromMidi(nIndex) ? 1 : 0;
  }
  void selectNextKeyboardSet(int nIndex) override { ::selectNextKeyboardSet(nIndex); }
  int keyboardSetCount() override { return getKeyboardSetCount(); }
  int musicStyleCount() override { return getMusicStyleCount(); }
  void setTrackSoundNumFromProgramChange(int nPart, int nMsb, int nLsb, int nProgram) override {
    api::synth::setTrackSoundNumFromProgramChange(nPart, nMsb, nLsb, nProgram);
  }
  void setPartSoundUnlessMusicStyle(int nTrackIndex, int nSound) override {
    m52600::ui::setPartSoundUnlessMusicStyle(nTrackIndex, nSound);
  }
  void storePartSound(int nTrackIndex, int nSound) override { m52600::ui::storePartSound(nTrackIndex, nSound); }
  void setTempoFromSequencer(int nTempo) override { api::globalTempo::setFromSequencer(nTempo); }
  void energizerSetSw(bool bOn) override { api::energizer::setSw(bOn ? 1 : 0); }
  void energizerSetGain(int nValue) override { api::energizer::setGain(nValue); }
  void energizerSetMix(int nValue) override { api::energizer::setMix(nValue); }
  // On the hub's thread: the variations are stored only (relaxed atomics); the effect pages
  // draw them on their next tick, since the LCD and the current page are the UI thread's.
  void refreshEffectVariationDisplay() override {
    storeEffect1Variation(0);
    storeEffect2Variation(0);
  }
  int userSetting(int nIndex) override { return settingDataValues.get(nIndex); }
  void keyScannerSend(const uint8_t* pkbyBytes, int nCount) override {
    if (nCount > 0) ::keyScannerSend(pkbyBytes, size_t(nCount));
  }
  void setQuarterToneScaleOnParts() override { api::quarterTone::setTGTrackScaleTypeBufferToQuarterTone(); }
};

ProgramHubPeers g_oProgram;
HubPeers* g_poPeers = &g_oProgram;

}  // namespace

HubPeers& hubPeers() { return *g_poPeers; }
void installHubPeers(HubPeers* poPeers) { g_poPeers = poPeers ? poPeers : &g_oProgram; }

}  // namespace hub
}  // namespace app
