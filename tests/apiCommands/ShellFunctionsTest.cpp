// The module's functions against the table of functions.txt (index, Lua name, qualified name,
// declared argument types or "overload", result kind), and their calls reaching the
// application through the real functions.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "apiCommands/LuaWrappers.h"
#include "apiCommands/ScriptCalls.h"
#include "apiCommands/ScriptHost.h"
#include "app/arranger/ChordVariationCommands.h"
#include "app/hub/MidiApi.h"
#include "app/sequencer/SequencerApi.h"
#include "app/sequencer/SongSequencer.h"
#include "app/synth/Scales.h"
#include "app/tempo/GlobalTempo.h"
#include "audio/AudioApi.h"
#include "audio/player/AudioPlayer.h"
#include "audio/MetronomeApi.h"
#include "audio/StereoBlock.h"
#include "services/Pedal.h"
#include "services/Power.h"
#include "services/SettingsStore.h"
#include "tests/support/TempFolder.h"
#include "ui/PanelMode.h"
#include "ui/diag/TestSignalGenerator.h"
#include "support/app/SeamStandIns.h"
#include "support/app/EditCalls.h"
#include "app/ProgramSeams.h"

namespace {
// Checks the pkbdShell module against a tab-separated listing, then drives its functions from Lua
// chunks. The fixture gives each test a new Lua state, and its run() turns a chunk into one reply
// string: OK with the type and value of the results, or ERR with the message. The tests compare
// that reply and then look at the other side directly: application state, recorded arranger bytes,
// captured output or rendered audio. The listing's fields other than the index stay text, so they
// can be compared with text built from the module's own rows. Application state outlives a
// fixture, so the tests that depend on a starting value reset it first.
struct Listed {
  int index;
  std::string name, qualified, args, kind;
};

// Reads one record per line, split at tabs. A line with too few tabs leaves its last fields empty,
// which then fail the comparisons. A line without a leading number makes std::stoi throw, so blank
// lines are not allowed. A file that can't be opened gives an empty list, which the caller has to
// reject.
std::vector<Listed> listedFunctions() {
  std::vector<Listed> v;
  std::ifstream in(M52600_SOURCE_DIR "/tests/apiCommands/functions.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    Listed f;
    std::string index;
    std::getline(fields, index, '\t');
    std::getline(fields, f.name, '\t');
    std::getline(fields, f.qualified, '\t');
    std::getline(fields, f.args, '\t');
    std::getline(fields, f.kind, '\t');
    f.index = std::stoi(index);
    v.push_back(f);
  }
  return v;
}

// Turns a result kind into the word the listing uses. Number and Float share "number", so the
// listing can't tell these two apart. The box kinds carry the exact type text, spaces and star
// included, because the comparison is on the whole string.
std::string kindOf(apiCommands::Result r) {
  using apiCommands::Result;
  switch (r) {
    case Result::None: return "none";
    case Result::Bool: return "bool";
    case Result::Number:
    case Result::Float: return "number";
    case Result::Text: return "text";
    case Result::UInt8Box: return "box uint8_t *";
    case Result::UInt64Box: return "box uint64_t *";
    case Result::SystemText: return "box unsigned char *";
    case Result::SongItem: return "box api::sequencer::SeqFileListItem *";
    case Result::StdString: return "box std::string *";
  }
  // Reached only by a value outside the cases above; "?" then fails the comparison in the test
  // instead of passing as some real kind.
  return "?";
}

// Builds the listing's argument column from a row: "-" for no arguments, otherwise the declared
// types joined by a comma and a space, so two arguments declared int give "int, int".
std::string declaredOf(const apiCommands::Row& row) {
  if (row.argc == 0) return "-";
  std::string s;
  for (int a = 0; a < row.argc; ++a) s += (a ? ", " : "") + std::string(row.args[a].declared);
  return s;
}

// Filled by the recorder the fixture installs. It lives outside the fixture because the recorder
// lambda captures nothing, and it keeps its content between tests, so it is cleared before each
// use.
std::vector<unsigned char> g_bytes;

struct ShellFunctionsTest : ::testing::Test {
  ShellFunctionsTest() {
    test::editCalls(&apiCommands::scriptCalls, &apiCommands::installScriptCalls,
                    [](apiCommands::ScriptCalls& c) { c.api = app::programScriptCalls().api; });
    test::installArrangerByteRecorder([](unsigned char b) { g_bytes.push_back(b); });
    L = apiCommands::createLuaState();
  }
  // Removes the recorder as well as the Lua state, so that bytes sent after this test no longer
  // land in g_bytes.
  ~ShellFunctionsTest() override {
    lua_close(L);
    test::installArrangerByteRecorder(nullptr);
  }
  // Runs a chunk and describes what it returned. Results are written as a tab, the type name, a
  // space and the value, so a number 100 reads "OK\tnumber 100.0" and an empty string ends in
  // "string ". The chunk name "=repl" is what makes error messages start with "repl:" and the line
  // within the chunk. The stack is put back to its starting height on both paths, so calls can
  // follow one another on the same state.
  std::string run(const std::string& chunk) {
    const int base = lua_gettop(L);
    // LUA_MULTRET keeps all the results on the stack; the first sits at base + 1. The || stops at
    // a failed load, so a chunk that does not compile is never called, and in both failures the
    // message is on top.
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=repl") != LUA_OK || lua_pcall(L, 0, LUA_MULTRET, 0) != LUA_OK) {
      std::string message = std::string("ERR\t") + lua_tostring(L, -1);
      lua_settop(L, base);
      return message;
    }
    std::string reply = "OK";
    for (int i = base + 1; i <= lua_gettop(L); ++i) {
      reply += std::string("\t") + luaL_typename(L, i) + " " + luaL_tolstring(L, i, nullptr);
      // luaL_tolstring pushes its text as an extra value. Without this pop the top would rise by
      // one on each pass and the loop condition, which reads the top again, would stay true.
      lua_pop(L, 1);
    }
    lua_settop(L, base);
    return reply;
  }
  lua_State* L = nullptr;
};
}  // namespace

