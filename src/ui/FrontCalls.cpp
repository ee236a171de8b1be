/*
 * Holds the one table of function pointers through which the UI reaches the rest of the program,
 * and checks that it is complete. installFrontCalls() fills it, frontCalls() and the part
 * accessors read it, and reportMissingFrontCalls() walks it part by part against the name tables
 * here. FrontController calls through the pointers without testing them, so the install has to
 * come before its start-up. A new entry needs its line in the matching name table as well as in
 * the struct.
 */
#include "ui/FrontCalls.h"

#include "Utility/EntryTable.h"

namespace m52600 {
namespace ui {
namespace {

// Value-initialised, so every entry is null until the install, and the report can tell an unfilled
// entry from a filled one.
FrontCalls g_calls{};

// Each name table goes with one part of FrontCalls and lists its entries in the order the struct
// declares them; keep the two in step when either changes.
const SEntryName kSongSequencerCallsNames[] = {
    ENTRY_NAME(SongSequencerCalls, initializeSeqFolder), ENTRY_NAME(SongSequencerCalls, getSeqFileList),
    ENTRY_NAME(SongSequencerCalls, loadDemoSongList),    ENTRY_NAME(SongSequencerCalls, isPlaying),
    ENTRY_NAME(SongSequencerCalls, goToTop),
};

const SEntryName kMetronomeCallsNames[] = {
    ENTRY_NAME(MetronomeCalls, initialize),     ENTRY_NAME(MetronomeCalls, isMetronomeOn),
    ENTRY_NAME(MetronomeCalls, setMetronomeOffOn), ENTRY_NAME(MetronomeCalls, selectedClickLow),
    ENTRY_NAME(MetronomeCalls, selectedClickHi), ENTRY_NAME(MetronomeCalls, lowTrigger),
    ENTRY_NAME(MetronomeCalls, highTrigger),    ENTRY_NAME(MetronomeCalls, setLevel),
    ENTRY_NAME(MetronomeCalls, getTimeSigText), ENTRY_NAME(MetronomeCalls, advanceTimeSigIndex),
    ENTRY_NAME(MetronomeCalls, restart),
};

// FrontController::startUp() calls the last three of these and onTimer() the first two, so a null
// here would fail at start-up or on the first tick.
const SEntryName kPowerCallsNames[] = {
    ENTRY_NAME(PowerCalls, autoPowerOffTick),       ENTRY_NAME(PowerCalls, batteryTick),
    ENTRY_NAME(PowerCalls, resetAutoPowerOffCounter), ENTRY_NAME(PowerCalls, isDcJackConnected),
    ENTRY_NAME(PowerCalls, getBatteryIndicationLevel), ENTRY_NAME(PowerCalls, initBatteryLevelBuffer),
    ENTRY_NAME(PowerCalls, requestDcJackData),      ENTRY_NAME(PowerCalls, requestBatteryData),
};

const SEntryName kSetListKeyCallsNames[] = {ENTRY_NAME(SetListKeyCalls, setListPanelKey)};

const SEntryName kUsbMediaCallsNames[] = {
    ENTRY_NAME(UsbMediaCalls, pollUsbMediaConnection), ENTRY_NAME(UsbMediaCalls, getUsbMediaState),
    ENTRY_NAME(UsbMediaCalls, getFileListSize),
    ENTRY_NAME(UsbMediaCalls, setCurrentSong),         ENTRY_NAME(UsbMediaCalls, getCurrentSongName),
    ENTRY_NAME(UsbMediaCalls, getCurrentSongType),     ENTRY_NAME(UsbMediaCalls, openCurrentSong),
};

const SEntryName kSpeakerEqCallsNames[] = {
    ENTRY_NAME(SpeakerEqCalls, numberOfEq),
    ENTRY_NAME(SpeakerEqCalls, eqName),
    ENTRY_NAME(SpeakerEqCalls, setEq),
};

// Saves repeating the struct name in the table below, and is undefined right after it so the macro
// does not reach further.
#define PAGE_FUNCTION(name) ENTRY_NAME(PageFunctions, name)
const SEntryName kPageFunctionsNames[] = {
    PAGE_FUNCTION(songTransportState),
    PAGE_FUNCTION(synchroState),
    PAGE_FUNCTION(showStyleTransportMarks),
    PAGE_FUNCTION(songPlayState),
    PAGE_FUNCTION(isSongLoopOn),
    PAGE_FUNCTION(isSongAbLoopActive),
    PAGE_FUNCTION(stopSongPlayback),
    PAGE_FUNCTION(refreshSongState),
    PAGE_FUNCTION(showSongTransportMarks),
    PAGE_FUNCTION(setLoopLengthValue),
    PAGE_FUNCTION(stepLoopLength),
    PAGE_FUNCTION(maxLoopLength),
    PAGE_FUNCTION(showLoopLength),
    PAGE_FUNCTION(isCurrentSongOnUsbMedia),
    PAGE_FUNCTION(forgetCurrentSong),
    PAGE_FUNCTION(showSongFields),
    PAGE_FUNCTION(isUserSongSelected),
    PAGE_FUNCTION(isCurrentSongReadyMidi),
    PAGE_FUNCTION(songTrackMute),
    PAGE_FUNCTION(selectSongByNumber),
    PAGE_FUNCTION(songNumberInCategory),
    PAGE_FUNCTION(categorySongMax),
    PAGE_FUNCTION(deleteCurrentUserSong),
    PAGE_FUNCTION(showStyleFields),
    PAGE_FUNCTION(showMusicStyleFields),
    PAGE_FUNCTION(showKeyboardSetOrPxsName),
    PAGE_FUNCTION(selectMusicStyleFromPanel),
    PAGE_FUNCTION(currentMusicStyleIndex),
    PAGE_FUNCTION(setCurrentEffectVariation),
    PAGE_FUNCTION(currentEffectVariation),
};
#undef PAGE_FUNCTION

const SEntryName kBeatClockCallsNames[] = {
    ENTRY_NAME(BeatClockCalls, restart),
    ENTRY_NAME(BeatClockCalls, snapToBeat),
    ENTRY_NAME(BeatClockCalls, syncToArrangerBeat),
};

// The sequencer and the audio-file player have separate entries for the same action, such as
// rewind and playerRewind, so a filled one says nothing about its twin.
const SEntryName kSongTransportPeersNames[] = {
    ENTRY_NAME(SongTransportPeers, led),
    ENTRY_NAME(SongTransportPeers, start),
    ENTRY_NAME(SongTransportPeers, stop),
    ENTRY_NAME(SongTransportPeers, pause),
    ENTRY_NAME(SongTransportPeers, locate),
    ENTRY_NAME(SongTransportPeers, rewind),
    ENTRY_NAME(SongTransportPeers, fastForward),
    ENTRY_NAME(SongTransportPeers, startLoop),
    ENTRY_NAME(SongTransportPeers, stopLoop),
    ENTRY_NAME(SongTransportPeers, setLoopLength),
    ENTRY_NAME(SongTransportPeers, getLoopLength),
    ENTRY_NAME(SongTransportPeers, getMaxLoopLength),
    ENTRY_NAME(SongTransportPeers, advanceLoopLength),
    ENTRY_NAME(SongTransportPeers, getLoopEnabled),
    ENTRY_NAME(SongTransportPeers, markA),
    ENTRY_NAME(SongTransportPeers, markB),
    ENTRY_NAME(SongTransportPeers, startAbLoop),
    ENTRY_NAME(SongTransportPeers, stopAbLoop),
    ENTRY_NAME(SongTransportPeers, recstop),
    ENTRY_NAME(SongTransportPeers, overdubStart),
    ENTRY_NAME(SongTransportPeers, overdubStop),
    ENTRY_NAME(SongTransportPeers, eraseStart),
    ENTRY_NAME(SongTransportPeers, eraseStop),
    ENTRY_NAME(SongTransportPeers, flushMidiBuffer),
    ENTRY_NAME(SongTransportPeers, playerState),
    ENTRY_NAME(SongTransportPeers, togglePlayPause),
    ENTRY_NAME(SongTransportPeers, playerStop),
    ENTRY_NAME(SongTransportPeers, playerRewind),
    ENTRY_NAME(SongTransportPeers, playerFastForward),
    ENTRY_NAME(SongTransportPeers, enableTimeLoop),
    ENTRY_NAME(SongTransportPeers, disableTimeLoop),
    ENTRY_NAME(SongTransportPeers, setTimeLoopLength),
    ENTRY_NAME(SongTransportPeers, getTimeLoopLength),
    ENTRY_NAME(SongTransportPeers, getTimeLoopEnabled),
    ENTRY_NAME(SongTransportPeers, setAbLoopStartPoint),
    ENTRY_NAME(SongTransportPeers, setAbLoopEndPoint),
    ENTRY_NAME(SongTransportPeers, disableAbLoop),
};

// led and flushMidiBuffer also exist in SongTransportPeers; the two parts hold separate pointers,
// so each has to be filled even when both lead to the same function.
const SEntryName kStyleTransportPeersNames[] = {
    ENTRY_NAME(StyleTransportPeers, led),
    ENTRY_NAME(StyleTransportPeers, isUserSongMax),
    ENTRY_NAME(StyleTransportPeers, flushMidiBuffer),
    ENTRY_NAME(StyleTransportPeers, clearSong),
    ENTRY_NAME(StyleTransportPeers, recAll),
    ENTRY_NAME(StyleTransportPeers, recstopAll),
};

}  // namespace

// Hands out the stored table itself, so a reference kept by a caller sees a later install.
const FrontCalls& frontCalls() { return g_calls; }
// Copies the whole struct: an entry left null in calls also wipes one installed earlier, so a
// partial table cannot be laid over a full one.
void installFrontCalls(const FrontCalls& calls) { g_calls = calls; }

int reportMissingFrontCalls() {
  // Lists the types of the parts at compile time, so a part added to FrontCalls stops the build
  // until it is named here; its report line below is added by hand.
  static_assert(isMadeOf<FrontCalls, SongSequencerCalls, MetronomeCalls, PowerCalls, SetListKeyCalls, UsbMediaCalls,
                         SpeakerEqCalls, BeatClockCalls, PageFunctions, SongTransportPeers, StyleTransportPeers>(),
                "every part of the front calls is checked");
  int missing = 0;
  // Counts add up over the parts: two null entries in power and one in pages return 3, and 0 means
  // the table is complete. A gap in one part does not stop the walk, so one run covers them all.
  missing += reportMissingEntries("FrontCalls.songs", g_calls.songs, kSongSequencerCallsNames);
  missing += reportMissingEntries("FrontCalls.metronome", g_calls.metronome, kMetronomeCallsNames);
  missing += reportMissingEntries("FrontCalls.power", g_calls.power, kPowerCallsNames);
  missing += reportMissingEntries("FrontCalls.setList", g_calls.setList, kSetListKeyCallsNames);
  missing += reportMissingEntries("FrontCalls.usbMedia", g_calls.usbMedia, kUsbMediaCallsNames);
  missing += reportMissingEntries("FrontCalls.speakerEq", g_calls.speakerEq, kSpeakerEqCallsNames);
  missing += reportMissingEntries("FrontCalls.beatClock", g_calls.beatClock, kBeatClockCallsNames);
  missing += reportMissingEntries("FrontCalls.pages", g_calls.pages, kPageFunctionsNames);
  missing += reportMissingEntries("FrontCalls.songTransport", g_calls.songTransport, kSongTransportPeersNames);
  missing += reportMissingEntries("FrontCalls.styleTransport", g_calls.styleTransport, kStyleTransportPeersNames);
  return missing;
}

}  // namespace ui
}  // namespace m52600
