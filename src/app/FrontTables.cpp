/*
 * Fills two tables of function pointers through which the user interface reaches the sequencer,
 * metronome, power, USB media, amplifier, player and page code. Small builders each fill one group
 * from one or a few subsystems; programFrontCalls and programSystemCalls gather the groups, and
 * installFrontTables hands both results over. Functions whose shape fits go in by address, while
 * the others get a captureless lambda that adapts arguments or result. Building a table calls none
 * of the listed functions, so the subsystems need not be running yet; control enters them only
 * when the interface later calls an entry.
 */
#include "app/FrontTables.h"

#include "app/hub/Ensemble.h"
#include "app/sequencer/DemoSongs.h"
#include "app/sequencer/SequencerApi.h"
#include "app/tempo/BeatClock.h"
#include "audio/MetronomeApi.h"
#include "audio/player/AudioPlayer.h"
#include "services/DigitalAmp.h"
#include "services/PanelCommands.h"
#include "services/Power.h"
#include "services/SetListControl.h"
#include "services/SystemUpdate.h"
#include "services/UsbMedia.h"
#include "services/UserDataFiles.h"
#include "ui/FunctionEffectPage.h"
#include "ui/MusicStylePage.h"
#include "ui/PartHelpers.h"
#include "ui/SongList.h"
#include "ui/SongPage.h"
#include "ui/SongTransport.h"
#include "ui/StylePage.h"
#include "ui/StyleTransport.h"

