/*
 * Runs small Lua chunks against the pkbdShell module and checks both the reply text and the calls
 * that reach the API behind it. The fixture swaps selected API functions for recorders that append
 * to g_calls, then creates a Lua state; run turns results or an error into one string. Together
 * the cases cover argument conversion, boxed values and their lifetime, class fields, and the
 * host's printing of script errors. The API table is shared by the whole program, so the fixture
 * puts the program's own calls back at the end.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "apiCommands/LuaWrappers.h"
#include "apiCommands/ScriptCalls.h"
#include "apiCommands/ScriptHost.h"
#include "support/app/EditCalls.h"
#include "app/ProgramSeams.h"

namespace {
std::vector<std::string> g_calls;
int g_timeSigCalls = 0;

// Starts from the program's own calls and replaces only the functions named here, so everything
// else a chunk calls still runs the real code.
apiCommands::ScriptApi recordingApi() {
  apiCommands::ScriptApi api = app::programScriptCalls().api;
  api.getTrackNumber = [](int part) { return uint8_t(part + 5); };  // a byte to box
  api.tempoChange = [](int t) { g_calls.push_back("tempoChange(" + std::to_string(t) + ")"); };
  api.typeValue = [](int v, int d) { g_calls.push_back("typeValue(" + std::to_string(v) + "," + std::to_string(d) + ")"); };
  api.advanceTimeSigIndex = [](int s) { g_calls.push_back("advanceTimeSigIndex(" + std::to_string(s) + ")"); };
  api.pedalInitialize = [](int m) { g_calls.push_back("pedalInitialize(" + std::to_string(m) + ")"); };
  // Takes the byte-pointer overload, which nil also selects, so null is recorded as a word. The
  // text overload below has no such check and needs a real string.
  api.nameDispBytes = [](const unsigned char* t, int, int, int) {
    g_calls.push_back(std::string("nameDispBytes(") + (t ? reinterpret_cast<const char*>(t) : "null") + ")");
  };
  api.nameDispText = [](const char* t, int, int, int) { g_calls.push_back(std::string("nameDispText(") + t + ")"); };
  // Records the first byte and the length, which shows whether the box's contents arrived and not
  // merely a pointer.
  api.eventFromMidiIn = [](uint8_t* p, size_t n) {
    g_calls.push_back("eventFromMidiIn(" + std::to_string(p ? p[0] : -1) + "," + std::to_string(n) + ")");
  };
  api.getSongInfo = [](int n) -> api::sequencer::SeqFileListItem* {
    // One static entry serves all calls, so a caller that kept the pointer would see the next
    // song's data. Numbers other than 0 and 1 return null.
    static api::sequencer::SeqFileListItem s_item;
    s_item = {"Song" + std::to_string(n), "/rec/" + std::to_string(n)};
    return n == 0 || n == 1 ? &s_item : nullptr;
  };
  api.getTimeSigText = []() -> const unsigned char* {
    static unsigned char s_text[8] = "3 / 4";
    s_text[0] = static_cast<unsigned char>('3' + g_timeSigCalls++);  // the next call overwrites the text
    return s_text;
  };
  return api;
}

// A throwing API function, as a row of its own.
const apiCommands::Row kThrowingRow{9999, "throwingCall", "api::test::throwingCall", 0, {}, apiCommands::Result::None,
                                    [](const apiCommands::Value*, apiCommands::Value&) {
                                      throw std::runtime_error("the device is gone");
                                    }};

struct PkbdShellTest : ::testing::Test {
  // The recorders and the extra row go in before the state is created, and g_calls is cleared last
  // so that nothing recorded during setup counts.
  PkbdShellTest() {
    test::editCalls(&apiCommands::scriptCalls, &apiCommands::installScriptCalls,
                    [](apiCommands::ScriptCalls& c) { c.api = recordingApi(); });
    apiCommands::setExtraRows(&kThrowingRow, 1);
    L = apiCommands::createLuaState();
    g_calls.clear();
    g_timeSigCalls = 0;
  }
  ~PkbdShellTest() override {
    // The state is closed first, while the extra row and the recorders are still installed, so
    // finalizers run during the close see the same setup as the chunks did.
    lua_close(L);
    apiCommands::setExtraRows(nullptr, 0);
    test::editCalls(&apiCommands::scriptCalls, &apiCommands::installScriptCalls,
                    [](apiCommands::ScriptCalls& c) { c.api = app::programScriptCalls().api; });
  }
  // "OK" and the results, or "ERR" and the message, as tostring shows them.
  std::string run(const char* chunk) {
    // Both paths return the stack to this height, so chunks in one case do not disturb each other.
    // The chunk name "=repl" is what puts "repl:1:" in front of error messages.
    const int base = lua_gettop(L);
    if (luaL_loadbuffer(L, chunk, std::strlen(chunk), "=repl") != LUA_OK || lua_pcall(L, 0, LUA_MULTRET, 0) != LUA_OK) {
      std::string message = std::string("ERR\t") + lua_tostring(L, -1);
      lua_settop(L, base);
      return message;
    }
    std::string reply = "OK";
    // luaL_tolstring pushes its text, and the pop in the same step keeps lua_gettop equal to the
    // number of results while the loop runs.
    for (int i = base + 1; i <= lua_gettop(L); ++i) reply += std::string("\t") + luaL_tolstring(L, i, nullptr), lua_pop(L, 1);
    lua_settop(L, base);
    return reply;
  }
  lua_State* L = nullptr;
};
}  // namespace

TEST_F(PkbdShellTest, ArgumentsReachTheApiFunctionConverted) {
  // Fractions are cut toward zero: 99.9 gives 99 and -2.5 gives -2. Omitted arguments take
  // defaults, such as 2 for typeValue's second. getTrackNumber(4) boxes the single byte 4 + 5 = 9,
  // so length 1 passes and length 3 is refused. Refused calls expect an empty list, because the
  // API function must not be reached.
  const struct {
    const char* chunk;
    const char* reply;
    std::vector<std::string> calls;
  } cases[] = {
      {"pkbdShell.tempoChange('120')", "OK", {"tempoChange(120)"}},
      {"pkbdShell.tempoChange(99.9)", "OK", {"tempoChange(99)"}},
      {"pkbdShell.tempoChange(-2.5)", "OK", {"tempoChange(-2)"}},
      {"pkbdShell.typeValue(7)", "OK", {"typeValue(7,2)"}},
      {"pkbdShell.typeValue(7, 3)", "OK", {"typeValue(7,3)"}},
      {"pkbdShell.advanceTimeSigIndex()", "OK", {"advanceTimeSigIndex(1)"}},
      {"pkbdShell.advanceTimeSigIndex(-1)", "OK", {"advanceTimeSigIndex(-1)"}},
      {"pkbdShell.initialize()", "OK", {"pedalInitialize(1)"}},
      {"pkbdShell.nameDisp(pkbdShell.getTimeSigText(), 1, 1, 0)", "OK", {"nameDispBytes(3 / 4)"}},
      {"pkbdShell.nameDisp(nil, 1, 1, 0)", "OK", {"nameDispBytes(null)"}},
      {"pkbdShell.nameDisp('abc', 1, 1, 0)", "OK", {"nameDispText(abc)"}},
      {"pkbdShell.eventFromMidiIn(nil, -1)", "ERR\trepl:1: number must not be negative", {}},
      {"pkbdShell.eventFromMidiIn(pkbdShell.getTrackNumber(4), 1)", "OK", {"eventFromMidiIn(9,1)"}},
      {"pkbdShell.eventFromMidiIn(pkbdShell.getTrackNumber(4), 3)",
       "ERR\trepl:1: Error in api::sequencer::eventFromMidiIn (arg 2), expected 'size_t const' got 'length 3 beyond the 1 byte(s) given'",
       {}},
      {"pkbdShell.throwingCall()", "ERR\trepl:1: Error in api::test::throwingCall: the device is gone", {}},
  };
  for (const auto& c : cases) {
    // Without this, calls recorded by the previous row would be counted in this one.
    g_calls.clear();
    EXPECT_EQ(c.reply, run(c.chunk)) << c.chunk;
    EXPECT_EQ(c.calls, g_calls) << c.chunk;
  }
}

// Boxes of system storage keep the copy taken when they were made; a collected box is stale
// and fails as an argument; a second direct __gc frees nothing.
TEST_F(PkbdShellTest, BoxesKeepTheirCopiesAndStaleBoxesFail) {
  // The song list's entry is overwritten by the next call; the first box still reads its copy.
  EXPECT_EQ("OK\ttrue\tfalse", run("local a = pkbdShell.getSongInfo(0); local b = pkbdShell.getSongInfo(1)\n"
                                   "local s = pkbdShell.SeqFileListItem(); s.fileName = a.fileName\n"
                                   "local t = pkbdShell.SeqFileListItem(); t.fileName = b.fileName\n"
                                   "local u = pkbdShell.SeqFileListItem(); u.filePath = a.fileName\n"
                                   "return swig_type(a.fileName) == 'std::string *', swig_equals(a, b)"));
  // A null pointer from the API arrives in Lua as nil, not as a box around null.
  EXPECT_EQ("OK\tnil", run("return pkbdShell.getSongInfo(2)"));
  // The first call boxes "3 / 4"; the second turns the shared buffer into "4 / 4" before the box
  // is read.
  EXPECT_EQ("OK\ttrue", run("local t = pkbdShell.getTimeSigText(); pkbdShell.getTimeSigText()\n"
                            "pkbdShell.nameDisp(t, 1, 1, 0); return true"));
  EXPECT_EQ("nameDispBytes(3 / 4)", g_calls.back());  // the text as it was when boxed
  EXPECT_EQ("ERR\trepl:3: Error in eventFromMidiIn (arg 1), expected 'uint8_t *' got 'uint8_t * (collected)'",
            run("local b = pkbdShell.getTrackNumber(4); local gc = getmetatable(b).__gc\n"
                "gc(b); gc(b); gc(io.stdout)\n"
                "pkbdShell.eventFromMidiIn(b, 1)"));
  // A field getter called directly with nil in place of an instance answers nil instead of raising
  // an error.
  EXPECT_EQ("OK\tnil", run("local m = getmetatable(pkbdShell.BankProgramNumber())\n"
                           "return m['.get'].bankSelectMsb(nil)"));
}

TEST_F(PkbdShellTest, ClassesCopyFieldsAndPrintThemselves) {
  // Reading a field gives a box of type uint8_t *, and assigning that box copies the byte into the
  // other instance. The program number thus travels from a to b and on to the recorder.
  EXPECT_EQ("OK\tuint8_t *\ttrue", run("local a = pkbdShell.BankProgramNumber(); local b = pkbdShell.BankProgramNumber()\n"
                                       "pkbdShell.getMidiBankAndPcFromStylePerfIndex(37, a)\n"
                                       "b.bankSelectLsb = a.programChange\n"
                                       "pkbdShell.eventFromMidiIn(b.bankSelectLsb, 1)\n"
                                       "return swig_type(b.bankSelectLsb), a ~= b"));
  EXPECT_EQ(std::vector<std::string>{"eventFromMidiIn(5,1)"}, g_calls);  // style 37: program 5
  // The first 29 characters end just before the address, which differs from run to run.
  EXPECT_EQ("OK\t<BankProgramNumber userdata: ", run("return tostring(pkbdShell.BankProgramNumber()):sub(1, 29)"));
  // Instances refuse unknown members, whereas the module table accepts new names and reads unknown
  // ones as nil, as the last check of this case shows.
  EXPECT_EQ("ERR\trepl:1: Assignment not possible. No setter/member with this name. For custom assignments implement __setitem method.",
            run("pkbdShell.SeqFileListItem().size = 3"));
  EXPECT_EQ("ERR\trepl:1: Error in api::midi::BankProgramNumber::BankProgramNumber expected 0..0 args, got 1",
            run("pkbdShell.BankProgramNumber(1)"));
  // The setter's caller is the instance's metamethod, not a script line: no position.
  EXPECT_EQ("ERR\tError in api::midi::BankProgramNumber::bankSelectMsb (arg 2), expected 'uint8_t' got 'number'",
            run("pkbdShell.BankProgramNumber().bankSelectMsb = 3"));
  EXPECT_EQ("OK\tnil\t5", run("pkbdShell.myValue = 5; return pkbdShell.noSuchName, pkbdShell.myValue"));
}

// An error value without a text form gets a fixed text; the host goes on.
TEST(ScriptHostTest, ErrorValuesWithoutTextAndMissingFiles) {
  // This case is outside the fixture, so it creates and closes its own state, and the same state
  // runs all the scripts, showing that it stays usable after each error.
  lua_State* L = apiCommands::createLuaState();
  ASSERT_NE(nullptr, L);
  const std::string missing = testing::TempDir() + "/no-such-shell.lua";
  testing::internal::CaptureStdout();
  apiCommands::runShellScript(L, missing.c_str());
  EXPECT_EQ("cannot open " + missing + ": No such file or directory\n", testing::internal::GetCapturedStdout());
  for (const char* body : {"error({})", "error(nil)", "error()"}) {
    const std::string path = testing::TempDir() + "/shell-error.lua";
    FILE* f = std::fopen(path.c_str(), "w");
    std::fputs(body, f);
    // Closing flushes the text to disk before the script host opens the file by its path.
    std::fclose(f);
    testing::internal::CaptureStdout();
    apiCommands::runShellScript(L, path.c_str());
    // error() without an argument raises nil, so it prints the same line as error(nil).
    EXPECT_EQ(std::string(body) == "error({})" ? "(error object is a table value)\n" : "(error object is a nil value)\n",
              testing::internal::GetCapturedStdout());
    std::remove(path.c_str());
  }
  lua_close(L);
}
