#pragma once
// What the device services ask and tell the user interface above them: the panel's switch
// state and the shown page, the part helpers that show a recalled set-up, the scale keys of
// the quarter-tone pedal and the song page's current song and playback. The table starts
// empty; the composition root installs the UI's functions once, before any thread starts, and
// start-up names an entry left out; the table is read without a lock. Each entry runs on the
// caller's thread, as a direct call would (the set-list stages on the engine pump's, the panel
// keys on the UI thread's, the speaker switch on the GPIO poll's and the UI thread's).
namespace services {

struct UiCalls {
  // Panel switches (any thread): a switch held down; SHIFT held down.
  bool (*isSwitchDown)(int id);
  bool (*isShiftDown)();
  bool (*isSpeakerOff)();  // the quick popup's speaker switch
  int (*currentPage)();  // 0 the style page
  int (*currentMode)();  // 0 style mode
  bool (*isSongRecordArmed)();
  // A recalled set-up on the panel and in the parts.
  void (*loadPartSounds)();
  void (*setPartSound)(int part, int sound);
  void (*showPartLeds)();
  void (*applySplitPointSetting)();
  void (*showSplitEnsembleLeds)();
  void (*refreshTransportMarks)();
  void (*applyMetronomeLevelSetting)();
  // The quarter-tone scale keys on the display.
  void (*showScaleKeys)();
  void (*hideScaleKeys)();
  // The song page: its current song (-1 none) and stopping its playback.
  int (*currentSongIndex)();
  void (*stopSongPlayback)();
};

const UiCalls& uiCalls();
void installUiCalls(const UiCalls& calls);
// Prints a line for each entry left out; their count.
int reportMissingUiCalls();

}  // namespace services
