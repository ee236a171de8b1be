#include "app/ProgramSeams.h"

#include "apiCommands/ScriptCalls.h"
#include "app/AppReady.h"
#include "app/EnginePump.h"
#include "app/FrontTables.h"
#include "app/ServiceTables.h"
#include "app/arranger/ChordVariationCommands.h"
#include "app/hub/MidiApi.h"
#include "app/midi/SysExRouter.h"
#include "app/sequencer/UserSongs.h"
#include "app/state/AppState.h"
#include "app/synth/SynthApi.h"
#include "audio/MetronomeApi.h"
#include "services/PanelCommands.h"
#include "services/Pedal.h"
#include "services/Version.h"
#include "services/SetListControl.h"
#include "services/SystemUpdate.h"
#include "services/UsbMedia.h"
#include "ui/PartHelpers.h"
#include "ui/SongPage.h"
#include "ui/StylePage.h"
#include "ui/core/DisplayCalls.h"
#include "ui/core/LcdModel.h"

namespace app {
namespace {
// Until the pump has started the kernel, or for good in the special boot modes (no kernel).
void waitForEngine() {
  while (!isEnginePumpRunning() && !isSpecialBootMode()) services().clock->sleepMs(2);
}

// The script API's rows: the subsystems' own functions.
apiCommands::ScriptApi programScriptApi() {
  apiCommands::ScriptApi api = {};
  api.tempoChange = &api::chordVariation::tempoChange;
  api.advanceTimeSigIndex = static_cast<void (*)(int)>(&api::metronome::advanceTimeSigIndex);
  api.getTimeSigText = &api::metronome::getTimeSigText;
  api.getSplitPoint = &api::midi::getSplitPoint;
  api.setQuarterTonePedalState = [](bool on) { api::midi::setQuarterTonePedalState(on); };
  api.getTrackNumber = [](int part) { return uint8_t(api::midi::getTrackNumber(part)); };
  api.inSysEx = [](int source, uint8_t* data, size_t length) { api::midi::inSysEx(source, data, length); };
  api.getMidiBankAndPcFromStylePerfIndex = &api::midi::getMidiBankAndPcFromStylePerfIndex;
  api.rec = &api::sequencer::rec;
  api.eventFromMidiIn = &api::sequencer::eventFromMidiIn;
  // The box copies the entry; the copy here is taken under the list's lock, since the pages
  // may rebuild the list meanwhile.
  api.getSongInfo = [](int n) -> api::sequencer::SeqFileListItem* {
    static api::sequencer::SeqFileListItem s_item;  // script thread only
    return api::sequencer::copySongInfo(n, s_item) ? &s_item : nullptr;
  };
  api.setEffectGroup = [](SEffectGroup* group, int pair) {
    api::synth::setEffectGroup(reinterpret_cast<const uint8_t*>(group), pair);
  };
  api.soundNumberString = [](const char* text, int dots) { api::lcd::soundNumberString(text, dots); };
  api.styleNumberString = [](const char* text, int dots) { api::lcd::styleNumberString(text, dots); };
  api.tempoDataString = [](const char* text, int dots) { api::lcd::tempoDataString(text, dots); };
  api.typeValue = [](int value, int digits) { api::lcd::typeValue(value, digits); };
  api.nameDispBytes = [](const unsigned char* text, int font, int align, int line) {
    api::lcd::nameDisp(text, font, align, line);
  };
  api.nameDispText = [](const char* text, int font, int align, int line) { api::lcd::nameDisp(text, font, align, line); };
  api.chord = &api::lcd::chord;
  api.pedalInitialize = [](int mode) { api::pedal::initialize(api::pedal::OperationMode(mode)); };
  api.uniqueIdGet = &api::uniqueId::getId;
  return api;
}

// The display model's calls: the panel link's LCD frames, the transpose setting and the
// sound-name blink delay.
void installProgramDisplayCalls() {
  ui_core::DisplayCalls calls;
  calls.sendLcdFrame = [](uint8_t command, const uint8_t* data, size_t length) {
    panelSendFrame(PanelGroup_Lcd, command, data, length);
  };
  calls.sendLcdClearAll = &panelSendLcdClearAll;
  calls.transposeSetting = &::getTransposeSetting;
  calls.cancelSoundNameBlinkDelay = &::cancelSoundNameBlinkDelay;
  ui_core::installDisplayCalls(calls);
}

// The application core's peers of the program with the part helpers', the style and song
// pages' and the set lists' entries.
CorePeers composedCorePeers() {
  CorePeers t = programCorePeers();
  m52600::ui::addPartHelperEntries(t);
  m52600::ui::addStylePageEntries(t);
  m52600::ui::addSongPageEntries(t);
  addSetListEntries(t);
  return t;
}
}  // namespace

apiCommands::ScriptCalls programScriptCalls() {
  return {programScriptApi(), {&::setApplicationReady, &::requestEnginePumpStop, &waitForEngine}};
}

void installProgramCalls() {
  installProgramDisplayCalls();
  installFrontTables();
  apiCommands::installScriptCalls(programScriptCalls());
}

// The services and the application core's peers (with the part helpers', the style and song
// pages' and the set lists' entries) first, then the audio engine's peers, the calls of the
// display, the user interface and the script binding, and last the services' tables.
void installProgramSeams() {
  installServices(programServices());
  installCorePeers(composedCorePeers());
  installProgramPeers();
  installProgramCalls();
  installServiceCalls();
}

}  // namespace app
