// The module's function rows. Each row names the Lua function, the API function it calls
// with its declared argument types, and the result kind; the thunk converts nothing itself.
#include "apiCommands/LuaWrappers.h"
#include "apiCommands/ScriptCalls.h"
#include "app/hub/ChordData.h"

namespace apiCommands {
namespace {
// The interface is fetched anew on each use, so the thunks need no captured state and follow
// whatever scriptApi() returns at the time of the call. The function does not hide the api
// namespace in names such as api::midi::BankProgramNumber, because a name before :: is looked up
// without regard to functions.
const ScriptApi& api() { return scriptApi(); }

// Forms of the overloaded entries.
const Row kAdvanceBy{215, "advanceTimeSigIndex", "api::metronome::advanceTimeSigIndex", 1, {kInt}, Result::None,
                     [](const Value* a, Value&) { api().advanceTimeSigIndex(a[0].i); }};
// The form without arguments supplies a step of 1, so advanceTimeSigIndex() does the same as
// advanceTimeSigIndex(1). It repeats the index and name of kAdvanceBy because both are forms of
// one Lua function.
const Row kAdvanceOne{215, "advanceTimeSigIndex", "api::metronome::advanceTimeSigIndex", 0, {}, Result::None,
                      [](const Value*, Value&) { api().advanceTimeSigIndex(1); }};
// Each use defines two rows, one for two arguments and one that supplies 0 for the second. The
// name is used three ways: pasted into the variable names, turned into the Lua and C++ name
// strings, and called as a member of ScriptApi, so it has to match that member exactly.
// NUMBER_STRING_FORMS(soundNumberString, 262) gives k_soundNumberString2 and k_soundNumberString1.
#define NUMBER_STRING_FORMS(name, index)                                                                  \
  const Row k_##name##2{index, #name, "api::lcd::" #name, 2, {kTextConst, kIntConst}, Result::None,         \
                        [](const Value* a, Value&) { api().name(a[0].s, a[1].i); }};                \
  const Row k_##name##1{index, #name, "api::lcd::" #name, 1, {kTextConst}, Result::None,                   \
                        [](const Value* a, Value&) { api().name(a[0].s, 0); }};
// The macro's text already ends in a semicolon, so none follows a use. The indexes given here must
// equal those of the matching entries in kOverloads.
NUMBER_STRING_FORMS(soundNumberString, 262)
NUMBER_STRING_FORMS(styleNumberString, 261)
NUMBER_STRING_FORMS(tempoDataString, 240)
const Row kTypeValue2{259, "typeValue", "api::lcd::typeValue", 2, {kIntConst, kIntConst}, Result::None,
                      [](const Value* a, Value&) { api().typeValue(a[0].i, a[1].i); }};
// The omitted second argument becomes 2 here, unlike the 0 of the number strings: typeValue(5)
// calls typeValue(5, 2).
const Row kTypeValue1{259, "typeValue", "api::lcd::typeValue", 1, {kIntConst}, Result::None,
                      [](const Value* a, Value&) { api().typeValue(a[0].i, 2); }};
// Both nameDisp forms take four arguments, so the count cannot tell them apart and the choice
// rests on the type of the first. This form expects an unsigned char pointer and reads it from
// uText.
const Row kNameDispBytes{238, "nameDisp",
                         "api::lcd::nameDisp",
                         4,
                         {{Arg::Pointer, "unsigned char const *const", Type_UnsignedCharText}, kIntConst, kIntConst, kIntConst},
                         Result::None,
                         [](const Value* a, Value&) { api().nameDispBytes(a[0].uText, a[1].i, a[2].i, a[3].i); }};
// The plain text form reads the first argument from s instead; the three integers that follow are
// the same in both forms.
const Row kNameDispText{238, "nameDisp", "api::lcd::nameDisp", 4, {kTextConst, kIntConst, kIntConst, kIntConst}, Result::None,
                        [](const Value* a, Value&) { api().nameDispText(a[0].s, a[1].i, a[2].i, a[3].i); }};

