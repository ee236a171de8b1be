#include "app/hub/HubPeers.h"

#include "Varix/Interfaces/TMI/UiQueueEntry.h"
#include "app/presets/PresetTables.h"
#include "app/sequencer/DemoSongs.h"
#include "app/tempo/GlobalTempo.h"
#include "ui/PostMessage.h"

namespace app {
namespace hub {
namespace {

// A performance page, the demo songs' demo mode, no switch held, nothing to select (the
// preset tables give the counts; the song's tempo goes to the global tempo); UI messages go to the
// user interface's queue; local control on (user setting 15), touch normal.
class HostHubPeers final : public HubPeers {
 public:
  bool isDemoMode() override { return ::isDemoMode(); }
  bool isSwitchDown(int) override { return false; }
  bool isPerformancePage() override { return true; }
  void postUiMessage(int nKind, int nParam) override {
    ui_core::QueueEntry tEntry{};
    tEntry.set(uint32_t(nKind), uintptr_t(nParam), 0);
    m52600::ui::postMessage(tEntry);
  }
  int changeStyleFromMidi(int) override { return 0; }
  int selectMusicStyleFromMidi(int) override { return 0; }
  void selectNextKeyboardSet(int) override {}
  int keyboardSetCount() override { return getKeyboardSetCount(); }
  int musicStyleCount() override { return getMusicStyleCount(); }
  void setTrackSoundNumFromProgramChange(int, int, int, int) override {}
  void setPartSoundUnlessMusicStyle(int, int) override {}
  void storePartSound(int, int) override {}
  void setTempoFromSequencer(int nTempo) override { api::globalTempo::setFromSequencer(nTempo); }
  void energizerSetSw(bool) override {}
  void energizerSetGain(int) override {}
  void energizerSetMix(int) override {}
  void refreshEffectVariationDisplay() override {}
  int userSetting(int nIndex) override { return nIndex == 15 ? 1 : 0; }
  void keyScannerSend(const uint8_t*, int) override {}
  void setQuarterToneScaleOnParts() override {}
};

HostHubPeers g_oHost;
HubPeers* g_poPeers = &g_oHost;

}  // namespace

HubPeers& hubPeers() { return *g_poPeers; }
void installHubPeers(HubPeers* poPeers) { g_poPeers = poPeers ? poPeers : &g_oHost; }

}  // namespace hub
}  // namespace app
