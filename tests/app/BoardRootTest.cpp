/*
 * Tries good and bad paths as the board root on a real temporary folder, then checks that board
 * paths and the preset folder are built from the one accepted.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/BoardRoot.h"

TEST(BoardRootTest, FolderIsCheckedOnceAndPrefixesEveryBoardPath) {
  char szRoot[] = "/tmp/m52600-rootXXXXXX";
  ASSERT_NE(nullptr, mkdtemp(szRoot));
  const std::string sRoot = szRoot;
  const std::string sFile = sRoot + "/file";
  std::fclose(std::fopen(sFile.c_str(), "w"));
  // This folder really exists, so its case below is refused for the space in its name and not
  // because the folder is missing.
  const std::string sOdd = sRoot + "/a b";
  ASSERT_EQ(0, mkdir(sOdd.c_str(), 0755) == 0 ? 0 : -1);
  struct SCase {
    std::string m_sFolder;
    bool m_bTaken;
  };
  // The accepted folders come last, so the root read after the loop is the one set by the final
  // case.
  const SCase kaCases[] = {
      {"relative/board", false},   {"", false},         {"/", false},  {"///", false},
      {sRoot + "/missing", false}, {sFile, false},      {sOdd, false}, {sRoot + "/x;rm -rf", false},
      {sRoot + "/$(id)", false},   {sRoot + "/", true}, {sRoot, true},
  };
  testing::internal::CaptureStdout();
  for (const SCase& rk : kaCases) EXPECT_EQ(rk.m_bTaken, app::setBoardRoot(rk.m_sFolder.c_str())) << rk.m_sFolder;
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(sRoot, app::boardRoot());
  EXPECT_EQ(sRoot + "/home/root/tmp/TM-62_defaultCV.bin", app::boardPath("/home/root/tmp/TM-62_defaultCV.bin"));
  // A refused folder leaves the root as it was.
  EXPECT_FALSE(app::setBoardRoot("/"));
  EXPECT_EQ(sRoot, app::boardRoot());

  const std::string sPresets = sRoot + "/home/root/tmp";
  ASSERT_EQ(0, system(("mkdir -p " + sPresets).c_str()));
  char szWas[4096];
  ASSERT_NE(nullptr, getcwd(szWas, sizeof szWas));
  ASSERT_TRUE(app::enterPresetFolder());
  char szNow[4096];
  ASSERT_NE(nullptr, getcwd(szNow, sizeof szNow));
  EXPECT_EQ(sPresets, std::string(szNow));
  // The working directory belongs to the whole process, so it is restored before the folder it
  // stands in is deleted.
  ASSERT_EQ(0, chdir(szWas));
  ASSERT_EQ(0, system(("rm -rf " + sRoot).c_str()));
}