// The rows need not be in index order, as 0, 218, 104 at the start show. A name with several forms
// is left out here and listed in kOverloads. In a Size argument the last number equals the
// position of the buffer argument in the same row: 1 for inSysEx, whose buffer comes second, and 0
// for eventFromMidiIn, whose buffer comes first. The chord thunk dereferences its pointer, so its
// argument is declared as Reference and must not be null, while the Pointer rows pass theirs on as
// it is.
const Row kRows[] = {
    {0, "tempoChange", "api::chordVariation::tempoChange", 1, {kIntConst}, Result::None,
     [](const Value* a, Value&) { api().tempoChange(a[0].i); }},
    {218, "getTimeSigText", "api::metronome::getTimeSigText", 0, {}, Result::SystemText,
     [](const Value*, Value& r) { r.uText = api().getTimeSigText(); }},
    {104, "getSplitPoint", "api::midi::getSplitPoint", 0, {}, Result::Number,
     [](const Value*, Value& r) { r.i = api().getSplitPoint(); }},
    {127, "setQuarterTonePedalState", "api::midi::setQuarterTonePedalState", 1, {kBool}, Result::None,
     [](const Value* a, Value&) { api().setQuarterTonePedalState(a[0].b); }},
    {102, "getTrackNumber", "api::midi::getTrackNumber", 1, {kInt}, Result::UInt8Box,
     [](const Value* a, Value& r) { r.u8 = api().getTrackNumber(a[0].i); }},
    {119, "inSysEx",
     "api::midi::inSysEx",
     3,
     {{Arg::Int, "api::midi::Source const"}, {Arg::Pointer, "uint8_t *const", Type_UInt8}, {Arg::Size, "size_t const", Type_Count, 1}},
     Result::None,
     [](const Value* a, Value&) { api().inSysEx(a[0].i, static_cast<uint8_t*>(a[1].p), a[2].u); }},
    {129, "getMidiBankAndPcFromStylePerfIndex",
     "api::midi::getMidiBankAndPcFromStylePerfIndex",
     2,
     {kIntConst, {Arg::Pointer, "api::midi::BankProgramNumber *", Type_BankProgramNumber}},
     Result::None,
     [](const Value* a, Value&) {
       // The pointer in p carries no type of its own, so this cast has to name the type that the
       // row's argument spec declares with Type_BankProgramNumber.
       api().getMidiBankAndPcFromStylePerfIndex(a[0].i, static_cast<api::midi::BankProgramNumber*>(a[1].p));
     }},
    {26, "rec", "api::sequencer::rec", 1, {{Arg::Value, "uint16_t", Type_UInt16}}, Result::None,
     [](const Value* a, Value&) { api().rec(a[0].u16); }},
    {35, "eventFromMidiIn",
     "api::sequencer::eventFromMidiIn",
     2,
     {{Arg::Pointer, "uint8_t *const", Type_UInt8}, {Arg::Size, "size_t const", Type_Count, 0}},
     Result::None,
     [](const Value* a, Value&) { api().eventFromMidiIn(static_cast<uint8_t*>(a[0].p), a[1].u); }},
    {64, "getSongInfo", "api::sequencer::getSongInfo", 1, {kIntConst}, Result::SongItem,
     [](const Value* a, Value& r) { r.p = api().getSongInfo(a[0].i); }},
    {79, "setEffectGroup",
     "api::synth::setEffectGroup",
     2,
     {{Arg::Pointer, "SEffectGroup *const", Type_SEffectGroup}, kIntConst},
     Result::None,
     [](const Value* a, Value&) { api().setEffectGroup(static_cast<SEffectGroup*>(a[0].p), a[1].i); }},
    {248, "chord", "api::lcd::chord", 1, {{Arg::Reference, "application::chord::ChordData const &", Type_ChordData}}, Result::None,
     [](const Value* a, Value&) { api().chord(*static_cast<const application::chord::ChordData*>(a[0].p)); }},
    {334, "pedalInitialize", "api::pedal::initialize", 1, {{Arg::Int, "api::pedal::OperationMode const"}}, Result::None,
     [](const Value* a, Value&) { api().pedalInitialize(a[0].i); }},
    {335, "initialize", "api::pedal::initialize", 0, {}, Result::None,
     [](const Value*, Value&) { api().pedalInitialize(1); }},  // OperationMode_Damper
    {316, "uniqueIdGet", "api::uniqueId::getId", 0, {}, Result::UInt64Box,
     [](const Value*, Value& r) { r.u64 = api().uniqueIdGet(); }},
};

// This has to stay a macro: the messages are built by joining adjacent string literals, which a
// pointer constant could not take part in.
#define PROTOTYPES "\n  Possible C/C++ prototypes are:\n"
// An entry ties one Lua name to its candidate forms and to the message for arguments that fit none
// of them. The forms are held by address, which works because the rows have static storage. The
// message lists the prototypes in the same order as the forms, so a new form means a change to
// both, and the index must equal the one in its rows.
const Overload kOverloads[] = {
    {215, "advanceTimeSigIndex", {&kAdvanceBy, &kAdvanceOne},
     "Wrong arguments for overloaded function 'advanceTimeSigIndex'" PROTOTYPES
     "    api::metronome::advanceTimeSigIndex(int)\n    api::metronome::advanceTimeSigIndex()\n"},
    {238, "nameDisp", {&kNameDispBytes, &kNameDispText},
     "Wrong arguments for overloaded function 'nameDisp'" PROTOTYPES
     "    api::lcd::nameDisp(unsigned char const *const,int const,int const,int const)\n"
     "    api::lcd::nameDisp(char const *const,int const,int const,int const)\n"},
    {262, "soundNumberString", {&k_soundNumberString2, &k_soundNumberString1},
     "Wrong arguments for overloaded function 'soundNumberString'" PROTOTYPES
     "    api::lcd::soundNumberString(char const *const,int const)\n    api::lcd::soundNumberString(char const *const)\n"},
    {261, "styleNumberString", {&k_styleNumberString2, &k_styleNumberString1},
     "Wrong arguments for overloaded function 'styleNumberString'" PROTOTYPES
     "    api::lcd::styleNumberString(char const *const,int const)\n    api::lcd::styleNumberString(char const *const)\n"},
    {240, "tempoDataString", {&k_tempoDataString2, &k_tempoDataString1},
     "Wrong arguments for overloaded function 'tempoDataString'" PROTOTYPES
     "    api::lcd::tempoDataString(char const *const,int const)\n    api::lcd::tempoDataString(char const *const)\n"},
    {259, "typeValue", {&kTypeValue2, &kTypeValue1},
     "Wrong arguments for overloaded function 'typeValue'" PROTOTYPES
     "    api::lcd::typeValue(int const,int const)\n    api::lcd::typeValue(int const)\n"},
};
}  // namespace

// This table lacks the six overloaded names, so registering the functions fully also takes the
// entries from overloads().
RowTable functionRows() { return rowTable(kRows); }

const Overload* overloads(size_t& count) {
  // Dividing the sizes follows the array when an entry is added; with the six entries above it
  // gives 6. The caller's earlier value of count is overwritten.
  count = sizeof kOverloads / sizeof kOverloads[0];
  // The array is static, so the caller does not own it and must not free it.
  return kOverloads;
}

}  // namespace apiCommands
