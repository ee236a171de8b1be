/*
 * Keeps one process-wide table of entries for each of eight groups of services the UI calls, such
 * as the metronome and power handling. An install call copies the given table over the stored one,
 * and the matching getter hands out a const reference to it. Installation therefore comes before
 * the first call through a table, and before other threads read it, as the copy takes no lock. The
 * name lists beside the tables let one check at the end report the entries that were left out.
 */
#include "ui/FrontSeams.h"

#include "Utility/EntryTable.h"

namespace m52600 {
namespace ui {
namespace {

// Empty braces zero each pointer that has no default of its own, so an entry that was not
// installed can be told from one that was.
SongSequencerSeam g_sequencer{};
MetronomeSeam g_metronome{};
PowerSeam g_power{};
SetListKeysSeam g_setList{};
UsbMediaSeam g_usb{};
SpeakerEqSeam g_speakerEq{};
PageFunctionsSeam g_pages{};
BeatClockSeam g_beatClock{};

// The name lists are passed to the check together with their tables. An entry added to a seam
// struct needs a row in its list here too, so that the report can name it.
const SEntryName kSongSequencerSeamNames[] = {
    ENTRY_NAME(SongSequencerSeam, initializeSeqFolder), ENTRY_NAME(SongSequencerSeam, getSeqFileList),
    ENTRY_NAME(SongSequencerSeam, loadDemoSongList),    ENTRY_NAME(SongSequencerSeam, isPlaying),
    ENTRY_NAME(SongSequencerSeam, goToTop),
};

const SEntryName kMetronomeSeamNames[] = {
    ENTRY_NAME(MetronomeSeam, initialize),     ENTRY_NAME(MetronomeSeam, isMetronomeOn),
    ENTRY_NAME(MetronomeSeam, setMetronomeOffOn), ENTRY_NAME(MetronomeSeam, selectedClickLow),
    ENTRY_NAME(MetronomeSeam, selectedClickHi), ENTRY_NAME(MetronomeSeam, lowTrigger),
    ENTRY_NAME(MetronomeSeam, highTrigger),    ENTRY_NAME(MetronomeSeam, setLevel),
    ENTRY_NAME(MetronomeSeam, getTimeSigText), ENTRY_NAME(MetronomeSeam, advanceTimeSigIndex),
    ENTRY_NAME(MetronomeSeam, restart),
};

const SEntryName kPowerSeamNames[] = {
    ENTRY_NAME(PowerSeam, autoPowerOffTick),       ENTRY_NAME(PowerSeam, batteryTick),
    ENTRY_NAME(PowerSeam, resetAutoPowerOffCounter), ENTRY_NAME(PowerSeam, isDcJackConnected),
    ENTRY_NAME(PowerSeam, getBatteryIndicationLevel), ENTRY_NAME(PowerSeam, initBatteryLevelBuffer),
    ENTRY_NAME(PowerSeam, requestDcJackData),      ENTRY_NAME(PowerSeam, requestBatteryData),
};

const SEntryName kSetListKeysSeamNames[] = {ENTRY_NAME(SetListKeysSeam, setListPanelKey)};

const SEntryName kUsbMediaSeamNames[] = {
    ENTRY_NAME(UsbMediaSeam, pollUsbMediaConnection), ENTRY_NAME(UsbMediaSeam, getFileListSize),
    ENTRY_NAME(UsbMediaSeam, setCurrentSong),         ENTRY_NAME(UsbMediaSeam, getCurrentSongName),
    ENTRY_NAME(UsbMediaSeam, getCurrentSongType),     ENTRY_NAME(UsbMediaSeam, openCurrentSong),
};

const SEntryName kSpeakerEqSeamNames[] = {
    ENTRY_NAME(SpeakerEqSeam, numberOfEq),
    ENTRY_NAME(SpeakerEqSeam, eqName),
    ENTRY_NAME(SpeakerEqSeam, setEq),
};

// Shortens the rows of the longest list. It is undefined right after that list, so the name does
// not reach later code.
#define PAGE_FUNCTION(name) ENTRY_NAME(PageFunctionsSeam, name)
const SEntryName kPageFunctionsSeamNames[] = {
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

const SEntryName kBeatClockSeamNames[] = {
    ENTRY_NAME(BeatClockSeam, restart),
    ENTRY_NAME(BeatClockSeam, snapToBeat),
    ENTRY_NAME(BeatClockSeam, syncToArrangerBeat),
};

}  // namespace

// The getters return the stored table itself, not a copy. A reference kept by a caller stays valid
// until the program ends and shows a later install, while an entry copied out of it does not.
const SongSequencerSeam& songSequencer() { return g_sequencer; }
const MetronomeSeam& metronome() { return g_metronome; }
const PowerSeam& power() { return g_power; }
const SetListKeysSeam& setListKeys() { return g_setList; }
const UsbMediaSeam& usbMedia() { return g_usb; }
const SpeakerEqSeam& speakerEq() { return g_speakerEq; }
const PageFunctionsSeam& pageFunctions() { return g_pages; }
const BeatClockSeam& beatClock() { return g_beatClock; }

// An install replaces the whole table and merges nothing. Installing a second table with one entry
// filled drops the entries the first one brought, so fill a complete struct before the call.
void installSongSequencerSeam(const SongSequencerSeam& seam) { g_sequencer = seam; }
void installMetronomeSeam(const MetronomeSeam& seam) { g_metronome = seam; }
void installPowerSeam(const PowerSeam& seam) { g_power = seam; }
void installSetListKeysSeam(const SetListKeysSeam& seam) { g_setList = seam; }
void installUsbMediaSeam(const UsbMediaSeam& seam) { g_usb = seam; }
void installSpeakerEqSeam(const SpeakerEqSeam& seam) { g_speakerEq = seam; }
void installPageFunctionsSeam(const PageFunctionsSeam& seam) { g_pages = seam; }
void installBeatClockSeam(const BeatClockSeam& seam) { g_beatClock = seam; }

// Runs the eight checks without stopping at the first gap, so one start-up shows the whole list.
// The results are added up: 2 from the metronome table and 1 from the power table, with 0 from the
// rest, return 3.
int reportMissingFrontSeams() {
  int missing = 0;
  missing += reportMissingEntries("SongSequencerSeam", g_sequencer, kSongSequencerSeamNames);
  missing += reportMissingEntries("MetronomeSeam", g_metronome, kMetronomeSeamNames);
  missing += reportMissingEntries("PowerSeam", g_power, kPowerSeamNames);
  missing += reportMissingEntries("SetListKeysSeam", g_setList, kSetListKeysSeamNames);
  missing += reportMissingEntries("UsbMediaSeam", g_usb, kUsbMediaSeamNames);
  missing += reportMissingEntries("SpeakerEqSeam", g_speakerEq, kSpeakerEqSeamNames);
  missing += reportMissingEntries("PageFunctionsSeam", g_pages, kPageFunctionsSeamNames);
  missing += reportMissingEntries("BeatClockSeam", g_beatClock, kBeatClockSeamNames);
  return missing;
}

}  // namespace ui
}  // namespace m52600
