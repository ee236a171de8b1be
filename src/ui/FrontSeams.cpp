#include "ui/FrontSeams.h"

#include <atomic>
#include <cstddef>
#include <cstring>

#include "app/sequencer/DemoSongs.h"
#include "app/sequencer/SequencerApi.h"
#include "app/tempo/BeatClock.h"
#include "audio/MetronomeApi.h"
#include "services/DigitalAmp.h"
#include "services/Power.h"
#include "ui/SongList.h"
#include "ui/StyleTransport.h"
#include "ui/UsbMediaStandIn.h"

namespace m52600 {
namespace ui {
namespace {

// The song sequencer and the metronome are the real ones.
SongSequencerSeam sequencerFunctions() {
  SongSequencerSeam t{};
  t.initializeSeqFolder = &api::sequencer::initializeSeqFolder;
  t.getSeqFileList = [] { api::sequencer::getSeqFileList(); };
  t.loadDemoSongList = &::loadDemoSongList;
  t.isPlaying = [] { return api::sequencer::isPlaying() != 0; };
  t.goToTop = &api::sequencer::goToTop;
  return t;
}

MetronomeSeam metronomeFunctions() {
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

// The power service's own.
PowerSeam powerStandIns() {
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

SetListKeysSeam setListStandIns() { return {[](int, int) {}}; }
UsbMediaSeam usbStandIns() { return usbMediaStandIns(); }

SpeakerEqSeam speakerEqStandIns() {
  SpeakerEqSeam t{};
  // The amplifier's presets whose names start-up read.
  t.numberOfEq = &digitalAmp::loadedEqNameCount;
  t.eqName = &digitalAmp::eqNameText;
  t.setEq = [](int n) { api::digitalAmp::setEq(n); };
  return t;
}

PageFunctionsSeam pageStandIns() {
  PageFunctionsSeam t{};
  t.songTransportState = &m52600::ui::songTransportState;
  t.synchroState = &m52600::ui::synchroState;
  t.showStyleTransportMarks = &m52600::ui::showStyleTransportMarks;
  t.songPlayState = [] { return 0; };
  t.isSongLoopOn = [] { return false; };
  t.isSongAbLoopActive = [] { return false; };
  t.stopSongPlayback = [] {};
  t.refreshSongState = [] {};
  t.showSongTransportMarks = [] {};
  t.setLoopLengthValue = [](int) {};
  t.stepLoopLength = [](int) { return false; };
  t.maxLoopLength = [] { return 0; };
  t.showLoopLength = [](const char*) { return false; };
  t.isCurrentSongOnUsbMedia = [] { return false; };
  t.forgetCurrentSong = &m52600::ui::forgetCurrentSong;
  t.showSongFields = [] {};
  t.isUserSongSelected = [] { return false; };
  t.isCurrentSongReadyMidi = [] { return false; };
  t.songTrackMute = [](int) { return false; };
  t.selectSongByNumber = [](int) {};
  t.songNumberInCategory = [] { return 0; };
  t.categorySongMax = [] { return -1; };
  t.deleteCurrentUserSong = [] {};
  t.showStyleFields = [] {};
  t.showMusicStyleFields = [] {};
  t.showKeyboardSetOrPxsName = [] {};
  t.selectMusicStyleFromPanel = [](int) {};
  t.currentMusicStyleIndex = [] { return 0; };
  t.setCurrentEffectVariation = [](int) {};
  t.currentEffectVariation = [] { return 0; };
  return t;
}

BeatClockSeam beatClockFunctions() {
  BeatClockSeam t{};
  t.restart = &beatClockRestart;
  t.snapToBeat = &beatClockSnapToBeat;
  t.syncToArrangerBeat = [] { beatClockSyncToArrangerBeat(); };
  return t;
}

SongSequencerSeam g_sequencer = sequencerFunctions();
MetronomeSeam g_metronome = metronomeFunctions();
PowerSeam g_power = powerStandIns();
SetListKeysSeam g_setList = setListStandIns();
UsbMediaSeam g_usb = usbStandIns();
SpeakerEqSeam g_speakerEq = speakerEqStandIns();
PageFunctionsSeam g_pages = pageStandIns();
BeatClockSeam g_beatClock = beatClockFunctions();

// Copies the table entry by entry, keeping the stand-in wherever the given entry is null.
// Every entry is a function pointer of one size, so each is copied as its bytes.
template <class Seam>
void take(Seam& current, const Seam& standIns, const Seam& given) {
  using Entry = void (*)();
  static_assert(sizeof(Seam) % sizeof(Entry) == 0, "a seam holds function pointers only");
  unsigned char* out = reinterpret_cast<unsigned char*>(&current);
  const unsigned char* in = reinterpret_cast<const unsigned char*>(&given);
  const unsigned char* fallback = reinterpret_cast<const unsigned char*>(&standIns);
  for (size_t at = 0; at < sizeof(Seam); at += sizeof(Entry)) {
    Entry entry;
    std::memcpy(&entry, in + at, sizeof entry);
    std::memcpy(out + at, entry ? in + at : fallback + at, sizeof entry);
  }
}
}  // namespace

const SongSequencerSeam& songSequencer() { return g_sequencer; }
const MetronomeSeam& metronome() { return g_metronome; }
const PowerSeam& power() { return g_power; }
const SetListKeysSeam& setListKeys() { return g_setList; }
const UsbMediaSeam& usbMedia() { return g_usb; }
const SpeakerEqSeam& speakerEq() { return g_speakerEq; }
const PageFunctionsSeam& pageFunctions() { return g_pages; }
const BeatClockSeam& beatClock() { return g_beatClock; }

void installSongSequencerSeam(const SongSequencerSeam& seam) { take(g_sequencer, sequencerFunctions(), seam); }
void installMetronomeSeam(const MetronomeSeam& seam) { take(g_metronome, metronomeFunctions(), seam); }
void installPowerSeam(const PowerSeam& seam) { take(g_power, powerStandIns(), seam); }
void installSetListKeysSeam(const SetListKeysSeam& seam) { take(g_setList, setListStandIns(), seam); }
void installUsbMediaSeam(const UsbMediaSeam& seam) { take(g_usb, usbStandIns(), seam); }
void installSpeakerEqSeam(const SpeakerEqSeam& seam) { take(g_speakerEq, speakerEqStandIns(), seam); }
void installPageFunctionsSeam(const PageFunctionsSeam& seam) { take(g_pages, pageStandIns(), seam); }
void installBeatClockSeam(const BeatClockSeam& seam) { take(g_beatClock, beatClockFunctions(), seam); }

void resetFrontSeams() {
  g_sequencer = sequencerFunctions();
  g_metronome = metronomeFunctions();
  g_power = powerStandIns();
  g_setList = setListStandIns();
  g_usb = usbStandIns();
  resetUsbMediaStandIn();
  g_speakerEq = speakerEqStandIns();
  g_pages = pageStandIns();
  g_beatClock = beatClockFunctions();
}

}  // namespace ui
}  // namespace m52600