// Every row is listed and every listed function is a row of its index, name, argument types
// and result; each rejects one argument too many and a wrong kind in each place, before any
// call.
TEST_F(ShellFunctionsTest, TheRowsAreTheListedFunctionsWithTheirChecks) {
  const std::vector<Listed> listed = listedFunctions();
  // Stops here when the listing could not be read, since the loop over it would then check
  // nothing.
  ASSERT_FALSE(listed.empty());
  std::map<std::string, const apiCommands::Row*> rows;
  std::map<std::string, const apiCommands::Overload*> entries;
  size_t tableCount = 0;
  const apiCommands::RowTable* tables = apiCommands::rowTables(tableCount);
  // Rows are spread over several tables, so the maps bring them together by Lua name. A failed
  // emplace means that two tables, or two rows of one table, claim the same name.
  for (size_t t = 0; t < tableCount; ++t)
    for (size_t r = 0; r < tables[t].count; ++r)
      EXPECT_TRUE(rows.emplace(tables[t].rows[r].luaName, &tables[t].rows[r]).second) << tables[t].rows[r].luaName;
  size_t overloadCount = 0;
  const apiCommands::Overload* overloads = apiCommands::overloads(overloadCount);
  for (size_t i = 0; i < overloadCount; ++i) entries.emplace(overloads[i].luaName, &overloads[i]);
  // The loop below looks up every listed name, so equal totals are what shows that no row or
  // overload exists beyond the listing.
  EXPECT_EQ(listed.size(), rows.size() + entries.size());

  // Holds one entry per index; its size and its two ends prove at the bottom that the numbering is
  // complete.
  std::map<int, std::string> byIndex;
  for (const Listed& f : listed) {
    SCOPED_TRACE(f.name);
    EXPECT_TRUE(byIndex.emplace(f.index, f.name).second) << "index " << f.index << " twice";
    EXPECT_EQ("OK\tstring function", run("return swig_type(pkbdShell." + f.name + ")"));
    // An overloaded function has several forms under one name, so the single argument count and
    // type list tested further down do not apply. Its index and the qualified name of its forms
    // are compared instead.
    if (f.args == "overload") {
      // Fatal on purpose: operator[] on a missing name would insert a null pointer, and the next
      // line would follow it.
      ASSERT_TRUE(entries.count(f.name));
      EXPECT_EQ(f.index, entries[f.name]->index);
      for (const apiCommands::Row* form : entries[f.name]->forms) EXPECT_EQ(f.qualified, form->qualified);
      continue;
    }
    // The same guard as for the overloads, because the row is dereferenced right after it.
    ASSERT_TRUE(rows.count(f.name));
    const apiCommands::Row& row = *rows[f.name];
    EXPECT_EQ(f.index, row.index);
    EXPECT_EQ(f.qualified, row.qualified);
    EXPECT_EQ(f.args, declaredOf(row));
    EXPECT_EQ(f.kind, kindOf(row.result));
    // Starts with one nil and adds one per declared argument, which always makes one too many. For
    // two arguments the call has three nils and the message must read "expected 2..2 args, got 3".
    // The nils need not fit the declared types, as the count is reported first.
    std::string tooMany = "nil";
    for (int a = 0; a < row.argc; ++a) tooMany += ", nil";
    EXPECT_EQ("ERR\trepl:1: Error in " + f.qualified + " expected " + std::to_string(row.argc) + ".." +
                  std::to_string(row.argc) + " args, got " + std::to_string(row.argc + 1),
              run("pkbdShell." + f.name + "(" + tooMany + ")"));
    // A table is no accepted value of any kind; the other arguments are valid.
    for (int wrong = 0; wrong < row.argc; ++wrong) {
      // Puts an empty table at position wrong and a fitting value everywhere else, so the error
      // can only come from that position. With three integers and wrong at 1 the arguments are 0,
      // {}, 0 and the message names arg 2, because Lua counts from one.
      std::string call = "pkbdShell." + f.name + "(";
      for (int a = 0; a < row.argc; ++a) {
        const apiCommands::Arg kind = row.args[a].kind;
        // The last branch gives 0 to all kinds not named before it, the numeric ones among them.
        const char* valid = kind == apiCommands::Arg::Bool ? "true" : kind == apiCommands::Arg::ConstText ||
                                                                              kind == apiCommands::Arg::Text
                                                                          ? "'1'"
                                                                          : kind == apiCommands::Arg::Pointer ? "nil"
                                                                                                              : "0";
        call += std::string(a ? ", " : "") + (a == wrong ? "{}" : valid);
      }
      call += ")";
      // A box argument before the wrong one would fail first; rows have at most one.
      EXPECT_EQ("ERR\trepl:1: Error in " + f.qualified + " (arg " + std::to_string(wrong + 1) + "), expected '" +
                    row.args[wrong].declared + "' got 'table'",
                run(call))
          << call;
    }
  }
  // The module's list has no gap: indexes 0..363.
  EXPECT_EQ(364u, byIndex.size());
  // begin() and rbegin() may not be dereferenced on an empty map. With 364 different keys, the
  // smallest 0 and the largest 363, no index in between can be missing.
  if (!byIndex.empty()) {
    EXPECT_EQ(0, byIndex.begin()->first);
    EXPECT_EQ(363, byIndex.rbegin()->first);
  }
}

