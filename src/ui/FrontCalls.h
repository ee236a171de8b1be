#pragma once
// What the front controller, the part and panel helpers and the song and style transports call
// of the program: the song sequencer, the metronome, power and battery, the set-list keys, USB
// media, the speaker EQ presets, the beat clock, the page functions of the style, song and
// effect pages, and the transports' sequencer, audio-file player and LED calls. One interface
// in parts, filled and installed once by the composition root (app::installProgramSeams)
// before the threads start; tests install theirs the same way. Every entry is called on the UI
// thread.
#include <cstdint>

namespace m52600 {
namespace ui {

struct SongSequencerCalls {
  void (*initializeSeqFolder)();
  void (*getSeqFileList)();
  void (*loadDemoSongList)();
  bool (*isPlaying)();
  void (*goToTop)();
};

struct MetronomeCalls {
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

struct PowerCalls {
  void (*autoPowerOffTick)();
  void (*batteryTick)();
  void (*resetAutoPowerOffCounter)();
  bool (*isDcJackConnected)();
  int (*getBatteryIndicationLevel)();
  void (*initBatteryLevelBuffer)();
  void (*requestDcJackData)();
  void (*requestBatteryData)();
};

struct SetListKeyCalls {
  void (*setListPanelKey)(int id, int state);
};

// USB media: the media watch and the list of playable files on the stick, which the song page
// shows after the demo and user songs: the USB media service's (src/services/UsbMedia.h).
struct UsbMediaCalls {
  // True when the connection changed since the last poll (the watch then posts the USB media
  // message itself).
  bool (*pollUsbMediaConnection)();
  // The USB media state; 2 is ready.
  int (*getUsbMediaState)();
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

struct SpeakerEqCalls {
  int (*numberOfEq)();
  const char* (*eqName)(int n);  // n in 0..numberOfEq - 1
  void (*setEq)(int n);
};

// The song page's play states: 0 stopped, 1 playing, 3 overdubbing (1 and 3 run); the style
// transport's: 0 stopped, 1 playing, 2 record standby, 3 recording.
struct PageFunctions {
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
struct BeatClockCalls {
  void (*restart)();
  void (*snapToBeat)();
  void (*syncToArrangerBeat)();
};

// The song page's transport: the song sequencer, the audio-file player and the LEDs
// (ui/SongTransport.h); it restarts the beat clock through beatClock.
struct SongTransportPeers {
  void (*led)(int command, int index);
  // Song sequencer.
  void (*start)();
  void (*stop)();
  void (*pause)();
  void (*locate)();
  void (*rewind)();
  void (*fastForward)();
  void (*startLoop)();
  void (*stopLoop)();
  void (*setLoopLength)(int measures);
  int (*getLoopLength)();
  int (*getMaxLoopLength)();
  void (*advanceLoopLength)(int delta);
  bool (*getLoopEnabled)();
  void (*markA)();
  void (*markB)();
  void (*startAbLoop)();
  void (*stopAbLoop)();
  void (*recstop)(uint16_t tracks);
  void (*overdubStart)(uint16_t tracks);
  void (*overdubStop)();
  void (*eraseStart)(uint16_t tracks);
  void (*eraseStop)();
  void (*flushMidiBuffer)();
  // Audio-file player.
  int (*playerState)();
  void (*togglePlayPause)();
  void (*playerStop)();
  void (*playerRewind)();
  void (*playerFastForward)();
  void (*enableTimeLoop)();
  void (*disableTimeLoop)();
  void (*setTimeLoopLength)(float seconds);
  float (*getTimeLoopLength)();
  bool (*getTimeLoopEnabled)();
  void (*setAbLoopStartPoint)();
  void (*setAbLoopEndPoint)();
  void (*disableAbLoop)();
};

// The style transport beside the arranger commands: the LEDs and the song recorder
// (ui/StyleTransport.h); it locates the song through songs and restarts the beat clock through
// beatClock.
struct StyleTransportPeers {
  void (*led)(int command, int index);
  bool (*isUserSongMax)();
  void (*flushMidiBuffer)();
  void (*clearSong)();
  void (*recAll)();
  void (*recstopAll)();
};

struct FrontCalls {
  SongSequencerCalls songs;
  MetronomeCalls metronome;
  PowerCalls power;
  SetListKeyCalls setList;
  UsbMediaCalls usbMedia;
  SpeakerEqCalls speakerEq;
  BeatClockCalls beatClock;
  PageFunctions pages;
  SongTransportPeers songTransport;
  StyleTransportPeers styleTransport;
};

const FrontCalls& frontCalls();
// Takes the whole interface as it is given.
void installFrontCalls(const FrontCalls& calls);
// Prints "[Start] FrontCalls.<part>.<entry> is not installed" for each entry left null; their count.
int reportMissingFrontCalls();

// The parts, as their callers name them.
inline const SongSequencerCalls& songSequencer() { return frontCalls().songs; }
inline const MetronomeCalls& metronome() { return frontCalls().metronome; }
inline const PowerCalls& power() { return frontCalls().power; }
inline const SetListKeyCalls& setListKeys() { return frontCalls().setList; }
inline const UsbMediaCalls& usbMedia() { return frontCalls().usbMedia; }
inline const SpeakerEqCalls& speakerEq() { return frontCalls().speakerEq; }
inline const BeatClockCalls& beatClock() { return frontCalls().beatClock; }
inline const PageFunctions& pageFunctions() { return frontCalls().pages; }
inline const SongTransportPeers& songTransportPeers() { return frontCalls().songTransport; }
inline const StyleTransportPeers& styleTransportPeers() { return frontCalls().styleTransport; }

}  // namespace ui
}  // namespace m52600
