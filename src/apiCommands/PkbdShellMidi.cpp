// The MIDI hub's rows (getTrackNumber, getSplitPoint, inSysEx, setQuarterTonePedalState and
// getMidiBankAndPcFromStylePerfIndex are first rows).
#include "apiCommands/RowMacros.h"
#include "app/hub/MidiApi.h"

namespace apiCommands {
namespace {
// This describes the record argument shared by the four BANK_ROW rows. Its type tag and the
// static_cast inside BANK_ROW have to name the same type, since the pointer travels untyped
// between them. Row 129 in functionRows() spells out the same spec for its own second argument.
const ArgSpec kBankProgram{Arg::Pointer, "api::midi::BankProgramNumber *", Type_BankProgramNumber};
// Beyond a note range's width every key would sound outside it.
const ArgSpec kSemitones = intIn("int", -127, 127);

// This builds a two-argument row for a lookup that takes a number and a pointer to a bank and
// program record. The function's name is turned into the C++ name string and also called, so the
// two cannot drift apart. The spec parameter exists because the first argument's declared type
// varies: row 132 uses kInt and the other three kIntConst, and both arrive in a[0].i. The row
// returns None, so what the function produces can reach the script just through the record. The
// expansion has no trailing comma; each use in the table adds it.
#define BANK_ROW(index, lua, fn, spec)                                                          \
  {                                                                                             \
    index, lua, #fn, 2, {spec, kBankProgram}, Result::None, [](const Value* a, Value&) {        \
      fn(a[0].i, static_cast<api::midi::BankProgramNumber*>(a[1].p));                           \
    }                                                                                           \
  }

// Indexes run from 101 to 155, with 102, 104, 119, 127 and 129 left to functionRows(). The mute
// setters take integers while their getters compare with 0, so 0 reads back as false and any other
// number as true. setTranspose uses kSemitones, whose bounds admit 12 or -127 but not 128.
// getLastGlobalChNoteNo is narrowed to 8 bits for its box: 60 stays 60, and a number outside 0 to
// 255 would wrap modulo 256. The two track record rows hand their pointer on as bytes without
// reading it, so a null pointer passes through these thunks unharmed.
const Row kRows[] = {
    SHELL_ROW0(101, "midiInit", api::midi::init),
    SHELL_ROW1(103, "setSplitPoint", api::midi::setSplitPoint, kInt, i),
    SHELL_ROW1(105, "setTranspose", api::midi::setTranspose, kSemitones, i),
    SHELL_GET0(106, "getTranspose", api::midi::getTranspose, Number, i),
    SHELL_ROW1(107, "splitSw", api::midi::splitSw, kInt, i),
    SHELL_GET0(108, "getSplitSw", api::midi::getSplitSw, Bool, b),
    SHELL_ROW1(109, "setEnsembleSw", api::midi::setEnsembleSw, kInt, i),
    SHELL_GET0(110, "getEnsembleSw", api::midi::getEnsembleSw, Bool, b),
    SHELL_ROW2(111, "setTrackMute", api::midi::setTrackMute, kInt, i, kInt, i),
    {112, "getTrackMute", "api::midi::getTrackMute", 1, {kInt}, Result::Bool,
     [](const Value* a, Value& r) { r.b = api::midi::getTrackMute(a[0].i) != 0; }},
    SHELL_ROW2(113, "setSmfTrackMute", api::midi::setSmfTrackMute, kInt, i, kInt, i),
    {114, "getSmfTrackMute", "api::midi::getSmfTrackMute", 1, {kInt}, Result::Bool,
     [](const Value* a, Value& r) { r.b = api::midi::getSmfTrackMute(a[0].i) != 0; }},
    SHELL_ROW2(115, "setTrackOctave", api::midi::setTrackOctave, kInt, i, kInt, i),
    {116, "getTrackOctave", "api::midi::getTrackOctave", 1, {kInt}, Result::Number,
     [](const Value* a, Value& r) { r.i = api::midi::getTrackOctave(a[0].i); }},
    // No script function makes these records: only nil arrives, which the hub ignores.
    {117, "setRtTrackParam", "api::midi::setRtTrackParam", 1, {{Arg::Pointer, "SPXS *const", Type_SPXS}}, Result::None,
     [](const Value* a, Value&) { api::midi::setRtTrackParam(static_cast<const uint8_t*>(a[0].p)); }},
    {118, "setStyleTrackParam", "api::midi::setStyleTrackParam", 1,
     {{Arg::Pointer, "SStyleTrackInfo *const", Type_SStyleTrackInfo}}, Result::None,
     [](const Value* a, Value&) { api::midi::setStyleTrackParam(static_cast<const uint8_t*>(a[0].p)); }},
    SHELL_ROW0(120, "rtPartAllSoundOff", api::midi::rtPartAllSoundOff),
    SHELL_ROW0(121, "sendAllNoteOff", api::midi::sendAllNoteOff),
    SHELL_ROW0(122, "sendAllSoundOff", api::midi::sendAllSoundOff),
    SHELL_ROW0(123, "sendResetAllControllers", api::midi::sendResetAllControllers),
    SHELL_ROW0(124, "setRtTrackNumToSmfMode", api::midi::setRtTrackNumToSmfMode),
    SHELL_ROW0(125, "setRtTrackNumToDefault", api::midi::setRtTrackNumToDefault),
    SHELL_ROW0(126, "setLocalControl", api::midi::setLocalControl),
    SHELL_GET0(128, "getQuarterTonePedalState", api::midi::getQuarterTonePedalState, Bool, b),
    BANK_ROW(130, "getMidiBankAndPcFromMusicStylePerfIndex", api::midi::getMidiBankAndPcFromMusicStylePerfIndex, kIntConst),
    BANK_ROW(131, "getMidiBankAndPcFromRTPerfIndex", api::midi::getMidiBankAndPcFromRTPerfIndex, kIntConst),
    BANK_ROW(132, "getMidiBankAndPcFromSoundNum", api::midi::getMidiBankAndPcFromSoundNum, kInt),
    BANK_ROW(133, "getMidiBankAndPcFromSoundPart", api::midi::getMidiBankAndPcFromSoundPart, kIntConst),
    SHELL_ROW0(134, "setVelocityCurve", api::midi::setVelocityCurve),
    {135, "getLastGlobalChNoteNo", "api::midi::getLastGlobalChNoteNo", 0, {}, Result::UInt8Box,
     [](const Value*, Value& r) { r.u8 = uint8_t(api::midi::getLastGlobalChNoteNo()); }},
    SHELL_ROW2(136, "setTrackSoundNum", api::midi::setTrackSoundNum, kIntConst, i, kIntConst, i),
    {137, "getTrackSoundNum", "api::midi::getTrackSoundNum", 1, {kIntConst}, Result::Number,
     [](const Value* a, Value& r) { r.i = api::midi::getTrackSoundNum(a[0].i); }},
    SHELL_ROW1(138, "sendStyleChangeToMidiOut", api::midi::sendStyleChangeToMidiOut, kIntConst, i),
    SHELL_ROW1(139, "sendMusicStyleChangeToMidiOut", api::midi::sendMusicStyleChangeToMidiOut, kIntConst, i),
    SHELL_ROW1(140, "sendKeyboardSetChangeToMidiOut", api::midi::sendKeyboardSetChangeToMidiOut, kIntConst, i),
    SHELL_ROW2(141, "sendSoundChangeToMidiOut", api::midi::sendSoundChangeToMidiOut, kIntConst, i, kIntConst, i),
    SHELL_ROW0(142, "sequencerTrackAllNoteOff", api::midi::sequencerTrackAllNoteOff),
    SHELL_ROW0(143, "sequencerTrackAllSoundOff", api::midi::sequencerTrackAllSoundOff),
    SHELL_ROW0(144, "sequencerTrackControllerReset", api::midi::sequencerTrackControllerReset),
    SHELL_ROW2(145, "setTrackVolume", api::midi::setTrackVolume, kIntConst, i, kInt, i),
    SHELL_ROW2(146, "setReverbSend", api::midi::setReverbSend, kIntConst, i, kIntConst, i),
    SHELL_ROW2(147, "setChorusSend", api::midi::setChorusSend, kIntConst, i, kIntConst, i),
    {148, "getReverbSend", "api::midi::getReverbSend", 1, {kIntConst}, Result::Number,
     [](const Value* a, Value& r) { r.i = api::midi::getReverbSend(a[0].i); }},
    {149, "getChorusSend", "api::midi::getChorusSend", 1, {kIntConst}, Result::Number,
     [](const Value* a, Value& r) { r.i = api::midi::getChorusSend(a[0].i); }},
    SHELL_ROW0(150, "sendKeyboardSetPXSToToMidiOut", api::midi::sendKeyboardSetPXSToToMidiOut),
    SHELL_ROW0(151, "sendResetAllControllersForKeyboardSetTrack", api::midi::sendResetAllControllersForKeyboardSetTrack),
    SHELL_ROW0(152, "sendResetAllControllersForStylePart", api::midi::sendResetAllControllersForStylePart),
    SHELL_ROW0(153, "rtNoteListForVarixAllNoteOff", api::midi::rtNoteListForVarixAllNoteOff),
    SHELL_ROW0(154, "rtPartDamperReset", api::midi::rtPartDamperReset),
    SHELL_ROW0(155, "rtPartExpressionReset", api::midi::rtPartExpressionReset),
};
}  // namespace

// The five indexes missing from this table are filled by functionRows(), so the hub's script
// functions are complete when both tables are registered. The array is static and passed whole,
// which means that adding a row changes nothing here, and a table may refer to the rows for the
// whole run of the program.
RowTable midiRows() { return rowTable(kRows); }

}  // namespace apiCommands
