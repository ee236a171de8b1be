#pragma once
// What style selection asks of the user interface's pages and of the set lists: groups of the
// application core's peers (app/CorePeers.h), which the composition root fills with the part
// helpers', the pages' and the set lists' entries. Called on the UI thread, and on the pump's
// for a style the engine took. The demo mode, the main mode and page, the current music style
// and the user settings come through the user interface's group (app/state/PerformanceCalls.h).

namespace app {

// The style, song, music-style and keyboard-set pages.
struct StylePageCalls {
  // The current style's number and name, blinking while the choice waits for the engine.
  void (*showCurrentStyle)();
  void (*resetStylePageState)();
  // The tempo as the style pages set it: with the tempo lock on the global tempo is sent
  // again, else the style performance's (or the current music style's) tempo is set.
  void (*applyStyleTempo)(int styleIndex);
  void (*applyMusicStyleTempo)();
  // Sounds, mutes and octaves of parts 0-3 from the MIDI hub into AppState.
  void (*loadUpperPartSounds)();
  void (*loadPartMutes)();
  void (*loadPartOctaves)();
  void (*showSelectedPartSound)();
  void (*showUpperPartLeds)();
  void (*setEnsembleLed)(bool on);
  void (*refreshTransportMarks)();
  int (*panelMode)();  // 3 keyboard-set mode, 4 a part selected
  void (*setPanelMode)(int mode);
  void (*showPanelModeMarks)();
  int (*selectedPart)();  // 0-7, -1 none
  void (*clearSelectedPart)();
  bool (*isSongRecording)();
  void (*resetSongMixer)();
};

// The later stages of a set-list recall, which wait for its style, and the set-list bank
// field and LEDs that the style page shows while it is built.
struct SetListStageCalls {
  bool (*isSetListStage2Pending)();
  void (*applySetListStage2)();
  void (*clearSetListPending)();
  bool (*isSetListStage3Pending)();
  void (*applySetListStage3)();
  void (*showSetListIndicators)();
  void (*clearSetListIndicators)();
};

// The installed peers' groups.
const StylePageCalls& stylePageCalls();
const SetListStageCalls& setListStageCalls();

}  // namespace app
