// The arranger's rows: chord-variation commands and resources, style performances, the
// ensemble, the metronome, the quarter-tone scale and the tempo.
#include <string>

#include "apiCommands/RowMacros.h"
#include "apiCommands/ScriptPaths.h"
#include "app/ChordVariationResources.h"
#include "app/arranger/ChordVariationCommands.h"
#include "app/hub/Ensemble.h"
#include "app/presets/PresetTables.h"
#include "app/style/StyleSelection.h"
#include "app/synth/Scales.h"
#include "app/tempo/GlobalTempo.h"
#include "audio/MetronomeApi.h"

namespace apiCommands {
namespace {
// Nil is accepted and reaches selectPxs as null. The declared text shows when the value is neither
// userdata nor nil: a number gives "Error in api::style::selectPxs (arg 1), expected
// 'SStylePerformance *const' got 'number'". A box of another type passes that first check and is
// refused in convert, whose message uses the descriptor's name instead.
const ArgSpec kStylePerformance{Arg::Pointer, "SStylePerformance *const", Type_SStylePerformance};

// A preset file the script names, read only where the path rule allows (nil passes as nil).
template <class Reader>
void readScriptFile(const char* path, const char* area, Reader&& read) {
  // read gets the resolved path in host, not the script's own text. When the path is refused, read
  // is not run and this helper raises nothing. The pointer holds only until read returns, so a
  // reader must not keep it. host has a destructor, so a reader may fail by a C++ exception, which
  // runRow catches, but not by a Lua error, whose longjmp would skip that destructor.
  std::string host;
  if (!path) read(nullptr);
  else if (resolveScriptReadPath(path, area, host)) read(host.c_str());
}

// The argument kind and the Value member a thunk reads must agree, since convert fills just one: i
// for kInt and kIntConst, b for kBoolConst, s for kText, text for kMutableText, p for
// kStylePerformance. Functions are registered by script name, so the leading number is not a
// position in this array; 215 and 218, for example, are absent here. Every area's rows go into the
// same module table, so a plain name such as "size" or "restart" must not be used again in another
// area.
const Row kRows[] = {
    // Chord variation: commands to the arranger (tempoChange is a first row).
    SHELL_ROW1(1, "styleSelect", api::chordVariation::styleSelect, kIntConst, i),
    SHELL_ROW1(2, "intro", api::chordVariation::intro, kIntConst, i),
    SHELL_ROW0(3, "breakCommand", api::chordVariation::breakCommand),
    SHELL_ROW0(4, "countIn", api::chordVariation::countIn),
    SHELL_ROW1(5, "variation", api::chordVariation::variation, kIntConst, i),
    SHELL_ROW1(6, "fill", api::chordVariation::fill, kIntConst, i),
    // end and function are Lua keywords.
    SHELL_ROW1(7, "c_end", api::chordVariation::end, kIntConst, i),
    SHELL_ROW1(8, "c_function", api::chordVariation::function, kIntConst, i),
    SHELL_ROW1(9, "bassInversion", api::chordVariation::bassInversion, kIntConst, i),
    SHELL_ROW1(10, "chordRecognition", api::chordVariation::chordRecognition, kIntConst, i),
    SHELL_ROW0(11, "disableChordMemory", api::chordVariation::disableChordMemory),
    SHELL_ROW0(12, "enableChordMemory", api::chordVariation::enableChordMemory),
    SHELL_ROW0(13, "initializeChordVariation", api::chordVariation::initializeChordVariation),
    SHELL_ROW1(14, "inhibitArrangerProgram", api::chordVariation::inhibitArrangerProgram, kIntConst, i),
    {15, "appendChordVariationResource", "api::chordVariation::appendChordVariationResource", 1, {kText}, Result::None,
     [](const Value* a, Value&) {
       // a[0].s is null when the script passes nil, and the loader then gets null without a path
       // check. The row returns nothing, so the return value does not tell a script whether its
       // path was refused or the resource was read.
       readScriptFile(a[0].s, "appendChordVariationResource -", api::chordVariation::appendChordVariationResource);
     }},
    SHELL_ROW0(16, "resetChordDetection", api::chordVariation::resetChordDetection),

    // Style performances.
    SHELL_ROW0(177, "styleInit", api::style::initialize),
    {178, "appendStylePerformanceData", "api::style::appendStylePerformanceData", 1, {kText}, Result::None,
     [](const Value* a, Value&) { readScriptFile(a[0].s, "appendStylePerformanceData -", api::style::appendStylePerformanceData); }},
    SHELL_GET0(179, "size", api::style::size, Number, i),
    SHELL_ROW1(180, "executeChangeStyleData", api::style::executeChangeStyleData, kIntConst, i),
    SHELL_ROW1(181, "changeStyleData", api::style::changeStyleData, kIntConst, i),
    SHELL_ROW0(182, "updateStyleData", api::style::updateStyleData),
    SHELL_ROW0(183, "powerOnSetStyle", api::style::powerOnSetStyle),
    {184, "changeStyleFromMidi", "api::style::changeStyleFromMidi", 1, {kIntConst}, Result::Bool,
     [](const Value* a, Value& r) { r.b = api::style::changeStyleFromMidi(a[0].i) != 0; }},
    {185, "selectPxs", "api::style::selectPxs", 2, {kStylePerformance, kIntConst}, Result::None,
     [](const Value* a, Value&) { api::style::selectPxs(static_cast<const SStylePerformance*>(a[0].p), a[1].i); }},
    SHELL_ROW1(186, "setPxs", api::style::setPxs, kIntConst, i),
    {187, "styleGetPxsName", "api::style::getPxsName", 1, {kIntConst}, Result::Text,
     [](const Value* a, Value& r) {
       // Static because runRow pushes r.s after this thunk has returned; a local string would be
       // destroyed by then.
       static std::string s_name;  // script thread only; Lua copies it before the next call
       // The index is already whole, cut toward zero by convert: 3.9 asks for 3 and -1.5 for -1.
       // kIntConst sets no limits narrower than 32 bits.
       s_name = api::style::getPxsName(a[0].i);
       // The pointer is taken after the assignment, which may move the string's storage. It is
       // never null, so an empty name reaches the script as an empty string and not as nil.
       r.s = s_name.c_str();
     }},
    SHELL_ROW2(188, "changeStyleCategoryJump", api::style::changeStyleCategoryJump, kIntConst, i, kIntConst, i),

    // Ensemble: the hub's harmony generator under its script names.
    {204, "ensembleSW", "api::ensemble::ensembleSW", 1, {kIntConst}, Result::None,
     [](const Value* a, Value&) { app::hub::ensembleSetSwitch(a[0].i); }},
    {205, "ensembleType", "api::ensemble::ensembleType", 1, {kIntConst}, Result::None,
     [](const Value* a, Value&) { app::hub::ensembleSetType(a[0].i); }},
    {206, "ensembleSplit", "api::ensemble::ensembleSplit", 1, {kIntConst}, Result::None,
     [](const Value* a, Value&) { app::hub::ensembleSetSplit(a[0].i); }},
    {207, "ensembleDynamics", "api::ensemble::ensembleDynamics", 1, {kIntConst}, Result::None,
     [](const Value* a, Value&) { app::hub::ensembleSetDynamics(a[0].i); }},

    // Metronome (advanceTimeSigIndex and getTimeSigText are first rows).
    SHELL_ROW1(208, "setLevel", api::metronome::setLevel, kIntConst, i),
    SHELL_ROW0(209, "highTrigger", api::metronome::highTrigger),
    SHELL_ROW0(210, "lowTrigger", api::metronome::lowTrigger),
    SHELL_ROW1(211, "setMetronomeOffOn", api::metronome::setMetronomeOffOn, kInt, i),
    SHELL_GET0(212, "isMetronomeOn", api::metronome::isMetronomeOn, Bool, b),
    SHELL_GET0(213, "selectedClickHi", api::metronome::selectedClickHi, Bool, b),
    SHELL_GET0(214, "selectedClickLow", api::metronome::selectedClickLow, Bool, b),
    SHELL_ROW2(216, "followToStyleTimeSig", api::metronome::followToStyleTimeSig, kInt, i, kInt, i),
    SHELL_ROW0(217, "restart", api::metronome::restart),
    SHELL_ROW0(219, "metroInitialize", api::metronome::initialize),
    SHELL_ROW1(220, "pcmTrigger", api::metronome::pcmTrigger, kIntConst, i),
    SHELL_ROW2(221, "setPcmLevel", api::metronome::setPcmLevel, kIntConst, i, kIntConst, i),

    // Quarter tone.
    SHELL_GET0(222, "getStatus", api::quarterTone::getStatus, Bool, b),
    SHELL_ROW2(223, "setQuarterToneScale", api::quarterTone::setScale, kInt, i, kInt, i),
    SHELL_ROW0(224, "setQuarterToneOn", api::quarterTone::setOn),
    SHELL_ROW0(225, "setQuarterToneOff", api::quarterTone::setOff),
    SHELL_ROW0(226, "resetQuarterToneScale", api::quarterTone::resetScale),
    SHELL_ROW1(227, "setResetFlag", api::quarterTone::setResetFlag, kBoolConst, b),
    SHELL_GET0(228, "getResetFlag", api::quarterTone::getResetFlag, Bool, b),
    SHELL_ROW0(229, "setTGTrackScaleTypeBufferToQuarterTone", api::quarterTone::setTGTrackScaleTypeBufferToQuarterTone),

    // Tap tempo and the global tempo.
    SHELL_ROW0(277, "tapTempoPressed", api::tapTempo::pressed),
    SHELL_ROW0(278, "tapTempoReset", api::tapTempo::reset),
    SHELL_ROW1(279, "globalTempoSet", api::globalTempo::set, kInt, i),
    SHELL_ROW1(280, "setFromSequencer", api::globalTempo::setFromSequencer, kInt, i),
    SHELL_GET0(281, "globalTempoGet", api::globalTempo::get, Number, i),
    SHELL_ROW1(282, "globalTempoAdvance", api::globalTempo::advance, kInt, i),
    SHELL_ROW1(283, "globalTempoSetText", api::globalTempo::setFromText, kMutableText, text),
    SHELL_ROW0(284, "globalTempoResend", api::globalTempo::resend),
    SHELL_ROW0(285, "globalTempoChangeSource", api::globalTempo::changeSource),
};
}  // namespace

// rowTable takes the length from the array's type, so a new row needs no count changed. kRows has
// static storage, which the closures rely on, as they keep the addresses of its rows.
RowTable arrangerRows() { return rowTable(kRows); }

}  // namespace apiCommands
