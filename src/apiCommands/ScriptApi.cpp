#include "apiCommands/ScriptApi.h"

#include "app/arranger/ChordVariationCommands.h"
#include "app/midi/SysExRouter.h"
#include "audio/MetronomeApi.h"
#include "services/Version.h"

namespace apiCommands {
namespace {
// The keyboard parts' and style parts' default tone-generator channels.
const uint8_t kDefaultChannels[12] = {0, 1, 2, 3, 9, 10, 8, 11, 12, 13, 14, 15};
}  // namespace

ScriptApi scriptApiStandIns() {
  ScriptApi api = {};
  api.tempoChange = &api::chordVariation::tempoChange;
  api.advanceTimeSigIndex = static_cast<void (*)(int)>(&api::metronome::advanceTimeSigIndex);
  api.getTimeSigText = &api::metronome::getTimeSigText;
  api.getSplitPoint = [] { return 60; };
  api.setQuarterTonePedalState = [](bool) {};
  api.getTrackNumber = [](int part) -> uint8_t { return part >= 0 && part < 12 ? kDefaultChannels[part] : 0; };
  api.inSysEx = [](int source, uint8_t* data, size_t length) { api::midi::inSysEx(source, data, length); };
  api.getMidiBankAndPcFromStylePerfIndex = [](int index, api::midi::BankProgramNumber* out) {
    if (out) *out = {32, uint8_t(index / 16), uint8_t(index % 16)};
  };
  api.rec = &api::sequencer::rec;
  api.eventFromMidiIn = &api::sequencer::eventFromMidiIn;
  api.getSongInfo = &api::sequencer::getSongInfo;
  api.setEffectGroup = [](SEffectGroup*, int) {};
  api.soundNumberString = [](const char*, int) {};
  api.styleNumberString = [](const char*, int) {};
  api.tempoDataString = [](const char*, int) {};
  api.typeValue = [](int, int) {};
  api.nameDispBytes = [](const unsigned char*, int, int, int) {};
  api.nameDispText = [](const char*, int, int, int) {};
  api.chord = [](const application::chord::ChordData&) {};
  api.pedalInitialize = [](int) {};
  api.uniqueIdGet = &api::uniqueId::getId;
  return api;
}

namespace {
ScriptApi g_api = scriptApiStandIns();
}

const ScriptApi& scriptApi() { return g_api; }
void installScriptApi(const ScriptApi& api) { g_api = api; }

}  // namespace apiCommands
