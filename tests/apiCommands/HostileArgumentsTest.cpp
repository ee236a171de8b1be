// Every module function with hostile arguments, through the real functions behind it on a board
// folder of the test's own (the script rig): a Lua error in the wrapper's words, or the value
// the function's range gives, and no fault (the sanitizer runs report any overflow, enum value
// out of range or overrun).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <type_traits>

#include "apiCommands/LuaWrappers.h"
#include "app/presets/PresetTables.h"
#include "app/sequencer/SongSequencer.h"
#include "app/state/AppState.h"
#include "app/style/StyleSelection.h"
#include "fuzz/ScriptRig.h"
#include "services/Gpio.h"

namespace {

fuzz::ScriptRig& rig() {
  fuzz::ScriptRig& r = fuzz::ScriptRig::instance();
  if (!r.lua()) ADD_FAILURE() << "the script rig's board could not be made";
  return r;
}

// "OK" and each result as its type and text, or "ERR" and the message.
std::string run(const std::string& chunk) {
  fuzz::ScriptRig& r = rig();
  lua_State* L = r.lua();
  if (!L) return "no rig";
  const int base = lua_gettop(L);
  std::string reply;
  if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=repl") != LUA_OK || r.call(0, LUA_MULTRET) != LUA_OK) {
    reply = std::string("ERR\t") + (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
  } else {
    reply = "OK";
    for (int i = base + 1; i <= lua_gettop(L); ++i) {
      reply += std::string("\t") + luaL_typename(L, i) + " " + luaL_tolstring(L, i, nullptr);
      lua_pop(L, 1);
    }
  }
  lua_settop(L, base);
  return reply;
}

bool startsWith(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

std::string readBoardFile(const char* absolute) {
  std::ifstream in(rig().boardRoot() + absolute);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The first style of the next or previous category from n, counted without overflow.
int categoryJumpTarget(int64_t n, int direction, int count) {
  const int64_t d = direction > 0 ? 1 : -1;
  const int64_t next = ((n + d) % count + count) % count;
  int64_t target = next > 256 ? (d > 0 ? 0 : 256) : d > 0 && next % 16 != 0 ? (next / 16 + 1) * 16 : next / 16 * 16;
  if (target > count - 1) target = target - count > 0 ? target - count : 0;
  return int(target < count - 1 ? target : count - 1);
}

// The rig's audio thread and engine pump run for the case (the kernel is fresh for each case).
class HostileArgumentsTest : public ::testing::Test {
 protected:
  void SetUp() override { rig().start(); }
  void TearDown() override { rig().stop(); }
};

// Whether E{int} is well formed: an enumeration with a fixed underlying type, whose values are
// all those of that type.
template <class E, class = void>
struct TakesAnyInt : std::false_type {};
template <class E>
struct TakesAnyInt<E, std::void_t<decltype(E{0})>> : std::true_type {};

}  // namespace

// The three calls that stopped the instrument under the undefined-behaviour sanitizer.
TEST_F(HostileArgumentsTest, TheNamedFaultsGiveTheirRangesValues) {
  ASSERT_NE(nullptr, rig().lua());
  const int count = api::style::size();
  ASSERT_GT(count, 1);
  const struct {
    const char* chunk;
    const char* reply;
    int style;           // the selected style afterwards, -1 not looked at
    const char* gpio23;  // the line's value file afterwards, null not looked at
  } cases[] = {
      {"return pkbdShell.changeStyleCategoryJump(2147483647, 1)", "OK", categoryJumpTarget(2147483647, 1, count), nullptr},
      {"return pkbdShell.changeStyleCategoryJump(-2147483648, -1)", "OK", categoryJumpTarget(-2147483648LL, -1, count),
       nullptr},
      // Below the demo songs: no recorded song, with or without a stick.
      {"return pkbdShell.exportInternalSongToSmf(-2147483648)", "OK\tnumber -1.0", -1, nullptr},
      // Any value but 0 drives the line high.
      {"return pkbdShell.gpioSet(23, 0)", "OK", -1, "0\n"},
      {"return pkbdShell.gpioSet(23, 127)", "OK", -1, "1\n"},
      {"return pkbdShell.gpioSet(23, -2147483648)", "OK", -1, "1\n"},
  };
  // The state a script passes is cast to the enumeration: any int must be one of its values.
  EXPECT_TRUE(TakesAnyInt<api::gpio::State>::value);
  for (const auto& c : cases) {
    EXPECT_EQ(c.reply, run(c.chunk)) << c.chunk;
    if (c.style >= 0) {
      EXPECT_EQ(c.style, getStyleNumber()) << c.chunk;
    }
    if (c.gpio23) {
      EXPECT_EQ(c.gpio23, readBoardFile("/sys/class/gpio/gpio23/value")) << c.chunk;
    }
  }
}

// Numbers the wrapper refuses before the call: past the 32-bit range or not a number at all
// for any integer, and outside the range of the functions that have none of their own and
// would break past it (a transpose past a note range's width, a tempo outside the
// instrument's); and a sound number outside the sounds, which has no name.
TEST_F(HostileArgumentsTest, OutsideTheirRangesCallsFailOrAnswerNothing) {
  const struct {
    const char* chunk;
    const char* reply;
  } cases[] = {
      {"pkbdShell.setTranspose(127); return pkbdShell.getTranspose()", "OK\tnumber 127.0"},
      {"return pkbdShell.setTranspose(128)",
       "ERR\trepl:1: Error in api::midi::setTranspose (arg 1), expected 'int' got 'number 128 outside -127..127'"},
      {"return pkbdShell.setTranspose(-128.5)",
       "ERR\trepl:1: Error in api::midi::setTranspose (arg 1), expected 'int' got 'number -128 outside -127..127'"},
      {"pkbdShell.setTranspose(0); return pkbdShell.getTranspose()", "OK\tnumber 0.0"},
      {"return pkbdShell.setTempo(29)",
       "ERR\trepl:1: Error in api::synth::setTempo (arg 1), expected 'int const' got 'number 29 outside 30..240'"},
      {"return pkbdShell.setTempo(240)", "OK"},
      {"return pkbdShell.tempoChange(2^31)",
       "ERR\trepl:1: Error in api::chordVariation::tempoChange (arg 1), expected 'int const' got 'number 2147483648'"},
      {"return pkbdShell.tempoChange(-2^31 - 1)",
       "ERR\trepl:1: Error in api::chordVariation::tempoChange (arg 1), expected 'int const' got 'number -2147483649'"},
      {"return pkbdShell.tempoChange(0/0)",
       "ERR\trepl:1: Error in api::chordVariation::tempoChange (arg 1), expected 'int const' got 'number nan'"},
      {"return pkbdShell.tempoChange(2^53)",
       "ERR\trepl:1: Error in api::chordVariation::tempoChange (arg 1), expected 'int const' got 'number 9007199254740992'"},
      {"return pkbdShell.tempoChange(math.mininteger)",
       "ERR\trepl:1: Error in api::chordVariation::tempoChange (arg 1), expected 'int const' got 'number -9.2233720368547758e+18'"},
      {"return pkbdShell.setMasterVolume(1/0)",
       "ERR\trepl:1: Error in api::audio::setMasterVolume (arg 1), expected 'float const' got 'number inf'"},
      // Outside the sounds there is no name.
      {"return pkbdShell.getSoundName(-1), pkbdShell.getSoundName(pkbdShell.getSoundMaxNum() + 1)", "OK\tnil nil\tnil nil"},
      {"return type(pkbdShell.getSoundName(pkbdShell.getSoundMaxNum()))", "OK\tstring string"},
      {"return pkbdShell.fillAudioBuffer(nil, 2^32)",
       "ERR\trepl:1: Error in api::audioPlayer::fillAudioBuffer (arg 2), expected 'size_t const' got 'number 4294967296'"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.reply, run(c.chunk)) << c.chunk;
}

// Each module function with every hostile value in each argument place (the others valid), in
// all places at once, and in pairs in the first two places. The functions are split into four parts, each a process of its own.
class HostileArgumentsSweep : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { rig().start(); }
  void TearDown() override { rig().stop(); }
};

TEST_P(HostileArgumentsSweep, EveryFunctionGivesAnErrorOrAValue) {
  fuzz::ScriptRig& r = rig();
  ASSERT_NE(nullptr, r.lua());
  std::map<std::string, const apiCommands::Row*> rows;
  size_t count = 0;
  const apiCommands::RowTable* tables = apiCommands::rowTables(count);
  for (size_t t = 0; t < count; ++t)
    for (size_t i = 0; i < tables[t].count; ++i) rows[tables[t].rows[i].luaName] = &tables[t].rows[i];
  const size_t functions = r.functions().size();
  ASSERT_EQ(364u, functions);
  const size_t first = functions * size_t(GetParam()) / 4, last = functions * size_t(GetParam() + 1) / 4;
  int calls = 0;
  for (size_t f = first; f < last; ++f) {
    const std::string& name = r.functions()[f];
    const int argc = r.argumentCounts()[f];
    // A valid value for each place: the row's kind, or a number for the overloads' numbers.
    std::vector<std::string> valid(size_t(argc), "0");
    if (rows.count(name))
      for (int a = 0; a < argc; ++a) {
        const apiCommands::Arg kind = rows[name]->args[a].kind;
        valid[size_t(a)] = kind == apiCommands::Arg::Bool                                          ? "true"
                           : kind == apiCommands::Arg::ConstText || kind == apiCommands::Arg::Text ? "'1'"
                           : kind == apiCommands::Arg::Int || kind == apiCommands::Arg::Float ||
                                   kind == apiCommands::Arg::Size
                               ? "0"
                               : "nil";
      }
    else if (argc > 0 && (name == "nameDisp" || name.find("String") != std::string::npos))
      valid[0] = "'1'";
    std::vector<std::vector<std::string>> calls_of = {valid};
    for (const std::string& value : fuzz::hostileValues()) {
      for (int a = 0; a < argc; ++a) {
        std::vector<std::string> args = valid;
        args[size_t(a)] = value;
        calls_of.push_back(args);
      }
      if (argc > 1) calls_of.push_back(std::vector<std::string>(size_t(argc), value));
    }
    // The first two places in pairs of the values that break the most arithmetic.
    const char* const kPairs[] = {"nil", "0/0", "2147483647", "-2147483648", "2147483648", "-1", "0.5", "'x'", "{}", "true"};
    if (argc > 1)
      for (const char* first : kPairs)
        for (const char* second : kPairs) {
          std::vector<std::string> args = valid;
          args[0] = first;
          args[1] = second;
          calls_of.push_back(args);
        }
    for (const std::vector<std::string>& args : calls_of) {
      std::string chunk = "return pkbdShell." + name + "(";
      for (size_t a = 0; a < args.size(); ++a) chunk += (a ? ", " : "") + args[a];
      chunk += ")";
      const std::string reply = run(chunk);
      ++calls;
      if (reply.compare(0, 2, "OK") == 0) continue;
      const bool wrapperError = startsWith(reply, "ERR\trepl:1: Error in ") ||
                                reply == "ERR\trepl:1: number must not be negative" ||
                                startsWith(reply, "ERR\trepl:1: Wrong arguments for overloaded function '" + name + "'");
      EXPECT_TRUE(wrapperError) << chunk << ": " << reply;
    }
  }
  EXPECT_GT(calls, int(last - first));
}

INSTANTIATE_TEST_SUITE_P(Part, HostileArgumentsSweep, ::testing::Range(0, 4));


// Calls a script may make in a loop, each a thousand times with its extreme value while a song
// records and plays: what they add up stays inside its range.
TEST_F(HostileArgumentsTest, RepeatedCallsStayInTheirRanges) {
  ASSERT_NE(nullptr, rig().lua());
  EXPECT_EQ("OK", run("pkbdShell.recAll(); pkbdShell.start()"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the song moves on between beats
  const struct {
    const char* loop;   // run 1000 times
    const char* check;  // then returns what must hold
    const char* reply;
  } cases[] = {
      {"pkbdShell.tellArrangerBeatPosition(0, 0)", "return pkbdShell.isRecording()", "OK\tboolean true"},
      {"pkbdShell.tellArrangerBeatPosition(0, 4)", "return pkbdShell.isRecording()", "OK\tboolean true"},
      {"pkbdShell.globalTempoAdvance(2147483647)", "return pkbdShell.globalTempoGet()", "OK\tnumber 240.0"},
      {"pkbdShell.globalTempoAdvance(-2147483648)", "return pkbdShell.globalTempoGet()", "OK\tnumber 30.0"},
      {"pkbdShell.advanceLoopLength(2147483647)", "return pkbdShell.getLoopLength() <= pkbdShell.getMaxLoopLength()",
       "OK\tboolean true"},
      {"pkbdShell.advanceTimeSigIndex(2147483647)", "return swig_type(pkbdShell.getTimeSigText())", "OK\tstring unsigned char *"},
      {"pkbdShell.advanceTimeLoopLength(3.4e38)", "return pkbdShell.audioTimeLooperGetLength()", "OK\tnumber 9.0"},
      {"pkbdShell.advanceTimeLoopLength(-3.4e38)", "return pkbdShell.audioTimeLooperGetLength()", "OK\tnumber 1.0"},
      {"pkbdShell.tapTempoPressed()", "return pkbdShell.globalTempoGet() >= 30", "OK\tboolean true"},
      {"pkbdShell.digitKeyPush(9)", "return pkbdShell.digitKeyEnter() >= -1", "OK\tboolean true"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ("OK", run(std::string("for i = 1, 1000 do ") + c.loop + " end")) << c.loop;
    EXPECT_EQ(c.reply, run(c.check)) << c.loop;
  }
  EXPECT_EQ("OK", run("pkbdShell.stop(); pkbdShell.recstopAll()"));
}

// With the song list full a recording's stop saves nothing and returns at once; a script that
// starts the next recording right away got a take that stayed unfinished through the new one,
// so that every save waited 5 s for it and failed. The start now waits for the take.
TEST_F(HostileArgumentsTest, ARecordingStartedRightAfterAStopLeavesNoTakeUnfinished) {
  ASSERT_NE(nullptr, rig().lua());
  EXPECT_EQ("OK", run("local f = assert(io.open('recordedFiles.csv', 'w'))\n"
                      "for i = 1, 999 do f:write('UserSong_', i, ':/home/root/tmp/rec/UserSong_', i, '\\n') end\n"
                      "f:close(); pkbdShell.getSeqFileList()"));
  EXPECT_EQ("OK\tboolean true", run("return pkbdShell.isUserSongMax()"));
  EXPECT_EQ("OK", run("pkbdShell.recAll()"));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ("OK", run("pkbdShell.recstopAll(); pkbdShell.recAll()"));
  bool recordingWithoutTake = false;  // the new take records, the last one is finished
  for (int i = 0; i < 100 && !recordingWithoutTake; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    recordingWithoutTake = run("return pkbdShell.isRecording()") == "OK\tboolean true" && !isSmfWriterBusy();
  }
  EXPECT_TRUE(recordingWithoutTake);
  EXPECT_EQ("OK", run("pkbdShell.recstopAll(); pkbdShell.rebuildSongList(); pkbdShell.getSeqFileList()"));
}
