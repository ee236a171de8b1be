// The song sequencer's rows (rec, eventFromMidiIn and getSongInfo are first rows).
#include <string>

#include "apiCommands/RowMacros.h"
#include "app/sequencer/SequencerApi.h"

namespace apiCommands {
namespace {
// A track set is a 16-bit value in a typed box, unlike the plain integers described by kIntConst,
// and the thunks read it from u16. The rows for recstop and for starting and stopping erase and
// overdub share this spec; rec in functionRows() writes out the same one. Changing the width means
// changing the type name, the tag and the member together.
const ArgSpec kTracks{Arg::Value, "uint16_t", Type_UInt16};

// The song's name or path as a box of system text: the box keeps a copy, and the copy here
// lives until the next such call on the script thread.
const unsigned char* songText(std::string text) {
  // The song name and song path rows share this buffer, so fetching the path replaces the name. It
  // is separate from the buffer behind keptText in the device rows, so reading the kernel version
  // or an EQ name leaves it alone.
  static std::string s_text;
  // The assignment ends the life of the pointer from the previous call, so the box must have taken
  // its copy by then. An empty title is stored like any other and gives an empty string, not null.
  s_text = std::move(text);
  // The cast changes how the bytes are viewed, not the bytes: a byte of hex C3 reads as 195
  // instead of possibly as a negative char. The language allows reading char data through unsigned
  // char, so no copy is needed here.
  return reinterpret_cast<const unsigned char*>(s_text.c_str());
}

// Indexes run from 17 to 70, with 26, 35 and 64 supplied by functionRows(). loadSmf takes constant
// text from s, but saveSmf is declared with a non-const char pointer and so uses the Text kind and
// the text member. eraseStop and overdubStop still declare one argument, so a script has to pass a
// track set even though their thunks leave it unread. setCurrentSeqSongNumber returns a number
// that is compared with 0 to give the script a bool: 0 becomes false, 1 becomes true.
const Row kRows[] = {
    {17, "loadSmf", "api::sequencer::loadSmf", 1, {kTextConst}, Result::Number,
     [](const Value* a, Value& r) { r.i = api::sequencer::loadSmf(a[0].s); }},
    {18, "saveSmf", "api::sequencer::saveSmf", 1, {{Arg::Text, "char *const"}}, Result::None,
     [](const Value* a, Value&) { api::sequencer::saveSmf(a[0].text); }},
    SHELL_ROW0(19, "prepareLoadSmf", api::sequencer::prepareLoadSmf),
    SHELL_ROW0(20, "start", api::sequencer::start),
    SHELL_ROW0(21, "locate", api::sequencer::locate),
    SHELL_ROW0(22, "pause", api::sequencer::pause),
    SHELL_ROW0(23, "stop", api::sequencer::stop),
    SHELL_ROW0(24, "recAll", api::sequencer::recAll),
    SHELL_ROW0(25, "recstopAll", api::sequencer::recstopAll),
    SHELL_ROW1(27, "recstop", api::sequencer::recstop, kTracks, u16),
    SHELL_ROW1(28, "setSeqtempo", api::sequencer::setSeqtempo, kIntConst, i),
    SHELL_ROW0(29, "requestRecTempo", api::sequencer::requestRecTempo),
    SHELL_ROW2(30, "setSeqTimeSignature", api::sequencer::setSeqTimeSignature, kIntConst, i, kIntConst, i),
    SHELL_ROW1(31, "eraseStart", api::sequencer::eraseStart, kTracks, u16),
    // The stops take the track set for symmetry with their starts; they end whatever runs.
    {32, "eraseStop", "api::sequencer::eraseStop", 1, {kTracks}, Result::None,
     [](const Value*, Value&) { api::sequencer::eraseStop(); }},
    SHELL_ROW1(33, "overdubStart", api::sequencer::overdubStart, kTracks, u16),
    {34, "overdubStop", "api::sequencer::overdubStop", 1, {kTracks}, Result::None,
     [](const Value*, Value&) { api::sequencer::overdubStop(); }},
    SHELL_ROW0(36, "clearSong", api::sequencer::clearSong),
    SHELL_ROW0(37, "fastForward", api::sequencer::fastForward),
    SHELL_ROW0(38, "rewind", api::sequencer::rewind),
    SHELL_ROW0(39, "startLoop", api::sequencer::startLoop),
    SHELL_ROW0(40, "stopLoop", api::sequencer::stopLoop),
    SHELL_ROW1(41, "setLoopLength", api::sequencer::setLoopLength, kInt, i),
    SHELL_GET0(42, "getLoopLength", api::sequencer::getLoopLength, Number, i),
    SHELL_GET0(43, "getMaxLoopLength", api::sequencer::getMaxLoopLength, Number, i),
    SHELL_ROW1(44, "advanceLoopLength", api::sequencer::advanceLoopLength, kInt, i),
    SHELL_GET0(45, "getLoopEnabled", api::sequencer::getLoopEnabled, Bool, b),
    SHELL_ROW0(46, "markA", api::sequencer::markA),
    SHELL_ROW0(47, "markB", api::sequencer::markB),
    SHELL_ROW0(48, "startAbLoop", api::sequencer::startAbLoop),
    SHELL_ROW0(49, "stopAbLoop", api::sequencer::stopAbLoop),
    SHELL_ROW0(50, "goToTop", api::sequencer::goToTop),
    SHELL_ROW0(51, "initializeSeqFolder", api::sequencer::initializeSeqFolder),
    SHELL_GET0(52, "getSeqFileList", api::sequencer::getSeqFileList, Bool, b),
    SHELL_GET0(53, "getSeqFileListSize", api::sequencer::getSeqFileListSize, Number, i),
    {54, "setCurrentSeqSongNumber", "api::sequencer::setCurrentSeqSongNumber", 1, {kInt}, Result::Bool,
     [](const Value* a, Value& r) { r.b = api::sequencer::setCurrentSeqSongNumber(a[0].i) != 0; }},
    SHELL_GET0(55, "getCurrentSeqSongNumber", api::sequencer::getCurrentSeqSongNumber, Number, i),
    {56, "getCurrentSeqSongName", "api::sequencer::getCurrentSeqSongName", 0, {}, Result::SystemText,
     [](const Value*, Value& r) { r.uText = songText(api::sequencer::getCurrentSeqSongName()); }},
    {57, "getCurrentSeqSongPath", "api::sequencer::getCurrentSeqSongPath", 0, {}, Result::SystemText,
     [](const Value*, Value& r) { r.uText = songText(api::sequencer::getCurrentSeqSongPath()); }},
    SHELL_GET0(58, "isUserSongMax", api::sequencer::isUserSongMax, Bool, b),
    {59, "saveRawSequence", "api::sequencer::saveRawSequence", 1, {kBool}, Result::Number,
     [](const Value* a, Value& r) { r.i = api::sequencer::saveRawSequence(a[0].b); }},
    SHELL_GET0(60, "isRecording", api::sequencer::isRecording, Bool, b),
    SHELL_GET0(61, "isPlaying", api::sequencer::isPlaying, Bool, b),
    SHELL_ROW1(62, "deleteSong", api::sequencer::deleteSong, kIntConst, i),
    SHELL_ROW0(63, "rebuildSongList", api::sequencer::rebuildSongList),
    SHELL_ROW0(65, "saveStyleSounds", api::sequencer::saveStyleSounds),
    SHELL_ROW0(66, "flushMidiBuffer", api::sequencer::flushMidiBuffer),
    SHELL_ROW2(67, "tellArrangerBeatPosition", api::sequencer::tellArrangerBeatPosition, kIntConst, i, kIntConst, i),
    SHELL_GET0(68, "getBeatNote", api::sequencer::getBeatNote, Number, i),
    SHELL_GET0(69, "getNumBeats", api::sequencer::getNumBeats, Number, i),
    SHELL_ROW0(70, "useManualTempo", api::sequencer::useManualTempo),
};
}  // namespace

// The three rows named in the opening comment are not in this table, so a script can start a
// recording with rec just when functionRows() is registered too; recAll, recstop and recstopAll
// come from here.
RowTable sequencerRows() { return rowTable(kRows); }

}  // namespace apiCommands
