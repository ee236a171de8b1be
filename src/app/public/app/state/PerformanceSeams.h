#pragma once
// What the application state, the global tempo, tap tempo and the beat clock call of
// subsystems built beside them: the synth API, the song sequencer's tempo entries, the
// display and the user interface's queries and settings. One installed table each, empty until
// the composition root fills it (app::installProgramSeams: the real functions, then the song
// page's and the style page's answers on top); tests install recorders. Install before the
// threads start: the tables are read without a lock. An install takes the table as given: an
// entry left null stays null, and start-up names it.

namespace app {

// api::synth.
struct SynthSeam {
  void (*setSoundToTrack)(int part, int sound, int flag);
  void (*setEffectVariation)(int slot, int variation);
  void (*setTempo)(int bpm);
};

// The song sequencer's tempo entries (api::sequencer).
struct SequencerTempoSeam {
  void (*setSeqtempo)(int bpm);
  void (*requestRecTempo)(int bpm);
  void (*useManualTempo)(int on);
  bool (*isPlayingOrRecording)();
};

// The display (api::lcd).
struct TempoDisplaySeam {
  void (*tempo)(int bpm);
  void (*tempoDataString)(const char* text, int dots);
  void (*tempoLock)(bool on);
};

// The user interface's queries, messages and transport, the demo mode, the user settings and
// the speaker EQ.
struct PerformanceUiSeam {
  void (*postMessage)(int kind, int param, int value);
  bool (*isDemoMode)();
  int (*userSetting)(int index);  // settingDataValues[index]
  int (*currentMode)();           // 0 style, 1 song, 2 music style, 3 demo song
  int (*currentPage)();           // 0 style, 1 song, 2 music style, 3 demo song, ...
  bool (*isStyleRunning)();       // the style page's transport plays or records
  bool (*isSongRunning)();        // the song page plays or records
  bool (*isAudioFileBusy)();
  void (*requestSongTransport)(int state);  // 1 play
  int (*currentMusicStyleIndex)();
  void (*applySpeakerEq)(int eq);
};

const SynthSeam& synthSeam();
const SequencerTempoSeam& sequencerTempoSeam();
const TempoDisplaySeam& tempoDisplaySeam();
const PerformanceUiSeam& performanceUiSeam();

void installSynthSeam(const SynthSeam& seam);
void installSequencerTempoSeam(const SequencerTempoSeam& seam);
void installTempoDisplaySeam(const TempoDisplaySeam& seam);
void installPerformanceUiSeam(const PerformanceUiSeam& seam);
// Prints "[Start] <table>.<entry> is not installed" for each entry of the four left out; their
// count.
int reportUninstalledPerformanceSeams();

}  // namespace app
