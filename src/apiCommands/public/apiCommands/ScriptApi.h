#pragma once
// The API functions of the module's first rows, as one installed table, so that tests can
// install a recorder in their place. The composition root installs the subsystems' own
// functions before the script thread starts; no entry has a default. The other rows call
// their API functions directly.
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

const ScriptApi& scriptApi();
// The subsystems' own functions, every entry set.
ScriptApi scriptApiFunctions();
void installScriptApi(const ScriptApi& api);
// Prints "[Start] ScriptApi.<entry> is not installed" for each entry left out; their count.
int reportMissingScriptApi();

}  // namespace apiCommands
