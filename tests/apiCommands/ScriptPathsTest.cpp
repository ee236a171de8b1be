// Paths that the script hands pkbdShell stay inside the folders their functions allow, on a
// board folder of the test's own with files of the host beside it that no call may touch.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "apiCommands/LuaWrappers.h"
#include "apiCommands/ScriptCalls.h"
#include "apiCommands/ScriptHost.h"
#include "app/BoardRoot.h"
#include "app/sequencer/SequencerApi.h"
#include "app/sequencer/SongSequencer.h"
#include "support/app/EditCalls.h"
#include "app/ProgramSeams.h"

namespace {

// T/board is the board root, its preset folder the working directory; T/victim and
// T/victimdir/keep are the host's own files.
class ScriptPathsTest : public testing::Test {
 protected:
  ScriptPathsTest() {
    char sz[] = "/tmp/m52600-scriptpathXXXXXX";
    m_sTop = mkdtemp(sz) ? sz : "";
    for (const char* psz : {"/board/home/root/tmp/rec", "/board/home/root/usb", "/victimdir"})
      EXPECT_EQ(0, std::system(("mkdir -p '" + m_sTop + psz + "'").c_str()));
    put("/victim", "host file");
    put("/victimdir/keep", "host file");
    put("/board/home/root/tmp/settingData2.json", "{}");
    EXPECT_TRUE(app::setBoardRoot((m_sTop + "/board").c_str()));
    EXPECT_TRUE(app::enterPresetFolder());
    initSongSequencer();
    test::editCalls(&apiCommands::scriptCalls, &apiCommands::installScriptCalls,
                    [](apiCommands::ScriptCalls& c) { c.api = app::programScriptCalls().api; });
    L = apiCommands::createLuaState();
  }
  ~ScriptPathsTest() override {
    lua_close(L);
    if (chdir("/") != 0) ADD_FAILURE() << "chdir";
    std::system(("rm -rf '" + m_sTop + "'").c_str());
  }
  void put(const std::string& sPath, const std::string& sText) { std::ofstream(m_sTop + sPath) << sText; }
  std::string get(const std::string& sPath) const {
    std::ifstream oIn(m_sTop + sPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(oIn), std::istreambuf_iterator<char>());
  }
  bool exists(const std::string& sPath) const {
    struct stat t;
    return lstat((m_sTop + sPath).c_str(), &t) == 0;
  }
  // Runs the chunk: "OK" and its results, or the error; what it printed after a tab.
  std::string run(const std::string& sChunk) {
    testing::internal::CaptureStdout();
    std::string s = "OK";
    if (luaL_loadbuffer(L, sChunk.data(), sChunk.size(), "=script") != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK)
      s = std::string("ERR ") + lua_tostring(L, -1);
    else if (!lua_isnil(L, -1))
      s += " " + std::string(luaL_tolstring(L, -1, nullptr)), lua_pop(L, 1);
    lua_settop(L, 0);
    return s + "\t" + testing::internal::GetCapturedStdout();
  }
  std::string m_sTop;
  lua_State* L = nullptr;
};

TEST_F(ScriptPathsTest, SaveSmfWritesOnlyIntoTheSongFolderOrOntoTheStick) {
  ASSERT_EQ(0, symlink((m_sTop + "/victimdir").c_str(), (m_sTop + "/board/home/root/tmp/rec/out").c_str()));
  ASSERT_EQ(0, symlink("../../../../../victimdir", (m_sTop + "/board/home/root/tmp/rec/rel").c_str()));
  const char* const kapszRefused[] = {
      "../../../../victim",                          // out of the board root from the working directory
      "/home/root/tmp/rec/../../../../../victim",    // the same from an absolute path
      "/home/root/tmp/settingData2.json",            // on the board, outside the song folder
      "rec/out/keep",                                // through a link to a host folder
      "rec/rel/keep",                                // through a relative link climbing out
      "/home/root/tmp/rec/UserSong_1/../../settingData2.json",
      "",
  };
  for (const char* psz : kapszRefused) {
    SCOPED_TRACE(psz);
    const std::string sSaid = run(std::string("pkbdShell.saveSmf('") + psz + "')");
    EXPECT_EQ(0u, sSaid.find("OK\t")) << sSaid;
    EXPECT_NE(std::string::npos, sSaid.find("[Seq] save: ")) << sSaid;
    EXPECT_NE(std::string::npos, sSaid.find(" refused: ")) << sSaid;
    EXPECT_EQ("host file", get("/victim"));
    EXPECT_EQ("host file", get("/victimdir/keep"));
    EXPECT_EQ("{}", get("/board/home/root/tmp/settingData2.json"));
  }
  EXPECT_EQ(0, api::sequencer::saveSmf("rec/../rec/UserSong_9"));
  EXPECT_EQ(0, api::sequencer::saveSmf("/home/root/usb/song.mid"));
  EXPECT_EQ("MThd", get("/board/home/root/tmp/rec/UserSong_9").substr(0, 4));
  EXPECT_EQ("MThd", get("/board/home/root/usb/song.mid").substr(0, 4));
  // nil is no path: nothing is written and nothing fails.
  EXPECT_EQ(0u, run("pkbdShell.saveSmf(nil)").find("OK\t"));
}

TEST_F(ScriptPathsTest, LoadSmfAndAudioOpenFileReadOnlyFromTheDataFolderOrTheStick) {
  ASSERT_EQ(0, api::sequencer::saveSmf("/home/root/usb/song.mid"));
  EXPECT_EQ(0, std::system(("cp '" + m_sTop + "/board/home/root/usb/song.mid' '" + m_sTop + "/victim.mid'").c_str()));
  const std::string sSaid = run("pkbdShell.prepareLoadSmf(); return pkbdShell.loadSmf('../../../../victim.mid')");
  EXPECT_EQ(0u, sSaid.find("OK -2.0\t")) << sSaid;
  EXPECT_NE(std::string::npos, sSaid.find("[Seq] load: ../../../../victim.mid refused: outside /home/root/tmp and /home/root/usb"))
      << sSaid;
  EXPECT_EQ(0u, run("return pkbdShell.loadSmf('/home/root/usb/song.mid')").find("OK 0.0\t"));
  const std::string sAudio = run("return pkbdShell.audioOpenFile('../../../../victim.wav')");
  EXPECT_EQ(0u, sAudio.find("OK 2.0\t")) << sAudio;
  EXPECT_NE(std::string::npos, sAudio.find("[Audio] open: ../../../../victim.wav refused")) << sAudio;
  // The preset readers the script may call.
  const std::string sPresets = run("pkbdShell.appendChordVariationResource('/home/root/usb/../../../../victim')\n"
                                   "pkbdShell.appendStylePerformanceData('../../../../victim')");
  EXPECT_NE(std::string::npos, sPresets.find("appendChordVariationResource - /home/root/usb/../../../../victim refused: outside"))
      << sPresets;
  EXPECT_NE(std::string::npos, sPresets.find("appendStylePerformanceData - ../../../../victim refused: outside")) << sPresets;
}

}  // namespace
