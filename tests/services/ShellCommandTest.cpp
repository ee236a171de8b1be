#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "services/ShellCommand.h"

namespace {
std::string TempFile(const char* pszTag) { return "/tmp/m52600-shell-" + std::string(pszTag) + std::to_string(getpid()); }

std::string ReadAndRemove(const std::string& sFile) {
  std::ifstream oIn(sFile);
  std::stringstream o;
  o << oIn.rdbuf();
  unlink(sFile.c_str());
  return o.str();
}
}  // namespace

TEST(ShellCommandTest, OneOnlyWhenTheLineRanAndExitedWithStatusZero) {
  struct SCase {
    const char* m_pszLine;
    int m_nResult;
  };
  const SCase kaCases[] = {
      {"true", 1}, {"exit 0", 1}, {"exit 1", 0}, {"exit 3", 0}, {"false", 0},
      {"kill -9 $$", 0},  // ended by a signal
      {"kill -TERM $$", 0},
      {"/no/such/program", 0},
      {"", 1},
  };
  for (const SCase& rk : kaCases) EXPECT_EQ(rk.m_nResult, runShellCommand(rk.m_pszLine)) << rk.m_pszLine;
  EXPECT_EQ(0, runShellCommand(nullptr));
  // The line is the shell's: redirection and quoting work.
  const std::string sFile = TempFile("line");
  ASSERT_EQ(1, runShellCommand(("echo 'a b' > " + sFile).c_str()));
  EXPECT_EQ("a b\n", ReadAndRemove(sFile));
}

TEST(ShellCommandTest, ChildStartsWithNothingBlockedOrIgnoredWhateverTheCallerHas) {
  sigset_t tBlock;
  sigemptyset(&tBlock);
  sigaddset(&tBlock, SIGTERM);
  sigaddset(&tBlock, SIGUSR1);
  sigaddset(&tBlock, SIGCHLD);
  ASSERT_EQ(0, pthread_sigmask(SIG_BLOCK, &tBlock, nullptr));
  signal(SIGPIPE, SIG_IGN);
  signal(SIGINT, SIG_IGN);
  const std::string sFile = TempFile("signals");
  ASSERT_EQ(1, runShellCommand(("grep -E '^Sig(Blk|Ign)' /proc/self/status > " + sFile).c_str()));
  // The standard signals 1..31; the C library keeps a few real-time ones to itself.
  std::istringstream oIn(ReadAndRemove(sFile));
  std::string sName, sMask;
  int nLines = 0;
  while (oIn >> sName >> sMask) {
    ++nLines;
    EXPECT_EQ(0u, std::stoull(sMask, nullptr, 16) & 0x7FFFFFFFull) << sName << " " << sMask;
  }
  EXPECT_EQ(2, nLines);
  // A child that the caller's blocked SIGTERM would have spared still ends by it.
  EXPECT_EQ(0, runShellCommand("kill -TERM $$; sleep 5"));
  signal(SIGPIPE, SIG_DFL);
  signal(SIGINT, SIG_DFL);
  pthread_sigmask(SIG_UNBLOCK, &tBlock, nullptr);
}

TEST(ShellCommandTest, ChildHoldsNoDescriptorOpenedWithCloseOnExec) {
  // A number nothing else in the process uses.
  const int nOpened = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int nOurs = fcntl(nOpened, F_DUPFD_CLOEXEC, 200);
  close(nOpened);
  ASSERT_GE(nOurs, 200);
  const std::string sFile = TempFile("fds");
  // The shell's own descriptors.
  ASSERT_EQ(1, runShellCommand(("exec > " + sFile + "; for f in /proc/$$/fd/*; do echo ${f##*/}; done").c_str()));
  std::istringstream oIn(ReadAndRemove(sFile));
  std::string sFd;
  while (oIn >> sFd) EXPECT_NE(std::to_string(nOurs), sFd) << "the child holds our descriptor";
  close(nOurs);
}

TEST(ShellCommandTest, QuotedWordsReachTheCommandAsTheyStand) {
  const char* const kapszWords[] = {"plain", "two words", "it's", "$(touch /tmp/m52600-never)", "`id`", "a;b|c&d",
                                    "\"double\"", "back\\slash", "", "'"};
  for (const char* psz : kapszWords) {
    const std::string sFile = TempFile("quote");
    ASSERT_EQ(1, runShellCommand(("printf %s " + shellQuote(psz) + " > " + shellQuote(sFile)).c_str())) << psz;
    EXPECT_EQ(psz, ReadAndRemove(sFile));
  }
  EXPECT_NE(0, access("/tmp/m52600-never", F_OK));
}