// The arranger's commands write the same bytes as the functions called directly.
TEST_F(ShellFunctionsTest, ArrangerCommandsReachTheEngineInput) {
  using namespace api::chordVariation;
  // Pairs a chunk with the same command as a direct C++ call. The Lua names c_end and c_function
  // differ from the C++ ones because end and function are reserved words in Lua.
  const struct {
    const char* chunk;
    std::function<void()> direct;
  } cases[] = {
      {"pkbdShell.tempoChange(120)", [] { tempoChange(120); }},
      {"pkbdShell.intro(1)", [] { intro(1); }},
      {"pkbdShell.breakCommand()", [] { breakCommand(); }},
      {"pkbdShell.countIn()", [] { countIn(); }},
      {"pkbdShell.variation(2)", [] { variation(2); }},
      {"pkbdShell.fill(3)", [] { fill(3); }},
      {"pkbdShell.c_end(1)", [] { end(1); }},
      {"pkbdShell.c_function(0)", [] { function(0); }},
      {"pkbdShell.c_function(1)", [] { function(1); }},
      {"pkbdShell.bassInversion(1)", [] { bassInversion(1); }},
      {"pkbdShell.chordRecognition(2)", [] { chordRecognition(2); }},
      {"pkbdShell.disableChordMemory()", [] { disableChordMemory(); }},
      {"pkbdShell.enableChordMemory()", [] { enableChordMemory(); }},
      {"pkbdShell.inhibitArrangerProgram(1)", [] { inhibitArrangerProgram(1); }},
      {"pkbdShell.resetChordDetection()", [] { resetChordDetection(); }},
  };
  for (const auto& c : cases) {
    g_bytes.clear();
    EXPECT_EQ("OK", run(c.chunk)) << c.chunk;
    // A copy is needed, as the direct call records into the same vector, which is cleared again
    // before it runs.
    const std::vector<unsigned char> viaScript = g_bytes;
    g_bytes.clear();
    c.direct();
    // Two empty recordings would be equal, so without this line a command that sends nothing, or a
    // recorder that is not connected, would pass.
    EXPECT_FALSE(viaScript.empty()) << c.chunk;
    EXPECT_EQ(g_bytes, viaScript) << c.chunk;
  }
  g_bytes.clear();
  EXPECT_EQ("OK", run("pkbdShell.c_end(0)"));
  // The loop only shows that both ways agree with each other. This pins the bytes themselves for
  // one command: two groups of three that differ only in the last byte, 0x48 and then 0x08.
  EXPECT_EQ((std::vector<unsigned char>{0xB5, 0x52, 0x48, 0xB5, 0x52, 0x08}), g_bytes);
  // The plain names must not exist in the module. They are read with brackets because
  // pkbdShell.end would not even compile.
  EXPECT_EQ("OK\tnil nil\tnil nil", run("return pkbdShell['end'], pkbdShell['function']"));
}

