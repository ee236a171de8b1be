/*
 * Builds the table that ties the script's first API entries to the subsystems' functions, and
 * holds the table in use. scriptApiFunctions only returns a filled table; nothing takes effect
 * until installScriptApi copies one into g_api, which scriptApi then hands out by reference.
 * reportMissingScriptApi looks at that installed copy, so it has to run after the installation.
 */
#include "apiCommands/ScriptApi.h"

#include "Utility/EntryTable.h"

#include "app/arranger/ChordVariationCommands.h"
#include "app/hub/MidiApi.h"
#include "app/sequencer/UserSongs.h"
#include "app/synth/SynthApi.h"
#include "ui/core/LcdModel.h"
#include "app/midi/SysExRouter.h"
#include "audio/MetronomeApi.h"
#include "services/Pedal.h"
#include "services/Version.h"

namespace apiCommands {

ScriptApi scriptApiFunctions() {
  // Starts with every entry null, so one forgotten below can be found by the check for missing
  // entries.
  ScriptApi api = {};
  api.tempoChange = &api::chordVariation::tempoChange;
  // The cast spells out the entry's exact signature, which settles the choice if the name is
  // overloaded.
  api.advanceTimeSigIndex = static_cast<void (*)(int)>(&api::metronome::advanceTimeSigIndex);
  api.getTimeSigText = &api::metronome::getTimeSigText;
  api.getSplitPoint = &api::midi::getSplitPoint;
  api.setQuarterTonePedalState = [](bool on) { api::midi::setQuarterTonePedalState(on); };
  // The track number is cut to eight bits: 255 stays 255, 256 would become 0 and -1 would become
  // 255.
  api.getTrackNumber = [](int part) { return uint8_t(api::midi::getTrackNumber(part)); };
  api.inSysEx = [](int source, uint8_t* data, size_t length) { api::midi::inSysEx(source, data, length); };
  api.getMidiBankAndPcFromStylePerfIndex = &api::midi::getMidiBankAndPcFromStylePerfIndex;
  api.rec = &api::sequencer::rec;
  api.eventFromMidiIn = &api::sequencer::eventFromMidiIn;
  // The box copies the entry; the copy here is taken under the list's lock, since the pages
  // may rebuild the list meanwhile.
  api.getSongInfo = [](int n) -> api::sequencer::SeqFileListItem* {
    static api::sequencer::SeqFileListItem s_item;  // script thread only
    // The static item keeps the returned pointer valid after the call, but the next successful
    // call overwrites it. A failed copy gives null, not the item of an earlier call.
    return api::sequencer::copySongInfo(n, s_item) ? &s_item : nullptr;
  };
  api.setEffectGroup = [](SEffectGroup* group, int pair) {
    // Only the pointer's type changes here; the group is handed on as read-only bytes.
    api::synth::setEffectGroup(reinterpret_cast<const uint8_t*>(group), pair);
  };
  api.soundNumberString = [](const char* text, int dots) { api::lcd::soundNumberString(text, dots); };
  api.styleNumberString = [](const char* text, int dots) { api::lcd::styleNumberString(text, dots); };
  api.tempoDataString = [](const char* text, int dots) { api::lcd::tempoDataString(text, dots); };
  api.typeValue = [](int value, int digits) { api::lcd::typeValue(value, digits); };
  // nameDisp takes both byte and char text, so the parameter type of each of these two entries
  // picks the overload.
  api.nameDispBytes = [](const unsigned char* text, int font, int align, int line) {
    api::lcd::nameDisp(text, font, align, line);
  };
  api.nameDispText = [](const char* text, int font, int align, int line) { api::lcd::nameDisp(text, font, align, line); };
  api.chord = &api::lcd::chord;
  api.pedalInitialize = [](int mode) { api::pedal::initialize(api::pedal::OperationMode(mode)); };
  api.uniqueIdGet = &api::uniqueId::getId;
  return api;
}

namespace {
ScriptApi g_api = {};

#define SCRIPT_API(name) ENTRY_NAME(ScriptApi, name)
// The check sees only what is listed here, so a new entry of ScriptApi needs its line too.
const SEntryName kScriptApiNames[] = {
    SCRIPT_API(tempoChange),       SCRIPT_API(advanceTimeSigIndex), SCRIPT_API(getTimeSigText),
    SCRIPT_API(getSplitPoint),     SCRIPT_API(setQuarterTonePedalState), SCRIPT_API(getTrackNumber),
    SCRIPT_API(inSysEx),           SCRIPT_API(getMidiBankAndPcFromStylePerfIndex), SCRIPT_API(rec),
    SCRIPT_API(eventFromMidiIn),   SCRIPT_API(getSongInfo),       SCRIPT_API(setEffectGroup),
    SCRIPT_API(soundNumberString), SCRIPT_API(styleNumberString), SCRIPT_API(tempoDataString),
    SCRIPT_API(typeValue),         SCRIPT_API(nameDispBytes),     SCRIPT_API(nameDispText),
    SCRIPT_API(chord),             SCRIPT_API(pedalInitialize),   SCRIPT_API(uniqueIdGet),
};
#undef SCRIPT_API
}  // namespace

const ScriptApi& scriptApi() { return g_api; }
void installScriptApi(const ScriptApi& api) { g_api = api; }
int reportMissingScriptApi() { return reportMissingEntries("ScriptApi", g_api, kScriptApiNames); }

}  // namespace apiCommands
