// The rows of the sound: the synth and its effects, the audio-file player, the master volume
// and level meter, the energizer and the test signal (setEffectGroup is a first row).
#include <string>

#include "apiCommands/RowMacros.h"
#include "apiCommands/ScriptPaths.h"
#include "app/presets/PresetRecords.h"
#include "app/synth/Scales.h"
#include "app/synth/SynthApi.h"
#include "audio/AudioApi.h"
#include "audio/Energizer.h"
#include "audio/player/AudioPlayer.h"
#include "ui/diag/TestSignalGenerator.h"

namespace apiCommands {
namespace {
// Gives a text a home that outlives the call, so that a row can hand Lua a plain pointer to it.
// The parameter is taken by value and would be gone once the row's expression ends; the static
// string is not. There is a single slot: two texts kept one after the other share it, and only the
// later one can still be read.
const char* keptText(std::string text) {
  static std::string s_text;  // script thread only; Lua copies it before the next call
  // The move takes over the parameter's buffer or overwrites the old one, so a pointer returned by
  // an earlier call must not be used from here on.
  s_text = std::move(text);
  return s_text.c_str();
}

// The script's audio file, read only where the path rule allows.
int openAudioFile(const char* path) {
  // A null path names no file, so there is nothing for the path rule to judge. It goes to the
  // player as it is, and the player's own result for null becomes the script's result.
  if (!path) return api::audioPlayer::openFile(nullptr);
  std::string host;
  // A refused path ends here with the player's own error code, so the script tests one kind of
  // number whether the rule or the player turned the file down. The player is not called, and what
  // it has open is left alone. The area text opens the printed refusal, as in "[Audio] open: PATH
  // refused: ...".
  if (!resolveScriptReadPath(path, "[Audio] open:", host)) return api::audioPlayer::FileOpenError;
  // The player gets the resolved name and not the script's text, so the file it opens is the one
  // the rule has judged. The pointer belongs to the local string and ends with this function.
  return api::audioPlayer::openFile(host.c_str());
}

// The instrument's tempo range: the tone generator's tempo-synchronised LFOs count in it.
const ArgSpec kTempo = intIn("int const", 30, 240);

// Each row holds its index, the Lua name, the qualified name, the argument count, the argument
// specs, the result kind and the call. Count and specs must agree, and the field a call reads or
// writes must fit its spec or kind: i for integers, f for floats, b for booleans, s for text, p
// for pointers. Row 75 shows the macro form: it becomes two kIntConst arguments, no result, and
// the call fxChange(a[0].i, a[1].i). Rows are written out where no macro fits, such as three
// arguments, a pointer, a fixed argument, or arguments together with a result.
const Row kRows[] = {
    // Synth and effects.
    SHELL_GET0(71, "getNumActiveVoice", api::synth::getNumActiveVoice, Number, i),
    {72, "setSoundToTrack", "api::synth::setSoundToTrack", 3, {kInt, kInt, kInt}, Result::None,
     [](const Value* a, Value&) { api::synth::setSoundToTrack(a[0].i, a[1].i, a[2].i); }},
    // Numbers past the sounds have no name: nil, not the empty text of a nameless sound.
    {73, "getSoundName", "api::synth::getSoundName", 1, {kInt}, Result::Text,
     [](const Value* a, Value& r) {
       // The range is tested before the name is asked for, and the highest number counts as a
       // sound. With a maximum of 500, numbers 0 to 500 give a text, which may be empty, while -1
       // and 501 give a null pointer and so nil. The name passes through keptText because r.s is
       // only a pointer and is read after this lambda has returned.
       r.s = a[0].i >= 0 && a[0].i <= api::synth::getSoundMaxNum() ? keptText(api::synth::getSoundName(a[0].i)) : nullptr;
     }},
    SHELL_ROW1(74, "procTgTest", api::synth::procTgTest, kIntConst, i),
    SHELL_ROW2(75, "fxChange", api::synth::fxChange, kIntConst, i, kIntConst, i),
    SHELL_ROW2(76, "fxDryWet", api::synth::fxDryWet, kIntConst, i, kIntConst, i),
    SHELL_ROW2(77, "fxchain", api::synth::fxchain, kIntConst, i, kIntConst, i),
    SHELL_ROW1(78, "sendMaster", api::synth::sendMaster, kIntConst, i),
    SHELL_ROW1(80, "setEffectDefault", api::synth::setEffectDefault, kIntConst, i),
    SHELL_ROW1(81, "setTempo", api::synth::setTempo, kTempo, i),
    // Records no script function makes: only nil arrives, which sets nothing.
    {82, "setTrackInfo", "api::synth::setTrackInfo", 3,
     {{Arg::Pointer, "STrackParams *const", Type_STrackParams}, kIntConst, kBoolConst}, Result::None,
     [](const Value* a, Value&) {
       // The function takes a reference, and a null pointer must not be dereferenced to make one,
       // so the test has to come first. With nil the other two arguments are not used at all.
       if (a[0].p) api::synth::setTrackInfo(*static_cast<const STrackParams*>(a[0].p), a[1].i, a[2].b);
     }},
    {83, "setScaleInfo", "api::synth::setScaleInfo", 1, {{Arg::Pointer, "SScale *const", Type_SScale}}, Result::None,
     [](const Value* a, Value&) {
       // As in setTrackInfo, the pointer is tested before it becomes a reference; a nil scale
       // leaves the call out and the row still returns normally.
       if (a[0].p) api::synth::setScaleInfo(*static_cast<const SScale*>(a[0].p));
     }},
    SHELL_ROW0(84, "setScaleInfoBySettingParameterChange", api::synth::setScaleInfoBySettingParameterChange),
    SHELL_ROW0(85, "setScaleInfoToStyleLower", api::synth::setScaleInfoToStyleLower),
    {86, "resetScaleInfoToSmfTrack", "api::synth::resetScaleInfoToSmfTrack", 0, {}, Result::None,
     [](const Value*, Value&) { api::synth::resetScaleInfoToSmfTrack(0); }},
    {87, "getCategoryJumpSound", "api::synth::getCategoryJumpSound", 2, {kInt, kBool}, Result::Number,
     [](const Value* a, Value& r) { r.i = api::synth::getCategoryJumpSound(a[0].i, a[1].b); }},
    {88, "getTrackVolume", "api::synth::getTrackVolume", 1, {kIntConst}, Result::Number,
     [](const Value* a, Value& r) { r.i = api::synth::getTrackVolume(a[0].i); }},
    SHELL_ROW2(89, "setSequencerTrackVolume", api::synth::setSequencerTrackVolume, kIntConst, i, kInt, i),
    {90, "getSequencerTrackVolume", "api::synth::getSequencerTrackVolume", 1, {kIntConst}, Result::Number,
     [](const Value* a, Value& r) { r.i = api::synth::getSequencerTrackVolume(a[0].i); }},
    SHELL_ROW2(91, "setTrackPitchBendRange", api::synth::setTrackPitchBendRange, kIntConst, i, kInt, i),
    SHELL_ROW0(92, "setRTPartPitchBendRange", api::synth::setRTPartPitchBendRange),
    SHELL_GET0(93, "getSoundMaxNum", api::synth::getSoundMaxNum, Number, i),
    {94, "setEffectVariation", "api::synth::setEffectVariation", 2, {kInt, kInt}, Result::Text,
     [](const Value* a, Value& r) { r.s = api::synth::setEffectVariation(a[0].i, a[1].i); }},
    {95, "getEffectVariation", "api::synth::getEffectVariation", 1, {kInt}, Result::Number,
     [](const Value* a, Value& r) { r.i = api::synth::getEffectVariation(a[0].i); }},
    SHELL_GET0(96, "getEffectVariationListMax", api::synth::getEffectVariationListMax, Number, i),
    {97, "setTGMasterTune", "api::synth::setTGMasterTune", 0, {}, Result::None,
     [](const Value*, Value&) { api::synth::setTGMasterTune(0); }},
    {98, "upDateTGuserScale", "api::synth::upDateTGuserScale", 1, {{Arg::Pointer, "int8_t *", Type_Int8Pointer}},
     Result::None, [](const Value* a, Value&) { api::synth::upDateTGuserScale(static_cast<const int8_t*>(a[0].p)); }},
    SHELL_ROW1(99, "copyCCvalueMidiToVoiceBuffer", api::synth::copyCCvalueMidiToVoiceBuffer, kIntConst, i),
    {100, "setTrackSoundNumFromProgramChange", "api::synth::setTrackSoundNumFromProgramChange", 4,
     {kIntConst, kIntConst, kIntConst, kIntConst}, Result::None,
     [](const Value* a, Value&) { api::synth::setTrackSoundNumFromProgramChange(a[0].i, a[1].i, a[2].i, a[3].i); }},

    // The audio-file player.
    SHELL_ROW1(156, "setAudioPlayerVolume", api::audioPlayer::setAudioPlayerVolume, kIntConst, i),
    SHELL_GET0(157, "audioGetState", api::audioPlayer::getState, Number, i),
    {158, "audioOpenFile", "api::audioPlayer::openFile", 1, {kTextConst}, Result::Number,
     [](const Value* a, Value& r) { r.i = openAudioFile(a[0].s); }},
    SHELL_GET0(159, "togglePlayPause", api::audioPlayer::togglePlayPause, Number, i),
    SHELL_GET0(160, "audioStop", api::audioPlayer::stop, Number, i),
    SHELL_ROW0(161, "audioFastForward", api::audioPlayer::fastForward),
    SHELL_ROW0(162, "audioRewind", api::audioPlayer::rewind),
    SHELL_GET0(163, "audioCurrentPositionSec", api::audioPlayer::getCurrentPositionSec, Float, f),
    SHELL_ROW0(164, "audioAbLooperStart", api::audioPlayer::setAbLoopStartPoint),
    SHELL_ROW0(165, "audioAbLooperEnd", api::audioPlayer::setAbLoopEndPoint),
    SHELL_ROW0(166, "audioAbLooperDisable", api::audioPlayer::disableAbLoop),
    SHELL_ROW1(167, "audioTimeLooperSetLength", api::audioPlayer::setTimeLoopLength, kFloatConst, f),
    SHELL_GET0(168, "audioTimeLooperGetLength", api::audioPlayer::getTimeLoopLength, Float, f),
    SHELL_GET0(169, "getMaxTimeLoopLength", api::audioPlayer::getMaxTimeLoopLength, Float, f),
    SHELL_ROW1(170, "advanceTimeLoopLength", api::audioPlayer::advanceTimeLoopLength, kFloatConst, f),
    SHELL_GET0(171, "getTimeLoopEnabled", api::audioPlayer::getTimeLoopEnabled, Bool, b),
    SHELL_ROW0(172, "audioTimeLooperEnable", api::audioPlayer::enableTimeLoop),
    SHELL_ROW0(173, "audioTimeLooperDisable", api::audioPlayer::disableTimeLoop),
    // The player's blocks belong to the audio thread; no script function makes a buffer, so
    // only nil arrives, and nil fills nothing and takes no block from the player.
    {174, "fillAudioBuffer", "api::audioPlayer::fillAudioBuffer", 2,
     {{Arg::Pointer, "int32_t **", Type_Int32PointerPointer}, kSizeConst}, Result::None,
     [](const Value*, Value&) {}},
    SHELL_ROW0(175, "deleteActiveInstance", api::audioPlayer::deleteActiveInstance),
    SHELL_ROW0(176, "enableSeek", api::audioPlayer::enableSeek),

    // The test signal.
    SHELL_ROW0(189, "soundStart", api::test::soundStart),
    SHELL_ROW0(190, "soundStop", api::test::soundStop),
    SHELL_ROW0(191, "soundContinue", api::test::soundContinue),
    SHELL_ROW1(192, "soundNoteOn", api::test::soundNoteOn, kIntConst, i),
    SHELL_ROW0(193, "soundNoteOff", api::test::soundNoteOff),
    SHELL_ROW1(194, "soundSetParamMode", api::test::soundSetParamMode, kIntConst, i),
    SHELL_ROW1(195, "soundSetParamLowFreq", api::test::soundSetParamLowFreq, kIntConst, i),
    SHELL_ROW1(196, "soundSetParamHighFreq", api::test::soundSetParamHighFreq, kIntConst, i),
    SHELL_ROW1(197, "soundSetParamSweepSpeed", api::test::soundSetParamSweepSpeed, kIntConst, i),
    SHELL_ROW1(198, "soundSetParamSweepDirection", api::test::soundSetParamSweepDirection, kIntConst, i),
    SHELL_ROW1(199, "soundSetParamVolume", api::test::soundSetParamVolume, kIntConst, i),
    SHELL_ROW1(200, "soundSetParamLR", api::test::soundSetParamLR, kIntConst, i),
    SHELL_ROW1(201, "soundSetParamManualFreq", api::test::soundSetParamManualFreq, kIntConst, i),
    SHELL_ROW1(202, "soundPitchBend", api::test::soundPitchBend, kIntConst, i),
    SHELL_ROW0(203, "soundStart1kHz", api::test::soundStart1kHz),

    // Master volume and level meter.
    SHELL_ROW1(303, "setMasterVolume", api::audio::setMasterVolume, kFloatConst, f),
    SHELL_GET0(304, "getMasterVolume", api::audio::getMasterVolume, Float, f),
    SHELL_GET0(305, "isInputLevelOk", api::audio::isInputLevelOk, Bool, b),
    SHELL_ROW0(306, "resetLevelMeter", api::audio::resetLevelMeter),
    {307, "getMaxAmplitude", "api::audio::getMaxAmplitude", 1, {kIntConst}, Result::Number,
     [](const Value* a, Value& r) { r.i = api::audio::getMaxAmplitude(a[0].i); }},
    SHELL_ROW1(308, "setAudioInThru", api::audio::setAudioInThru, kBool, b),
    SHELL_GET0(309, "isAudioInThruEnabled", api::audio::isAudioInThruEnabled, Bool, b),

    // Energizer.
    SHELL_ROW1(357, "setSw", api::energizer::setSw, kIntConst, i),
    SHELL_ROW1(358, "setGain", api::energizer::setGain, kIntConst, i),
    SHELL_ROW1(359, "setMix", api::energizer::setMix, kIntConst, i),
};
}  // namespace

// The one way into this table from outside. The rows have static storage, so they remain valid for
// as long as the program uses the returned table. No count is passed, so a row added above needs
// no change here.
RowTable soundRows() { return rowTable(kRows); }

}  // namespace apiCommands