// Calls whose effect stays in the application: the reply, then the state read directly.
TEST_F(ShellFunctionsTest, CallsReachTheApplicationState) {
  // Brings the parts whose starting values the cases rely on back to a known state, since earlier
  // tests in the same process may have changed them. The sequencer has to be set up before the
  // table below, which asks it for the maximum loop length while the table is being built.
  app::resetGlobalTempo();
  audio::resetMetronomeApi();
  app::synth::resetQuarterTone();
  initSongSequencer();
  audio::resetAudioPlayer();
  m52600::ui::setPanelMode(m52600::ui::PanelMode_None);
  // The order of the cases matters, because they build on one another. The tempo goes from 100 by
  // '5' to 105, then to 120, stays there for nil and ends at 90. Other replies show limits: a loop
  // length of 4 moved by -10 stops at 1, and pedal data 300 reads back as 255. The second time
  // signature number is a power of two, so (3, 2) gives 3/4 and (6, 3) gives eighth notes, while
  // the exponent 9 changes nothing.
  const struct {
    const char* chunk;
    std::string reply;
    std::function<bool()> effect;
  } cases[] = {
      // Tempo.
      {"pkbdShell.globalTempoSet(100); return pkbdShell.globalTempoGet()", "OK\tnumber 100.0",
       [] { return api::globalTempo::get() == 100; }},
      {"pkbdShell.globalTempoAdvance('5')", "OK", [] { return api::globalTempo::get() == 105; }},
      {"pkbdShell.globalTempoSetText(120)", "OK", [] { return api::globalTempo::get() == 120; }},
      {"pkbdShell.globalTempoSetText(nil)", "OK", [] { return api::globalTempo::get() == 120; }},
      {"pkbdShell.setFromSequencer(90)", "OK", [] { return api::globalTempo::get() == 90; }},
      {"pkbdShell.tapTempoReset(); pkbdShell.globalTempoResend(); pkbdShell.globalTempoChangeSource()", "OK",
       [] { return api::globalTempo::get() == 90; }},
      // Metronome.
      {"pkbdShell.setMetronomeOffOn(1); return pkbdShell.isMetronomeOn()", "OK\tboolean true",
       [] { return api::metronome::isMetronomeOn(); }},
      {"pkbdShell.followToStyleTimeSig(3, 2); return swig_type(pkbdShell.getTimeSigText())", "OK\tstring unsigned char *",
       [] { return audio::metronomeNumerator() == 3 && audio::metronomeDenominator() == 4; }},
      {"pkbdShell.followToStyleTimeSig(5, 9)", "OK", [] { return audio::metronomeNumerator() == 3; }},
      {"return pkbdShell.selectedClickHi(), pkbdShell.selectedClickLow()", "OK\tboolean false\tboolean false",
       [] { return !api::metronome::selectedClickHi(); }},
      {"pkbdShell.setPcmLevel(9, 50); pkbdShell.pcmTrigger(9); pkbdShell.setLevel(-5); pkbdShell.restart()", "OK",
       [] { return true; }},
      // Quarter tone.
      // No tone generator runs here: the scale's offsets have nowhere to go, and no fault.
      {"pkbdShell.setQuarterToneScale(2, 50); pkbdShell.setQuarterToneScale(12, 50); pkbdShell.resetQuarterToneScale()",
       "OK", [] { return getQuarterToneScaleValue(2) == 0; }},
      {"pkbdShell.setQuarterToneOn(); return pkbdShell.getStatus()", "OK\tboolean true",
       [] { return api::quarterTone::getStatus() != 0; }},
      {"pkbdShell.setQuarterToneOff(); return pkbdShell.getStatus()", "OK\tboolean false",
       [] { return api::quarterTone::getStatus() == 0; }},
      {"pkbdShell.setResetFlag(true); return pkbdShell.getResetFlag()", "OK\tboolean true",
       [] { return api::quarterTone::getResetFlag() != 0; }},
      // Style performances: the table is empty, so selections do nothing and names are "".
      {"return pkbdShell.size(), pkbdShell.styleGetPxsName(3), pkbdShell.changeStyleFromMidi(5)",
       "OK\tnumber 0.0\tstring \tboolean false", [] { return true; }},
      {"pkbdShell.selectPxs(nil, 0); pkbdShell.setPxs(7); pkbdShell.appendStylePerformanceData(nil)\n"
       "pkbdShell.appendChordVariationResource(nil); pkbdShell.loadSmf(nil); pkbdShell.saveSmf(nil)\n"
       "pkbdShell.executeChangeStyleData(-1); pkbdShell.changeStyleCategoryJump(0, 1)",
       "OK", [] { return true; }},
      // Song sequencer.
      // Without a song the loop is one bar long.
      {"pkbdShell.setLoopLength(4); pkbdShell.advanceLoopLength(-10); return pkbdShell.getLoopLength()",
       "OK\tnumber 1.0", [] { return api::sequencer::getLoopLength() == 1; }},
      {"return pkbdShell.getMaxLoopLength()", "OK\tnumber " + std::to_string(api::sequencer::getMaxLoopLength()) + ".0",
       [] { return true; }},
      {"pkbdShell.setSeqTimeSignature(6, 3); return pkbdShell.getNumBeats(), pkbdShell.getBeatNote()",
       "OK\tnumber 6.0\tnumber 8.0", [] { return api::sequencer::getNumBeats() == 6; }},
      {"return pkbdShell.isPlaying(), pkbdShell.isRecording(), pkbdShell.getLoopEnabled()",
       "OK\tboolean false\tboolean false\tboolean false", [] { return !api::sequencer::isPlaying(); }},
      {"return swig_type(pkbdShell.getCurrentSeqSongName()), swig_type(pkbdShell.getCurrentSeqSongPath())",
       "OK\tstring unsigned char *\tstring unsigned char *", [] { return true; }},
      // MIDI hub: parts out of range are limited to the range.
      {"pkbdShell.setSplitPoint(50); return pkbdShell.getSplitPoint()", "OK\tnumber 50.0",
       [] { return api::midi::getSplitPoint() == 50; }},
      {"pkbdShell.setTrackMute(2, 1); return pkbdShell.getTrackMute(2), pkbdShell.getTrackMute(3)",
       "OK\tboolean true\tboolean false", [] { return api::midi::getTrackMute(2) != 0; }},
      {"pkbdShell.setTrackOctave(1, -2); return pkbdShell.getTrackOctave(1)", "OK\tnumber -2.0",
       [] { return api::midi::getTrackOctave(1) == -2; }},
      {"pkbdShell.setTrackOctave(99, 1); return pkbdShell.getTrackOctave(-5)", "OK\tnumber 0.0", [] { return true; }},
      {"pkbdShell.splitSw(1); pkbdShell.setEnsembleSw(1); return pkbdShell.getSplitSw(), pkbdShell.getEnsembleSw()",
       "OK\tboolean true\tboolean true", [] { return api::midi::getSplitSw() && api::midi::getEnsembleSw(); }},
      {"pkbdShell.setQuarterTonePedalState(true); return pkbdShell.getQuarterTonePedalState()", "OK\tboolean true",
       [] { return api::midi::getQuarterTonePedalState() != 0; }},
      {"local b = pkbdShell.BankProgramNumber(); pkbdShell.getMidiBankAndPcFromRTPerfIndex(57, b)\n"
       "local c = pkbdShell.BankProgramNumber(); c.programChange = b.programChange\n"
       "pkbdShell.getMidiBankAndPcFromMusicStylePerfIndex(0, nil); return swig_equals(b, c)",
       "OK\tboolean false", [] {
         // The chunk's reply only shows that filling a box and copying a field raise no error. The
         // numbers for index 57 are therefore checked here through a direct call into a zeroed
         // record.
         api::midi::BankProgramNumber b{};
         api::midi::getMidiBankAndPcFromRTPerfIndex(57, &b);
         return b.bankSelectMsb == 33 && b.programChange == 7;
       }},
      // Sound: volume, player, meter; nil records and buffers do nothing.
      {"pkbdShell.setMasterVolume(0.5); return pkbdShell.getMasterVolume()", "OK\tnumber 0.5",
       [] { return api::audio::getMasterVolume() == 0.5f; }},
      {"pkbdShell.audioTimeLooperSetLength(3); pkbdShell.advanceTimeLoopLength(0.5)\n"
       "return pkbdShell.audioTimeLooperGetLength(), pkbdShell.getTimeLoopEnabled()",
       "OK\tnumber 3.5\tboolean false", [] { return api::audioPlayer::getTimeLoopLength() == 3.5f; }},
      {"pkbdShell.fillAudioBuffer(nil, 64); return pkbdShell.getMaxAmplitude(9), pkbdShell.audioGetState()",
       "OK\tnumber -1.0\tnumber 0.0", [] { return audio::audioPlayerTell() == 0; }},
      {"pkbdShell.setAudioInThru(true); return pkbdShell.isAudioInThruEnabled()", "OK\tboolean true",
       [] { return api::audio::isAudioInThruEnabled(); }},
      {"pkbdShell.setTrackInfo(nil, 0, true); pkbdShell.setScaleInfo(nil); pkbdShell.upDateTGuserScale(nil)\n"
       "pkbdShell.setEffectGroup(nil, 0); pkbdShell.setSw(1); pkbdShell.setGain(200); pkbdShell.setMix(-1)\n"
       "return pkbdShell.getSoundName(5), pkbdShell.setEffectVariation(0, 1)", "OK\tnil nil\tstring ",
       [] { return true; }},
      // Digit entry (no panel mode: up to three digits, applied to nothing).
      {"m = pkbdShell; return m.digitKeyPush(4), m.digitKeyPush(12), m.digitKeyPush(2), m.digitKeyEnter(), m.digitKeyEnter()",
       "OK\tboolean true\tboolean false\tboolean true\tnumber 42.0\tnumber -1.0",
       [] { return m52600::ui::digitEntryCount() == 0; }},
      {"pkbdShell.digitKeyPush(7); pkbdShell.digitKeyReset(); pkbdShell.digitKeyPlus(); pkbdShell.digitKeyMinus()\n"
       "pkbdShell.digitKeyPush(1); pkbdShell.initializeParameterValue(); return pkbdShell.digitKeyEnter()",
       "OK\tnumber -1.0", [] { return m52600::ui::digitEntryCount() == 0; }},
      // Devices: pedal, power, versions, speaker EQ, USB audio and the USB medium (none here).
      {"pkbdShell.initialize(); local a = pkbdShell.pedalGetMode(); pkbdShell.pedalInitialize(1)\n"
       "pkbdShell.pedalSetMode(2); pkbdShell.pedalSetMode(9); pkbdShell.setPolarity(0); pkbdShell.pedalDataIn(300)\n"
       "return a, pkbdShell.pedalGetMode(), pkbdShell.getPolarity(), pkbdShell.getRawData()",
       "OK\tnumber 1.0\tnumber 2.0\tnumber 0.0\tnumber 255.0", [] { return api::pedal::getMode() == 2; }},
      {"pkbdShell.pedalEnterCalibration(); local s = pkbdShell.getCalibrationState(); pkbdShell.pedalCancelCalibration()\n"
       "return s", "OK\tnumber 1.0", [] { return true; }},
      {"pkbdShell.setDcJack(true); pkbdShell.stopAutoPowerOffCount(); pkbdShell.resetAutoPowerOffCounter()\n"
       "pkbdShell.startAutoPowerOffCount(); return pkbdShell.isDcJackConnected()", "OK\tboolean true",
       [] { return api::power::isDcJackConnected(); }},
      {"return pkbdShell.majorVersion(), pkbdShell.minorVersion(), pkbdShell.getVersionString(99),\n"
       "  type(pkbdShell.getVersionString(0)), swig_type(pkbdShell.kernelVersion()), swig_type(pkbdShell.uniqueIdGet())",
       "OK\tnumber 1.0\tnumber 4.0\tstring \tstring string\tstring std::string *\tstring uint64_t *", [] { return true; }},
      {"return pkbdShell.numberOfEq(), pkbdShell.eqName(-1), pkbdShell.eqName(99)", "OK\tnumber 8.0\tstring \tstring ",
       [] { return true; }},
      {"pkbdShell.setUsbInLevel(50); pkbdShell.setUsbInLoopBack(false)\n"
       "return pkbdShell.getUsbInLevel(), pkbdShell.getUsbInLoopBack()", "OK\tnumber 50.0\tboolean false",
       [] { return api::usbAudio::getInLevel() == 50; }},
      {"return pkbdShell.getUsbMediaState(), pkbdShell.getFileListSize(), pkbdShell.setCurrentSong(5),\n"
       "  pkbdShell.getCurrentSongIndex(), pkbdShell.writeReadTest()",
       "OK\tnumber 0.0\tnumber 0.0\tboolean false\tnumber -1.0\tboolean false", [] { return true; }},
      // Display: nil texts show nothing and do not fault.
      {"pkbdShell.displayTitleAsync(nil); pkbdShell.displayValueAsync(nil); pkbdShell.measureTransposeString(nil)\n"
       "pkbdShell.nameDisp(nil, 1, 1, 0); pkbdShell.soundNumberString(nil); pkbdShell.styleNumberString(nil, 1)\n"
       "pkbdShell.tempoDataString(nil); pkbdShell.cursors(-1); pkbdShell.keyboard(500, true); pkbdShell.menuDisp(99, 1)\n"
       "pkbdShell.setHalfTone(nil)",
       "ERR\trepl:4: Error in api::lcd::setHalfTone (arg 1), expected 'api::lcd::HalfTone' got 'nil'", [] { return true; }},
      {"pkbdShell.setRtTrackParam(nil); pkbdShell.setStyleTrackParam(nil)\n"
       "return swig_type(pkbdShell.getLastGlobalChNoteNo())", "OK\tstring uint8_t *", [] { return true; }},
  };
  // The reply comes first, since the chunk has to run before its effect can be read. Where the
  // effect simply returns true, the reply is the whole check. An error reply also counts the lines
  // that worked: "repl:4" for setHalfTone(nil) means that the display calls on the three lines
  // before it went through.
  for (const auto& c : cases) {
    EXPECT_EQ(c.reply, run(c.chunk)) << c.chunk;
    EXPECT_TRUE(c.effect()) << c.chunk;
  }
}

