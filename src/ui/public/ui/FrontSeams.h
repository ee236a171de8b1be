#pragma once
// What the front controller and the part and panel helpers call of services that other
// parts of the system own: the song sequencer, the metronome, power and battery, the set-list
// keys, USB media, the speaker EQ names and the page functions of the style, song, effect and
// transport pages. One table a service; every table starts empty and an install takes the
// table exactly as given. The composition root fills them at start-up (app::installProgramSeams),
// before the threads start; tests install recorders.
namespace m52600 {
namespace ui {

struct SongSequencerSeam {
  void (*initializeSeqFolder)();
  void (*getSeqFileList)();
  void (*loadDemoSongList)();
  bool (*isPlaying)();
  void (*goToTop)();
};

struct MetronomeSeam {
  void (*initialize)();
  bool (*isMetronomeOn)();
  void (*setMetronomeOffOn)(int on);
  bool (*selectedClickLow)();
  bool (*selectedClickHi)();
  void (*lowTrigger)();
  void (*highTrigger)();
  void (*setLevel)(int level);
  const char* (*getTimeSigText)();
  void (*advanceTimeSigIndex)(int delta);
  void (*restart)();
};

enum BatteryIndication : int {
  BatteryIndication_None = 0,
  BatteryIndication_EmptyAlert = 1,
  BatteryIndication_Low = 2,
  BatteryIndication_High = 3,
};

struct PowerSeam {
  void (*autoPowerOffTick)();
  void (*batteryTick)();
  void (*resetAutoPowerOffCounter)();
  bool (*isDcJackConnected)();
  int (*getBatteryIndicationLevel)();
  void (*initBatteryLevelBuffer)();
  void (*requestDcJackData)();
  void (*requestBatteryData)();
};

struct SetListKeysSeam {
  void (*setListPanelKey)(int id, int state);
};

// USB media: the media watch and the list of playable files on the stick, which the song page
// shows after the demo and user songs: the USB media service's (src/services/UsbMedia.h).
struct UsbMediaSeam {
  // True when the connection changed since the last poll (the watch then posts the USB media
  // message itself); the state is uiServices()'s.
  bool (*pollUsbMediaConnection)();
  int (*getFileListSize)();
  // Makes entry index (0..size-1) the current USB song; false, and nothing changes, when the
  // stick is not ready or the index is outside the list.
  bool (*setCurrentSong)(int index);
  // The current USB song's name ("" when none); valid until the current song changes.
  const char* (*getCurrentSongName)();
  // Its file type: 1 SMF, 2 WAV, 3 AIFF, 4 MP3; -1 when none.
  int (*getCurrentSongType)();
  // Opens it in the song sequencer (SMF) or the audio-file player; 0 or the loader's error,
  // 0 without doing anything for no song or another type.
  int (*openCurrentSong)();
};

struct SpeakerEqSeam {
  int (*numberOfEq)();
  const char* (*eqName)(int n);  // n in 0..numberOfEq - 1
  void (*setEq)(int n);
};

// The song page's play states: 0 stopped, 1 playing, 3 overdubbing (1 and 3 run); the style
// transport's: 0 stopped, 1 playing, 2 record standby, 3 recording.
struct PageFunctionsSeam {
  // Style transport and SYNCHRO.
  int (*songTransportState)();
  int (*synchroState)();
  void (*showStyleTransportMarks)();
  // Song transport of the song page.
  int (*songPlayState)();
  bool (*isSongLoopOn)();
  bool (*isSongAbLoopActive)();
  void (*stopSongPlayback)();
  void (*refreshSongState)();
  void (*showSongTransportMarks)();
  void (*setLoopLengthValue)(int n);
  // Steps the loop length; false when no loop is on (nothing changed).
  bool (*stepLoopLength)(int delta);
  int (*maxLoopLength)();
  // Shows the typed digits in place of the loop length; false when no loop is on.
  bool (*showLoopLength)(const char* text);
  // Song page and song list.
  bool (*isCurrentSongOnUsbMedia)();
  void (*forgetCurrentSong)();
  void (*showSongFields)();
  bool (*isUserSongSelected)();
  bool (*isCurrentSongReadyMidi)();
  bool (*songTrackMute)(int group);  // 0 Drum, 1 Percussion, 2 Bass, 3 Others
  void (*selectSongByNumber)(int n);
  int (*songNumberInCategory)();
  int (*categorySongMax)();
  // What the song-delete page calls once the player confirmed.
  void (*deleteCurrentUserSong)();
  // Style and music-style pages.
  void (*showStyleFields)();
  void (*showMusicStyleFields)();
  void (*showKeyboardSetOrPxsName)();
  void (*selectMusicStyleFromPanel)(int n);
  int (*currentMusicStyleIndex)();
  // Function effect pages.
  void (*setCurrentEffectVariation)(int n);
  int (*currentEffectVariation)();
};

// The beat clock's corrections from the song player's beats: the application core's.
struct BeatClockSeam {
  void (*restart)();
  void (*snapToBeat)();
  void (*syncToArrangerBeat)();
};

const SongSequencerSeam& songSequencer();
const MetronomeSeam& metronome();
const PowerSeam& power();
const SetListKeysSeam& setListKeys();
const UsbMediaSeam& usbMedia();
const SpeakerEqSeam& speakerEq();
const PageFunctionsSeam& pageFunctions();
const BeatClockSeam& beatClock();

void installSongSequencerSeam(const SongSequencerSeam& seam);
void installMetronomeSeam(const MetronomeSeam& seam);
void installPowerSeam(const PowerSeam& seam);
void installSetListKeysSeam(const SetListKeysSeam& seam);
void installUsbMediaSeam(const UsbMediaSeam& seam);
void installSpeakerEqSeam(const SpeakerEqSeam& seam);
void installPageFunctionsSeam(const PageFunctionsSeam& seam);
void installBeatClockSeam(const BeatClockSeam& seam);
// Prints "[Start] <table>.<entry> is not installed" for each entry of the eight tables left
// null; their count.
int reportMissingFrontSeams();

}  // namespace ui
}  // namespace m52600
