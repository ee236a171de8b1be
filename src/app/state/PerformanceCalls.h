#pragma once
// What the application state, the global tempo, tap tempo and the beat clock call of
// subsystems built beside them: the synth API, the song sequencer's tempo entries, the
// display and the user interface's queries and settings. Groups of the application core's
// peers (app/CorePeers.h), which the composition root fills: the program's entries, the song
// page's and the style page's answers; called on any thread.

namespace app {

// api::synth.
struct SynthCalls {
  void (*setSoundToTrack)(int part, int sound, int flag);
  void (*setEffectVariation)(int slot, int variation);
  void (*setTempo)(int bpm);
};

// The song sequencer's tempo entries (api::sequencer).
struct SequencerTempoCalls {
  void (*setSeqtempo)(int bpm);
  void (*requestRecTempo)(int bpm);
  void (*useManualTempo)(int on);
  bool (*isPlayingOrRecording)();
};

// The display (api::lcd).
struct TempoDisplayCalls {
  void (*tempo)(int bpm);
  void (*tempoDataString)(const char* text, int dots);
  void (*tempoLock)(bool on);
};

// The user interface's queries, messages and transport, the demo mode, the user settings and
// the speaker EQ.
struct PerformanceUiCalls {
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

// The installed peers' groups.
const SynthCalls& synthCalls();
const SequencerTempoCalls& sequencerTempoCalls();
const TempoDisplayCalls& tempoDisplayCalls();
const PerformanceUiCalls& performanceUiCalls();

}  // namespace app