// The test-signal functions print their labels, without the argument, and set the one
// generator the audio thread renders: the 1 kHz start sounds at 1 kHz through the audio hook.
TEST_F(ShellFunctionsTest, TestSignalFunctionsPrintTheirLabelsAndDriveTheGenerator) {
  // The calls run as a sequence on one generator, and settings carry over. Volume 40 and channel
  // setting 1 still hold for the tone rendered at the end, whereas the manual frequency of 500 is
  // replaced by the 1 kHz start.
  const struct {
    const char* call;
    const char* printed;
  } cases[] = {
      {"soundSetParamMode(2)", "TestSignal setMode Parameter \n"},
      {"soundNoteOn(81)", "TestSignal soundNoteOn \n"},
      {"soundPitchBend(16383)", "TestSignal ChangePitchBend \n"},
      {"soundNoteOff()", "TestSignal soundNoteOff \n"},
      {"soundSetParamMode(0)", "TestSignal setMode Parameter \n"},
      {"soundSetParamLowFreq(100)", "TestSignal setLowFreq Parameter \n"},
      {"soundSetParamHighFreq(8000)", "TestSignal setHighFreq Parameter \n"},
      {"soundSetParamSweepSpeed(5)", "TestSignal setSweepSpeed Parameter \n"},
      {"soundSetParamSweepDirection(1)", "TestSignal setSweepDirection Parameter \n"},
      {"soundSetParamVolume(40)", "TestSignal setVolume Parameter \n"},
      {"soundSetParamLR(1)", "TestSignal setLR Parameter \n"},
      {"soundSetParamManualFreq(500)", "TestSignal set Manual Freq Parameter \n"},
      {"soundStart()", "TestSignal SoundStart \n"},
      {"soundStop()", "TestSignal SoundStop \n"},
      {"soundContinue()", "TestSignal soundContinue \n"},
      {"soundStop()", "TestSignal SoundStop \n"},
      {"soundStart1kHz()", ""},
  };
  // The reference is to the generator that the script functions change, so it can be inspected
  // between calls without going through Lua.
  TestSignalGenerator& generator = initTestSignalGenerator();
  for (const auto& c : cases) {
    // Output is captured for one call at a time, so a label printed by the wrong function is
    // pinned to that call. The reply must be a bare "OK", which means the function returned no
    // value at all.
    testing::internal::CaptureStdout();
    const std::string reply = run(std::string("return pkbdShell.") + c.call);
    EXPECT_EQ(c.printed, testing::internal::GetCapturedStdout()) << c.call;
    EXPECT_EQ("OK", reply) << c.call;
    // The bend is checked while the note still sounds; the next call in the table ends it.
    if (std::strcmp(c.call, "soundPitchBend(16383)") == 0) {
      // Note 81 an octave over A4, bent 8191 steps of 2048 per 3 semitones: twice the frequency.
      EXPECT_NEAR(8191 * 3 / 2048.0, generator.bendSemitones(), 1e-4);
      // The phase increment is in cycles per sample. The bend of 16383 lies 8191 above the centre
      // 8192, which gives 11.9985 semitones or a factor of about 1.99983, and 1760 * 1.99983 /
      // 44100 is about 0.0798.
      EXPECT_NEAR(1760.0 * std::pow(2.0, 8191 * 3 / 2048.0 / 12) / 44100, generator.phaseIncrement(), 1e-5);
    }
    // Applies to both stops in the table, the one after a start and the one after a continue.
    if (std::strcmp(c.call, "soundStop()") == 0) {
      EXPECT_FALSE(generator.isRunning()) << c.call;
    }
  }
  EXPECT_TRUE(generator.isRunning());
  EXPECT_FLOAT_EQ(1000.0f, generator.param(TestSignalGenerator::Param_ManualFrequency));
  // Channel setting 1 sounds on one side only; the other carries the tone at volume 40.
  audio::SStereoBuffer buffer;
  // Collects both channels over all blocks, because a single block may be too short to hold enough
  // periods of the tone.
  std::vector<int32_t> left, right;
  // The + 1 makes up for the integer division, so at least 4410 frames are rendered, a tenth of a
  // second or about 100 periods at 1 kHz. A block of 64 frames, for example, would give 68 + 1 =
  // 69 blocks and 4416 frames.
  for (int block = 0; block < 4410 / audio::kPeriodFrames + 1; ++block) {
    // A new buffer for each block keeps the samples of the block before it out of the result.
    buffer = audio::SStereoBuffer();
    renderTestSignal(buffer.block());
    left.insert(left.end(), buffer.left, buffer.left + audio::kPeriodFrames);
    right.insert(right.end(), buffer.right, buffer.right + audio::kPeriodFrames);
  }
  // Picks the side by its gain, so the test does not depend on which side channel setting 1 stands
  // for.
  const std::vector<int32_t>& sounding = generator.leftGain() > 0 ? left : right;
  int crossings = 0;
  size_t first = 0, last = 0;
  int32_t peak = 0;
  // Starts at 1 because each step compares a sample with the one before it.
  for (size_t i = 1; i < sounding.size(); ++i) {
    peak = std::max(peak, std::abs(sounding[i]));
    // Counts only the way up through zero, which a sine makes once per period. Using < on one side
    // and >= on the other keeps a sample of exactly 0 from being counted twice.
    if (sounding[i - 1] < 0 && sounding[i] >= 0) {
      if (crossings++ == 0) first = i;
      last = i;
    }
  }
  // At least three crossings put last behind first, so the division below can't be by zero.
  ASSERT_GT(crossings, 2);
  // n crossings enclose n - 1 whole periods. At 44.1 frames per period, 100 crossings span about
  // 4366 frames, and 99 * 44100 / 4366 is about 999.98. Being one frame off at an end shifts the
  // result by roughly 0.2 Hz, well inside the tolerance of 2.
  EXPECT_NEAR(1000.0, (crossings - 1) * 44100.0 / double(last - first), 2.0);
  // 8388608 is 2 to the power of 23, taken as full scale. Volume 40 should peak at 0.4 of it,
  // about 3355443, with one percent allowed because the samples need not hit the crest of the
  // wave.
  EXPECT_NEAR(0.4 * 8388608, peak, 0.4 * 8388608 * 0.01);
  EXPECT_FLOAT_EQ(0.0f, generator.leftGain() > 0 ? generator.rightGain() : generator.leftGain());
  // Leaves the shared generator stopped for later tests; the capture only keeps the label it
  // prints out of the test's output.
  testing::internal::CaptureStdout();
  run("pkbdShell.soundStop()");
  testing::internal::GetCapturedStdout();
}

