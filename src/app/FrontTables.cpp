#include "app/FrontTables.h"

#include "app/sequencer/DemoSongs.h"
#include "app/sequencer/SequencerApi.h"
#include "app/tempo/BeatClock.h"
#include "audio/MetronomeApi.h"
#include "services/DigitalAmp.h"
#include "services/Power.h"
#include "ui/SongList.h"
#include "ui/StyleTransport.h"

namespace app {

using namespace m52600::ui;

SongSequencerSeam programSongSequencerSeam() {
  SongSequencerSeam t{};
  t.initializeSeqFolder = &api::sequencer::initializeSeqFolder;
  t.getSeqFileList = [] { api::sequencer::getSeqFileList(); };
  t.loadDemoSongList = &::loadDemoSongList;
  t.isPlaying = [] { return api::sequencer::isPlaying() != 0; };
  t.goToTop = &api::sequencer::goToTop;
  return t;
}

MetronomeSeam programMetronomeSeam() {
  MetronomeSeam t{};
  t.initialize = &api::metronome::initialize;
  t.isMetronomeOn = &api::metronome::isMetronomeOn;
  t.setMetronomeOffOn = &api::metronome::setMetronomeOffOn;
  t.selectedClickLow = &api::metronome::selectedClickLow;
  t.selectedClickHi = &api::metronome::selectedClickHi;
  t.lowTrigger = &api::metronome::lowTrigger;
  t.highTrigger = &api::metronome::highTrigger;
  t.setLevel = &api::metronome::setLevel;
  t.getTimeSigText = [] { return reinterpret_cast<const char*>(api::metronome::getTimeSigText()); };
  t.advanceTimeSigIndex = [](int delta) { api::metronome::advanceTimeSigIndex(delta); };
  t.restart = &api::metronome::restart;
  return t;
}

PowerSeam programPowerSeam() {
  PowerSeam t{};
  t.autoPowerOffTick = &api::power::autoPowerOffTick;
  t.batteryTick = &api::power::batteryTick;
  t.resetAutoPowerOffCounter = &api::power::resetAutoPowerOffCounter;
  t.isDcJackConnected = &api::power::isDcJackConnected;
  t.getBatteryIndicationLevel = [] { return int(api::power::getBatteryIndicationLevel()); };
  t.initBatteryLevelBuffer = &api::power::batteryLevelBuffer::init;
  t.requestDcJackData = &api::power::requestDcJackData;
  t.requestBatteryData = &api::power::requestBatteryData;
  return t;
}

SpeakerEqSeam programSpeakerEqSeam() {
  SpeakerEqSeam t{};
  // The amplifier's presets whose names start-up read.
  t.numberOfEq = &digitalAmp::loadedEqNameCount;
  t.eqName = &digitalAmp::eqNameText;
  t.setEq = [](int n) { api::digitalAmp::setEq(n); };
  return t;
}

BeatClockSeam programBeatClockSeam() {
  BeatClockSeam t{};
  t.restart = &beatClockRestart;
  t.snapToBeat = &beatClockSnapToBeat;
  t.syncToArrangerBeat = [] { beatClockSyncToArrangerBeat(); };
  return t;
}

PageFunctionsSeam programPageFunctionsSeam() {
  PageFunctionsSeam t{};
  t.songTransportState = &m52600::ui::songTransportState;
  t.synchroState = &m52600::ui::synchroState;
  t.showStyleTransportMarks = &m52600::ui::showStyleTransportMarks;
  t.forgetCurrentSong = &m52600::ui::forgetCurrentSong;
  return t;
}

void installFrontTables() {
  installSongSequencerSeam(programSongSequencerSeam());
  installMetronomeSeam(programMetronomeSeam());
  installPowerSeam(programPowerSeam());
  installSpeakerEqSeam(programSpeakerEqSeam());
  installBeatClockSeam(programBeatClockSeam());
  installPageFunctionsSeam(programPageFunctionsSeam());
}

}  // namespace app
