#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "Utility/FileUtil.h"
#include "services/DeviceTestKit.h"
#include "services/UserDataFiles.h"

namespace {

constexpr const char* kRec = "/home/root/tmp/rec/";
constexpr const char* kSetLists = "/home/root/tmp/SetList/";
constexpr const char* kPresets = "/home/root/tmp/Preset_SetList/";

std::string SetListName(int n) {
  char sz[32];
  std::snprintf(sz, sizeof sz, "SetListData_%02d.json", n);
  return sz;
}

// Runs the reset with the working folder inside the board, where a command smuggled in a name
// would leave its files; answers the output.
std::string Reset(const test::TempBoard& rkBoard, int& rnFailed) {
  char szCwd[4096];
  const bool bCwd = getcwd(szCwd, sizeof szCwd) != nullptr;
  EXPECT_EQ(0, chdir(rkBoard.path(kRec).c_str()));
  testing::internal::CaptureStdout();
  rnFailed = factoryResetUserData();
  const std::string sOut = testing::internal::GetCapturedStdout();
  if (bCwd) {
    EXPECT_EQ(0, chdir(szCwd));
  }
  return sOut;
}

}  // namespace

TEST(UserDataFilesTest, FactoryResetRemovesUserSongsRunsNothingAndRestoresThePresetSetLists) {
  test::MadeBoard oBoard;
  ASSERT_TRUE(oBoard.made());
  const char* const kapszSongs[] = {"UserSong_a b", "UserSong_$(touch x)", "UserSong_`touch y`"};
  // The names go to no shell here either: the folder first, then the files written directly.
  oBoard.write(std::string(kRec) + "Other.mid", "MThd");
  for (const char* psz : kapszSongs) std::ofstream(oBoard.path(kRec) + psz) << "MThd";
  oBoard.write(std::string(kRec) + "UserSong_d/inside.mid", "MThd");  // a folder stays, and what it holds
  // The user's own set lists: 05 has a preset, 41 has none.
  oBoard.write(kSetLists + SetListName(5), "{\"mine\": 5}");
  oBoard.write(kSetLists + SetListName(41), "{\"mine\": 41}");
  oBoard.write("/home/root/tmp/settingData2.json", "{}");
  clearFactoryResetDone();

  int nFailed = -1;
  const std::string sOut = Reset(oBoard, nFailed);
  EXPECT_EQ(0, nFailed);
  EXPECT_EQ("", sOut);
  EXPECT_EQ(1, isFactoryResetDone());
  for (const char* psz : kapszSongs) EXPECT_FALSE(fileExists(oBoard.path(kRec) + psz)) << psz;
  EXPECT_TRUE(fileExists(oBoard.path(kRec) + "UserSong_d/inside.mid"));
  EXPECT_TRUE(fileExists(oBoard.path(kRec) + "Other.mid"));
  for (const char* psz : {"x", "y"}) {
    EXPECT_FALSE(fileExists(oBoard.path(kRec) + psz)) << psz << " was made by a shell";
    EXPECT_FALSE(fileExists(oBoard.path("/home/root/tmp/") + psz)) << psz;
  }
  EXPECT_FALSE(fileExists(oBoard.path("/home/root/tmp/settingData2.json")));
  // Exactly the 40 presets, byte for byte; the user's 41 stays.
  for (int n = 1; n <= 40; ++n) {
    const std::string sPreset = oBoard.read(kPresets + SetListName(n));
    ASSERT_FALSE(sPreset.empty()) << n;
    EXPECT_EQ(sPreset, oBoard.read(kSetLists + SetListName(n))) << n;
  }
  EXPECT_EQ("{\"mine\": 41}", oBoard.read(kSetLists + SetListName(41)));
  EXPECT_FALSE(fileExists(oBoard.path(kSetLists) + SetListName(42)));
}

TEST(UserDataFilesTest, TheResetCountsAndPrintsFailedStepsAndStillEnds) {
  test::TempBoard oBoard;
  // Nothing to remove: no songs folder, no settings file; two presets whose folder is a file.
  oBoard.write(kPresets + SetListName(1), "{}");
  oBoard.write(kPresets + SetListName(2), "{}");
  oBoard.write("/home/root/tmp/SetList", "not a folder");
  oBoard.write(std::string(kRec) + ".keep", "");
  clearFactoryResetDone();
  int nFailed = -1;
  const std::string sOut = Reset(oBoard, nFailed);
  EXPECT_EQ(2, nFailed);
  EXPECT_NE(std::string::npos, sOut.find("[FactoryReset] cannot restore SetListData_01.json")) << sOut;
  EXPECT_NE(std::string::npos, sOut.find("[FactoryReset] cannot restore SetListData_02.json")) << sOut;
  EXPECT_NE(std::string::npos, sOut.find("[FactoryReset] 2 step(s) failed")) << sOut;
  EXPECT_EQ(1, isFactoryResetDone());
  EXPECT_EQ("not a folder", oBoard.read("/home/root/tmp/SetList"));

  // A set-list folder that is gone is made again.
  test::TempBoard oNoFolder;
  oNoFolder.write(kPresets + SetListName(3), "{\"preset\": 3}");
  EXPECT_EQ(0, factoryResetUserData());
  EXPECT_EQ("{\"preset\": 3}", oNoFolder.read(kSetLists + SetListName(3)));

  // An empty board: nothing there, nothing fails, the flag is set.
  test::TempBoard oEmpty;
  clearFactoryResetDone();
  EXPECT_EQ(0, isFactoryResetDone());
  testing::internal::CaptureStdout();
  EXPECT_EQ(0, factoryResetUserData());
  EXPECT_EQ("", testing::internal::GetCapturedStdout());
  EXPECT_EQ(1, isFactoryResetDone());
}

// The song folder a link to another folder: the reset removes nothing there. The start-up
// removes the temporary files other processes left in the data, set-list and song folders, and
// keeps this process's own.
TEST(UserDataFilesTest, TheResetFollowsNoLinkAndTheStartRemovesKilledWritesLeftovers) {
  test::TempBoard oBoard;
  oBoard.write("/home/root/victim/UserSong_1", "theirs");
  oBoard.write("/home/root/tmp/.keep", "");
  ASSERT_EQ(0, symlink("../victim", oBoard.path("/home/root/tmp/rec").c_str()));
  factoryResetUserData();
  EXPECT_EQ("theirs", oBoard.read("/home/root/victim/UserSong_1"));

  ASSERT_EQ(0, unlink(oBoard.path("/home/root/tmp/rec").c_str()));
  const std::string sOwn = unfinishedWriteName();
  const char* const kapszLeft[] = {"/home/root/tmp/.m52600-part-0123456789abcdef-0", "/home/root/tmp/settingData2.json.tmp812-0",
                                   "/home/root/tmp/SetList/.m52600-part-0123456789abcdef-1",
                                   "/home/root/tmp/rec/.m52600-part-0123456789abcdef-2"};
  for (const char* psz : kapszLeft) oBoard.write(psz, "half");
  oBoard.write("/home/root/tmp/" + sOwn, "being written");
  oBoard.write("/home/root/tmp/rec/UserSong_3", "MThd");
  EXPECT_EQ(4, removeUnfinishedWritesAtStart());
  for (const char* psz : kapszLeft) EXPECT_FALSE(fileExists(oBoard.path(psz))) << psz;
  EXPECT_TRUE(fileExists(oBoard.path("/home/root/tmp/" + sOwn)));
  EXPECT_TRUE(fileExists(oBoard.path("/home/root/tmp/rec/UserSong_3")));
}
