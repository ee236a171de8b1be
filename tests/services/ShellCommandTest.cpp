#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "services/ShellCommand.h"

TEST(ShellCommandTest, OneOnlyWhenTheLineRanAndExitedWithStatusZero) {
  struct SCase {
    const char* m_pszLine;
    int m_nResult;
  };
  const SCase kaCases[] = {
      {"true", 1}, {"exit 0", 1}, {"exit 3", 0}, {"false", 0}, {"kill -9 $$", 0}, {"/no/such/program", 0}, {"", 1},
  };
  for (const SCase& rk : kaCases) EXPECT_EQ(rk.m_nResult, runShellCommand(rk.m_pszLine)) << rk.m_pszLine;
  EXPECT_EQ(0, runShellCommand(nullptr));
  // The line is the shell's: redirection and quoting work.
  const std::string sFile = "/tmp/m52600-shell-" + std::to_string(getpid());
  ASSERT_EQ(1, runShellCommand(("echo 'a b' > " + sFile).c_str()));
  std::string sLine;
  std::getline(std::ifstream(sFile), sLine);
  EXPECT_EQ("a b", sLine);
  unlink(sFile.c_str());
}
