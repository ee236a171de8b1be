#pragma once
// What style selection asks of the user interface's pages and of the set lists: one installed
// table each, empty until the part helpers, the pages and the set lists install every entry at
// start-up (app::installProgramSeams); tests install recorders. Install before the threads
// start: the tables are read without a lock. An install takes the table as given: an entry
// left null stays null, and start-up names it. The demo mode, the main
// mode and page, the current music style and the user settings come through the performance
// seam (app/state/PerformanceSeams.h).

namespace app {

// The style, song, music-style and keyboard-set pages.
struct StylePageSeam {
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
struct SetListStageSeam {
  bool (*isSetListStage2Pending)();
  void (*applySetListStage2)();
  void (*clearSetListPending)();
  bool (*isSetListStage3Pending)();
  void (*applySetListStage3)();
  void (*showSetListIndicators)();
  void (*clearSetListIndicators)();
};

const StylePageSeam& stylePageSeam();
const SetListStageSeam& setListStageSeam();
void installStylePageSeam(const StylePageSeam& seam);
void installSetListStageSeam(const SetListStageSeam& seam);
// Prints "[Start] <table>.<entry> is not installed" for each entry of the two left out; their
// count.
int reportUninstalledStyleSeams();

}  // namespace app
