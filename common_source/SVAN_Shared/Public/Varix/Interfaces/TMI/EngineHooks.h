#pragma once
// Everything the engine calls outside itself: the host's level hooks and MIDI port drivers,
// the song sequencer, the beat clock, the metronome, the style settings and the user
// interface. All run on the engine pump's thread and return at once.
//
// The application installs one complete table before the host port's Start (tests install a
// recorder); Start names every missing entry and refuses to run without it.
#include "Varix/Interfaces/TMI/DriverRegistry.h"
#include "Varix/Interfaces/TMI/UiQueueEntry.h"
#include "Varix/Kernel/Utils/VarixTypes.h"

struct SEngineHooks {
  // Host: bracket the times a kernel level is masked; HostSleep paces the halt loop of a fatal
  // kernel error; RegisterMIDIDrivers registers "MIDIRXDriver", then "MIDITXDriver".
  void (*HostLevelEnter)(DWORD dwHostLevel, DWORD dwUnused);
  void (*HostLevelLeave)(DWORD dwHostLevel, DWORD dwUnused);
  void (*HostSleep)(int nMilliseconds);
  void (*RegisterMIDIDrivers)(IDriverRegistry& roRegistry);

  // Song sequencer: the tempo of the wheel (limited to 30..240 BPM; answers the tick
  // increment per millisecond, which the engine ignores) and every position sent.
  int (*songSequencerSetTempo)(int nBpm);
  void (*notifySongPosition)(int nMeasure, int nBeat, int nTick, int nNumerator, int nDenomExp);

  // Style activation, in the order the style handler calls them.
  void (*markStyleChanging)();
  void (*notifyTimeSignature)(int nNumerator, int nDenomExp);
  // Numerator 1-16; denominator 1, 2, 4, 8 or 16 (others are refused).
  void (*setSeqTimeSignature)(int nNumerator, int nDenomExp);
  // Keeps 1-9, else the old value.
  void (*setBeatsPerMeasure)(int nNumerator);
  // The beat clock's meter follows the style (denominator 1 << exponent, 0 from 32 on).
  void (*followToStyleTimeSig)(int nNumerator, int nDenomExp);
  // The next beat-clock step reports a bar.
  void (*metronomeRestart)();
  // Applies the current style performance to the application's parts.
  void (*updateStyleData)();

  // Every beat of the style's metronome.
  int (*beatClockSyncToArrangerBeat)();
  void (*tellArrangerBeatPosition)(int nBeat, int nDenomExp);

  // User interface: a copy goes to the current root's queue, or is dropped.
  void (*postMessage)(const ui_core::QueueEntry& roEntry);
};

class CEngineHooks {
 public:
  // Copies the table; takes effect for every later call.
  static void Install(const SEngineHooks& rkHooks) { s_tHooks = rkHooks; }
  static const SEngineHooks& Get() { return s_tHooks; }
  // Prints one diagnostic per null entry; answers how many there are.
  static int ReportMissing();

 private:
  static SEngineHooks s_tHooks;
};