namespace app {
namespace {

using namespace m52600::ui;

// Third argument of panelSendLedCommand in both transports' led entries. Those entries take only a
// command and an index, so neither transport can ask for a dimmer LED through them.
constexpr int kFullLedLevel = 127;

// The table starts value-initialised, here as in the other builders, so an entry added to the
// struct but not assigned holds its default instead of an indeterminate pointer.
SongSequencerCalls programSongSequencerCalls() {
  SongSequencerCalls t{};
  t.initializeSeqFolder = &api::sequencer::initializeSeqFolder;
  t.getSeqFileList = [] { api::sequencer::getSeqFileList(); };
  t.loadDemoSongList = &::loadDemoSongList;
  // The sequencer's answer is compared with 0, so any non-zero state reads as playing.
  t.isPlaying = [] { return api::sequencer::isPlaying() != 0; };
  t.goToTop = &api::sequencer::goToTop;
  return t;
}

MetronomeCalls programMetronomeCalls() {
  MetronomeCalls t{};
  t.initialize = &api::metronome::initialize;
  t.isMetronomeOn = &api::metronome::isMetronomeOn;
  t.setMetronomeOffOn = &api::metronome::setMetronomeOffOn;
  t.selectedClickLow = &api::metronome::selectedClickLow;
  t.selectedClickHi = &api::metronome::selectedClickHi;
  t.lowTrigger = &api::metronome::lowTrigger;
  t.highTrigger = &api::metronome::highTrigger;
  t.setLevel = &api::metronome::setLevel;
  // Only the pointer's type changes: no text is copied or converted, so the caller reads the
  // metronome's own storage and must not count on it outliving the next change there.
  t.getTimeSigText = [] { return reinterpret_cast<const char*>(api::metronome::getTimeSigText()); };
  t.advanceTimeSigIndex = [](int delta) { api::metronome::advanceTimeSigIndex(delta); };
  t.restart = &api::metronome::restart;
  return t;
}

PowerCalls programPowerCalls() {
  PowerCalls t{};
  t.autoPowerOffTick = &api::power::autoPowerOffTick;
  t.batteryTick = &api::power::batteryTick;
  t.resetAutoPowerOffCounter = &api::power::resetAutoPowerOffCounter;
  t.isDcJackConnected = &api::power::isDcJackConnected;
  // The level is cast to a plain int, which keeps the power service's own type out of the table.
  t.getBatteryIndicationLevel = [] { return int(api::power::getBatteryIndicationLevel()); };
  t.initBatteryLevelBuffer = &api::power::batteryLevelBuffer::init;
  t.requestDcJackData = &api::power::requestDcJackData;
  t.requestBatteryData = &api::power::requestBatteryData;
  return t;
}

UsbMediaCalls programUsbMediaCalls() {
  namespace usb = api::usbMedia;
  UsbMediaCalls t{};
  t.pollUsbMediaConnection = &usb::pollUsbMediaConnection;
  t.getUsbMediaState = &usb::getUsbMediaState;
  t.getFileListSize = &usb::getFileListSize;
  t.setCurrentSong = &usb::setCurrentSong;
  // As with the time signature text, this is the media service's own buffer seen as char, not a
  // copy.
  t.getCurrentSongName = [] { return reinterpret_cast<const char*>(usb::getCurrentSongName()); };
  t.getCurrentSongType = &usb::getCurrentSongType;
  t.openCurrentSong = &usb::openCurrentSong;
  return t;
}

SpeakerEqCalls programSpeakerEqCalls() {
  SpeakerEqCalls t{};
  // The amplifier's presets whose names start-up read.
  t.numberOfEq = &digitalAmp::loadedEqNameCount;
  t.eqName = &digitalAmp::eqNameText;
  t.setEq = [](int n) { api::digitalAmp::setEq(n); };
  return t;
}

BeatClockCalls programBeatClockCalls() {
  BeatClockCalls t{};
  t.restart = &beatClockRestart;
  t.snapToBeat = &beatClockSnapToBeat;
  t.syncToArrangerBeat = [] { beatClockSyncToArrangerBeat(); };
  return t;
}

// The style transport's, the song page's and its list's, the style and music-style pages' and
// the effect pages' own functions.
PageFunctions programPageFunctions() {
  PageFunctions t{};
  t.songTransportState = &songTransportState;
  t.synchroState = &synchroState;
  t.showStyleTransportMarks = &showStyleTransportMarks;
  t.songPlayState = &songPlayState;
  // The loop counts as on exactly when isLoopLengthShown says so; a change to that function's rule
  // also changes what the front controller takes for an active loop.
  t.isSongLoopOn = &isLoopLengthShown;
  t.isSongAbLoopActive = &isSongAbLoopActive;
  t.stopSongPlayback = &stopSongPlayback;
  t.refreshSongState = &refreshSongState;
  t.showSongTransportMarks = &showSongTransportMarks;
  t.setLoopLengthValue = [](int n) { setLoopLengthValue(n); };
  t.stepLoopLength = &stepLoopLength;
  // Turns a success flag plus an output argument into one number. If maxLoopLength returns true
  // and sets n to 16, the caller gets 16; if it returns false the caller gets 0, whatever was
  // written to n. A caller therefore has to read 0 as no usable maximum.
  t.maxLoopLength = [] {
    int n = 0;
    return maxLoopLength(n) ? n : 0;
  };
  t.showLoopLength = &showLoopLengthText;
  t.isCurrentSongOnUsbMedia = &isCurrentSongOnUsbMedia;
  t.forgetCurrentSong = &forgetCurrentSong;
  t.showSongFields = &showSongFields;
  t.isUserSongSelected = &isUserSongSelected;
  t.isCurrentSongReadyMidi = &isCurrentSongReadyMidi;
  // The group is an offset from the drum part: 0 asks for PanelPart_Drum itself, 2 for the part
  // two values later. This relies on the part values following each other in the group order, and
  // no range check is made here.
  t.songTrackMute = [](int group) { return songPartMute(PanelPart_Drum + group); };
  t.selectSongByNumber = &selectSongByNumber;
  t.songNumberInCategory = &songNumberInCategory;
  t.categorySongMax = &categorySongMax;
  t.deleteCurrentUserSong = &deleteCurrentUserSong;
  t.showStyleFields = &showStyleFields;
  t.showMusicStyleFields = &showMusicStyleFields;
  t.showKeyboardSetOrPxsName = &showKeyboardSetOrPxsName;
  t.selectMusicStyleFromPanel = &selectMusicStyleFromPanel;
  t.currentMusicStyleIndex = &currentMusicStyleIndex;
  t.setCurrentEffectVariation = &setCurrentEffectVariation;
  t.currentEffectVariation = &currentEffectVariation;
  return t;
}

// The song transport's LEDs at full level, the song sequencer and the audio-file player.
SongTransportPeers programSongTransportPeers() {
  namespace seq = api::sequencer;
  namespace player = api::audioPlayer;
  // Sequencer and audio-file player keep separate entries, such as stop and playerStop, so the
  // transport has to choose which one a key drives; nothing here dispatches between them.
  SongTransportPeers t{};
  t.led = [](int command, int index) { panelSendLedCommand(command, index, kFullLedLevel); };
  t.start = &seq::start;
  t.stop = &seq::stop;
  t.pause = &seq::pause;
  t.locate = &seq::locate;
  t.rewind = &seq::rewind;
  t.fastForward = &seq::fastForward;
  t.startLoop = &seq::startLoop;
  t.stopLoop = &seq::stopLoop;
  t.setLoopLength = &seq::setLoopLength;
  t.getLoopLength = &seq::getLoopLength;
  t.getMaxLoopLength = &seq::getMaxLoopLength;
  t.advanceLoopLength = &seq::advanceLoopLength;
  t.getLoopEnabled = [] { return seq::getLoopEnabled() != 0; };
  t.markA = &seq::markA;
  t.markB = &seq::markB;
  t.startAbLoop = &seq::startAbLoop;
  t.stopAbLoop = &seq::stopAbLoop;
  t.recstop = &seq::recstop;
  t.overdubStart = &seq::overdubStart;
  t.overdubStop = &seq::overdubStop;
  t.eraseStart = &seq::eraseStart;
  t.eraseStop = &seq::eraseStop;
  t.flushMidiBuffer = &seq::flushMidiBuffer;
  // The player's state goes out as its bare numeric value, so renumbering the player's states
  // changes what the transport compares against.
  t.playerState = [] { return int(player::getState()); };
  t.togglePlayPause = [] { player::togglePlayPause(); };
  t.playerStop = [] { player::stop(); };
  t.playerRewind = &player::rewind;
  t.playerFastForward = &player::fastForward;
  t.enableTimeLoop = &player::enableTimeLoop;
  t.disableTimeLoop = &player::disableTimeLoop;
  t.setTimeLoopLength = &player::setTimeLoopLength;
  t.getTimeLoopLength = &player::getTimeLoopLength;
  t.getTimeLoopEnabled = &player::getTimeLoopEnabled;
  t.setAbLoopStartPoint = &player::setAbLoopStartPoint;
  t.setAbLoopEndPoint = &player::setAbLoopEndPoint;
  t.disableAbLoop = &player::disableAbLoop;
  return t;
}

// The style transport's LEDs at full level and the song recorder.
StyleTransportPeers programStyleTransportPeers() {
  StyleTransportPeers t{};
  t.led = [](int command, int index) { panelSendLedCommand(command, index, kFullLedLevel); };
  t.isUserSongMax = &api::sequencer::isUserSongMax;
  // The same sequencer function also fills the song transport's entry, so both transports flush
  // one buffer.
  t.flushMidiBuffer = &api::sequencer::flushMidiBuffer;
  t.clearSong = &api::sequencer::clearSong;
  t.recAll = &api::sequencer::recAll;
  t.recstopAll = &api::sequencer::recstopAll;
  return t;
}

// The ensemble harmony generator takes the chord as its own chord input.
void ensembleChord(const application::chord::ChordData& chord) {
  // The converted chord is a temporary that lasts until this call returns.
  hub::ensembleChordChange(application::chord::makeEnsembleChord(chord));
}

}  // namespace

FrontCalls programFrontCalls() {
  FrontCalls t{};
  t.songs = programSongSequencerCalls();
  t.metronome = programMetronomeCalls();
  t.power = programPowerCalls();
  // The set list contributes a single entry here, so it is assigned in place without a builder of
  // its own.
  t.setList.setListPanelKey = &::setListPanelKey;
  t.usbMedia = programUsbMediaCalls();
  t.speakerEq = programSpeakerEqCalls();
  t.beatClock = programBeatClockCalls();
  t.pages = programPageFunctions();
  t.songTransport = programSongTransportPeers();
  t.styleTransport = programStyleTransportPeers();
  return t;
}

// The performance pages' builder, the ensemble, the user data's factory reset, the set list's
// third stage, and the USB media service's and the system update's checks and runs.
SystemCalls programSystemCalls() {
  namespace usb = api::usbMedia;
  SystemCalls t{};
  t.buildPage = &buildPerformancePage;
  t.ensembleChordChange = &ensembleChord;
  // Brace lists fill by position, so the order has to match the struct's declaration. Two entries
  // of the same type that trade places would still compile and call the wrong function, for
  // instance a reset where a query was meant.
  t.systemPages = {&::factoryResetUserData, &::clearFactoryResetDone, &::isFactoryResetDone,
                   &::isSetListStage3Pending, &::applySetListStage3};
  // Also positional, with eleven entries. Checks precede their runs, but not strictly in pairs:
  // song conversion has one check followed by two runs, for all songs and for the current one.
  t.media = {&usb::checkSetListBackUp, &usb::runSetListBackUp, &usb::checkSetListRestore, &usb::runSetListRestore,
             &usb::checkSongConvert,   &usb::runSongConvertAll, &usb::runSongConvertCurrent, &usb::checkMediaFormat,
             &usb::runMediaFormat,     &api::systemUpdate::checkSystemUpdate, &api::systemUpdate::runSystemUpdate};
  return t;
}

// Each table is a temporary that ends with its statement, so an installer must copy what it keeps.
void installFrontTables() {
  installFrontCalls(programFrontCalls());
  installSystemCalls(programSystemCalls());
}

}  // namespace app