// Every function taking only numbers, called with indices and values far out of range, and
// with the integer limits: no fault (the sanitizer runs report any overrun), a reply of the
// listed kind. Functions that leave the process's own state are not called here.
TEST_F(ShellFunctionsTest, OutOfRangeNumbersHaveNoFault) {
  initSongSequencer();
  // Names kept out of the sweep although their arguments may all be numbers. A new function with
  // effects outside the process has to be added here, or the loop will call it with every value
  // below.
  const char* const kSkipped[] = {"changeStyleData", "deleteSong", "gpioSet", "gpioGet", "digitalAmpMute", "procTgTest",
                                  "setEq", "exportInternalSongToSmf"};
  size_t tableCount = 0;
  const apiCommands::RowTable* tables = apiCommands::rowTables(tableCount);
  int called = 0;
  for (size_t t = 0; t < tableCount; ++t)
    for (size_t r = 0; r < tables[t].count; ++r) {
      const apiCommands::Row& row = tables[t].rows[r];
      // Stays true only for rows with at least one argument where all of them are Int or Float.
      // Functions without arguments have nothing to push out of range.
      bool numbers = row.argc > 0;
      for (int a = 0; a < row.argc; ++a)
        numbers = numbers && (row.args[a].kind == apiCommands::Arg::Int || row.args[a].kind == apiCommands::Arg::Float);
      for (const char* name : kSkipped) numbers = numbers && std::strcmp(name, row.luaName) != 0;
      if (!numbers) continue;
      // Covers values just below zero and below the signed byte range, a large index, both ends of
      // the 32-bit integers, and a number near the float maximum that no integer argument can
      // hold.
      for (const char* value : {"-1", "-129", "1000000", "2147483647", "-2147483648", "3.4e38"}) {
        std::string call = std::string("return pkbdShell.") + row.luaName + "(";
        // Every argument gets the same value, so a function of two numbers is called as (-1, -1),
        // and so on.
        for (int a = 0; a < row.argc; ++a) call += std::string(a ? ", " : "") + value;
        call += ")";
        const std::string reply = run(call);
        // Only an integer argument may refuse the float limit, and one with a range of its own
        // what lies outside it.
        const bool ranged = row.args[0].low != INT32_MIN || row.args[0].high != INT32_MAX;
        // A refusal that speaks of "outside" is accepted when the first argument has limits of its
        // own. For any other error the value must have been 3.4e38, which Lua writes as 3.4e+38 in
        // the message.
        if (reply.compare(0, 3, "ERR") == 0 && !(ranged && reply.find(" outside ") != std::string::npos)) {
          EXPECT_EQ(0, std::strcmp(value, "3.4e38")) << call << ": " << reply;
          EXPECT_NE(std::string::npos, reply.find("got 'number 3.4e+38'")) << call << ": " << reply;
        }
        ++called;
      }
    }
  // Guards against a filter that lets almost nothing through. With six values per function, more
  // than 500 calls need at least 84 functions.
  EXPECT_GT(called, 500);
}

