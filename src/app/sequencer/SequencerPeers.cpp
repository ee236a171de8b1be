#include "app/sequencer/SequencerPeers.h"

#include "app/EnginePump.h"
#include "app/hub/MidiApi.h"
#include "app/hub/MidiHub.h"
#include "app/sequencer/SequencerApi.h"
#include "app/state/AppState.h"
#include "app/tempo/BeatClock.h"
#include "tonegen/ToneGenerator.h"
#include "ui/MusicStylePage.h"
#include "ui/core/PageId.h"
#include "ui/PageManager.h"
#include "ui/SongPage.h"

namespace app {
namespace sequencer {
namespace {

// The song page is the sequencer's own transport, and its song list the one a new recording
// is selected in; the style is the pump's current request (the music style on the music-style
// page); the keyboard set is the application state's; volume and expression are the tone
// generator's controllers 7 and 11 of the part's channel; the beat clock is the real one.
class ProgramSequencerPeers final : public SequencerPeers {
 public:
  bool isSongTransportPlaying() override { return api::sequencer::isPlaying() != 0; }
  void selectSong(int nIndex) override { m52600::ui::selectSong(nIndex); }
  void currentStyleBankAndPc(uint8_t* pbyOut) override {
    api::midi::BankProgramNumber t{};
    if (m52600::ui::currentMode() == m52600::ui::MainMode_MusicStyle) {
      api::midi::getMidiBankAndPcFromMusicStylePerfIndex(m52600::ui::currentMusicStyleIndex(), &t);
    } else {
      const int n = getCurrentStyleRequest();
      api::midi::getMidiBankAndPcFromStylePerfIndex(n < 0 ? 0 : n, &t);
    }
    pbyOut[0] = t.bankSelectMsb;
    pbyOut[1] = t.bankSelectLsb;
    pbyOut[2] = t.programChange;
  }
  int keyboardSetNumber() override { return getKeyboardSetNumber(); }
  int partVolume(int nTrackIndex) override { return controller(nTrackIndex, 7, 100); }
  int partExpression(int nTrackIndex) override { return controller(nTrackIndex, 11, 127); }
  void setBeatClockUnit(int nDenominator) override { beatClockSetBeatUnit(nDenominator); }

 private:
  static int controller(int nTrackIndex, int nController, int nDefault) {
    const tonegen::CToneGenerator* pkoTg = hub::toneGenerator();
    const int nChannel = api::midi::getTrackNumber(nTrackIndex);
    if (!pkoTg || nChannel < 0 || nChannel >= tonegen::kTgParts) return nDefault;
    return pkoTg->controllers[nChannel][nController];
  }
};

ProgramSequencerPeers g_oProgram;
SequencerPeers* g_poPeers = &g_oProgram;

}  // namespace

SequencerPeers& sequencerPeers() { return *g_poPeers; }
void installSequencerPeers(SequencerPeers* poPeers) { g_poPeers = poPeers ? poPeers : &g_oProgram; }

}  // namespace sequencer
}  // namespace app
