#include "app/ProgramSeams.h"

#include "Varix/Interfaces/TMI/KernelHostPort.h"
#include "Varix/Interfaces/TMI/UiQueueEntry.h"
#include "app/CorePeers.h"
#include "app/EnginePump.h"
#include "app/arranger/ChordVariationCommands.h"
#include "app/hub/HubPeers.h"
#include "app/hub/MidiApi.h"
#include "app/hub/MidiHub.h"
#include "app/presets/PresetTables.h"
#include "app/sequencer/DemoSongs.h"
#include "app/sequencer/SequencerApi.h"
#include "app/sequencer/SequencerPeers.h"
#include "app/state/AppState.h"
#include "app/state/PerformanceCalls.h"
#include "app/style/StyleSelection.h"
#include "app/synth/Scales.h"
#include "app/synth/SynthApi.h"
#include "app/synth/SynthPeers.h"
#include "app/tempo/BeatClock.h"
#include "app/tempo/GlobalTempo.h"
#include "audio/player/AudioPlayer.h"
#include "audio/AudioEngine.h"
#include "audio/AudioPeers.h"
#include "audio/Energizer.h"
#include "services/KeyScannerLink.h"
#include "services/PanelCommands.h"
#include "services/SettingsStore.h"
#include "tonegen/ToneGenerator.h"
#include "ui/core/LcdModel.h"
#include "ui/MusicStylePage.h"
#include "ui/core/PageId.h"
#include "ui/PageManager.h"
#include "ui/PartHelpers.h"
#include "ui/core/PostMessage.h"
#include "ui/QuickPopups.h"
#include "ui/SongPage.h"
#include "ui/SongTransport.h"
#include "ui/StyleTransport.h"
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

}  // namespace
}  // namespace hub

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

}  // namespace
}  // namespace sequencer

// The synth's entries are the synth API's own; the song sequencer's tempo entries and the demo
// mode are the sequencer's own; the display calls reach the panel's display model; the user
// interface's queries answer from the page manager, the MIDI hub's peers and the style
// transport; the speaker EQ is the quick popups' (the amplifier).
namespace {
SynthCalls programSynthCalls() {
  SynthCalls t{};
  t.setSoundToTrack = &api::synth::setSoundToTrack;
  t.setEffectVariation = [](int slot, int variation) { api::synth::setEffectVariation(slot, variation); };
  t.setTempo = &api::synth::setTempo;
  return t;
}

SequencerTempoCalls programSequencerTempoCalls() {
  SequencerTempoCalls t{};
  t.setSeqtempo = [](int bpm) { api::sequencer::setSeqtempo(bpm); };
  // The sequencer records its own tempo, which the global tempo has just set.
  t.requestRecTempo = [](int) { api::sequencer::requestRecTempo(); };
  t.useManualTempo = [](int on) {
    if (on) api::sequencer::useManualTempo();
  };
  t.isPlayingOrRecording = []() { return api::sequencer::isPlaying() || api::sequencer::isRecording(); };
  return t;
}

TempoDisplayCalls programTempoDisplayCalls() {
  TempoDisplayCalls t{};
  t.tempo = [](int bpm) { api::lcd::tempo(bpm); };
  t.tempoDataString = [](const char* text, int dots) { api::lcd::tempoDataString(text, dots); };
  t.tempoLock = [](bool on) { api::lcd::tempoLock(on); };
  return t;
}
}  // namespace

// The song page's and the style page's answers are theirs.
PerformanceUiCalls programPerformanceUiCalls() {
  PerformanceUiCalls t{};
  t.postMessage = [](int kind, int param, int value) {
    ui_core::QueueEntry tEntry{};
    tEntry.set(uint32_t(kind), uintptr_t(param), uintptr_t(value));
    m52600::ui::postMessage(tEntry);
  };
  t.isDemoMode = []() { return ::isDemoMode(); };
  t.userSetting = [](int index) { return hub::hubPeers().userSetting(index); };
  t.currentMode = []() { return m52600::ui::currentMode(); };
  t.currentPage = []() { return m52600::ui::currentPage(); };
  t.isStyleRunning = []() { return m52600::ui::songTransportState() == m52600::ui::SongTransport_Playing ||
                                   m52600::ui::isSongRecording(); };
  t.requestSongTransport = [](int state) { m52600::ui::requestSongTransport(state); };
  t.applySpeakerEq = &m52600::ui::applySpeakerEq;
  return t;
}

// The metronome's setting is the application state's, the meters are the beat clock's and the
// song sequencer's, the parts' sound-off the MIDI hub's.
const audio::AudioPeers& programAudioPeers() {
  static const audio::AudioPeers s_tPeers{
      &getMetronomeTimeSignatureSetting,
      &storeMetronomeTimeSignatureSetting,
      &beatClockSetTimeSignature,
      &beatClockSetBeatUnit,
      &beatClockRestart,
      &api::sequencer::getNumBeats,
      &api::sequencer::getBeatNote,
      &api::midi::rtPartAllSoundOff,
  };
  return s_tPeers;
}

// The tone generator's voice count and voices, its test commands and the audio engine's effects
// processor; nothing while they are not built.
const SynthPeers& programSynthPeers() {
  static const SynthPeers s_tPeers{
      [] {
        const tonegen::CToneGenerator* pkoTg = tonegen::g_pToneGenerator.load(std::memory_order_acquire);
        return pkoTg ? pkoTg->countActiveVoices() : 0;
      },
      [](int channel) {
        if (tonegen::CToneGenerator* poTg = tonegen::g_pToneGenerator.load(std::memory_order_acquire))
          poTg->copyPartCCsToKeyVoices(channel);
      },
      &audio::procTgTestCommand,
      []() -> audio::CFx* {
        audio::CAudioEngine* poEngine = audio::g_pAudioEngine.load(std::memory_order_acquire);
        return poEngine ? &poEngine->fx() : nullptr;
      },
  };
  return s_tPeers;
}

void writeArrangerCommandToEngine(const unsigned char* pkbyBytes, int nCount) {
  CKernelHostPort::Instance().PutMidiInBytes(pkbyBytes, nCount);
}

hub::HubPeers& programHubPeers() {
  static hub::ProgramHubPeers s_oPeers;
  return s_oPeers;
}

sequencer::SequencerPeers& programSequencerPeers() {
  static sequencer::ProgramSequencerPeers s_oPeers;
  return s_oPeers;
}

// The pages' and the set lists' entries are theirs (installProgramSeams adds them).
CorePeers programCorePeers() {
  CorePeers t{};
  t.synth = programSynthPeers();
  t.tapClock = &bootTimeMs;
  t.writeArrangerCommand = &writeArrangerCommandToEngine;
  t.synthApi = programSynthCalls();
  t.sequencerTempo = programSequencerTempoCalls();
  t.tempoDisplay = programTempoDisplayCalls();
  t.ui = programPerformanceUiCalls();
  t.hub = &programHubPeers();
  t.sequencer = &programSequencerPeers();
  return t;
}

void installProgramPeers() {
  audio::installAudioPeers(programAudioPeers());
  audio::installAudioPlayerPeers({&m52600::ui::postMessage});
}

}  // namespace app