// The script reads song entries and allows loads while another thread rebuilds the list from
// its file and chooses the current song: each box holds a whole entry of the list
// (ThreadSanitizer checks the sharing).
TEST_F(ShellFunctionsTest, SongEntriesAreCopiedWhileTheListIsRebuilt) {
  // The working directory belongs to the whole process, so it is saved here and restored at the
  // end.
  char cwd[4096];
  ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
  const test::TempFolder folder("m52600-songlist");
  ASSERT_EQ(0, chdir(folder.path().c_str()));
  // The stream is a temporary, so the file is written out and closed at the end of this statement,
  // before the next line reads it.
  std::ofstream(api::sequencer::kSongListFile) << "YourSong_1:/home/root/tmp/rec/YourSong_1\n"
                                                  "YourSong_2:/home/root/tmp/rec/YourSong_2\n";
  ASSERT_EQ(1, api::sequencer::getSeqFileList());
  // Atomic because the main thread sets it while the other one polls it; a plain bool would itself
  // be a data race.
  std::atomic<bool> done{false};
  // The lambda uses done by reference, so the thread has to be joined before this scope ends.
  std::thread pages([&] {
    while (!done.load()) {
      api::sequencer::getSeqFileList();
      api::sequencer::setCurrentSeqSongNumber(0);
    }
  });
  // EXPECT and not ASSERT: leaving the test here would destroy a thread that is still joinable,
  // which ends the whole program. i % 2 alternates between entries 1 and 0, and copying both
  // strings into a second box reads the first one in full while the list may already have been
  // rebuilt.
  EXPECT_EQ("OK", run("for i = 1, 2000 do\n"
                      "  local s = pkbdShell.getSongInfo(i % 2)\n"
                      "  pkbdShell.prepareLoadSmf(); pkbdShell.loadSmf('missing.mid')\n"
                      "  local t = pkbdShell.SeqFileListItem(); t.fileName = s.fileName; t.filePath = s.filePath\n"
                      "end"));
  done = true;
  // Has to come before the change of directory, since the thread is still reading the list until
  // it is joined and the new directory would apply to it too.
  pages.join();
  // Leaves the temporary folder before the folder object goes out of scope at the closing brace.
  ASSERT_EQ(0, chdir(cwd));
}
