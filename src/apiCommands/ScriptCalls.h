#pragma once
// What the script binding calls of the program: the API functions of the module's first rows
// (the other rows call theirs directly) and the script host's hand-over to the application
// core. One interface, filled and installed once by the composition root
// (app::installProgramSeams) before the script thread starts; no entry has a default, and tests
// install theirs (a recorder of the API calls) the same way. Every entry is called on the
// script thread.
#include <cstddef>
#include <cstdint>

#include "apiCommands/ApiRecords.h"

namespace application {
namespace chord {
struct ChordData;
}
}  // namespace application

namespace apiCommands {

struct ScriptApi {
  // api::chordVariation
  void (*tempoChange)(int tempo);
  // api::metronome
  void (*advanceTimeSigIndex)(int step);
  const unsigned char* (*getTimeSigText)();
  // api::midi
  int (*getSplitPoint)();
  void (*setQuarterTonePedalState)(bool on);
  uint8_t (*getTrackNumber)(int part);
  void (*inSysEx)(int source, uint8_t* data, size_t length);
  void (*getMidiBankAndPcFromStylePerfIndex)(int index, api::midi::BankProgramNumber* out);
  // api::sequencer
  void (*rec)(uint16_t tracks);
  void (*eventFromMidiIn)(uint8_t* message, size_t length);
  api::sequencer::SeqFileListItem* (*getSongInfo)(int n);
  // api::synth
  void (*setEffectGroup)(SEffectGroup* group, int pair);
  // api::lcd
  void (*soundNumberString)(const char* text, int dots);
  void (*styleNumberString)(const char* text, int dots);
  void (*tempoDataString)(const char* text, int dots);
  void (*typeValue)(int value, int digits);
  void (*nameDispBytes)(const unsigned char* text, int font, int align, int line);
  void (*nameDispText)(const char* text, int font, int align, int line);
  void (*chord)(const application::chord::ChordData& chord);
  // api::pedal, api::uniqueId
  void (*pedalInitialize)(int mode);
  uint64_t (*uniqueIdGet)();
};

// What the script host calls (apiCommands/ScriptHost.h).
struct ScriptHostHooks {
  // Start-up goes on once the script thread is there.
  void (*setApplicationReady)();
  // Ends the engine pump, and with it the process, once the script has returned.
  void (*requestEnginePumpStop)();
  // Returns once the engine runs (the kernel started), or at once in the special boot modes.
  void (*waitForEngine)();
};

struct ScriptCalls {
  ScriptApi api;
  ScriptHostHooks host;
};

const ScriptCalls& scriptCalls();
// Takes the whole interface as it is given.
void installScriptCalls(const ScriptCalls& calls);
// Prints "[Start] ScriptCalls.<part>.<entry> is not installed" for each entry left null; their
// count.
int reportMissingScriptCalls();

inline const ScriptApi& scriptApi() { return scriptCalls().api; }
inline const ScriptHostHooks& scriptHostHooks() { return scriptCalls().host; }

}  // namespace apiCommands
