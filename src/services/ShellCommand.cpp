#include "services/ShellCommand.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>

extern char** environ;

namespace {
// Spawn attributes for every child: ids reset, nothing blocked, every catchable signal at its
// default (a parent that ignores SIGPIPE or SIGCHLD must not pass that on to the tools).
struct SSpawnAttributes {
  posix_spawnattr_t m_tAttr;
  bool m_bReady = false;
  SSpawnAttributes() {
    if (posix_spawnattr_init(&m_tAttr) != 0) return;
    sigset_t tEmpty;
    sigset_t tAll;
    sigemptyset(&tEmpty);
    sigfillset(&tAll);
    m_bReady = posix_spawnattr_setflags(&m_tAttr, POSIX_SPAWN_RESETIDS | POSIX_SPAWN_SETSIGMASK |
                                                      POSIX_SPAWN_SETSIGDEF) == 0 &&
               posix_spawnattr_setsigmask(&m_tAttr, &tEmpty) == 0 &&
               posix_spawnattr_setsigdefault(&m_tAttr, &tAll) == 0;
  }
};

const posix_spawnattr_t* SpawnAttributes() {
  static SSpawnAttributes s_tAttributes;  // read-only after its first use
  return s_tAttributes.m_bReady ? &s_tAttributes.m_tAttr : nullptr;
}
}  // namespace

int runShellCommand(const char* pszCommandLine) {
  if (!pszCommandLine) return 0;
  const posix_spawnattr_t* ptAttr = SpawnAttributes();
  if (!ptAttr) return 0;
  char szShell[] = "/bin/sh";
  char szFlag[] = "-c";
  char* apszArgv[] = {szShell, szFlag, const_cast<char*>(pszCommandLine), nullptr};
  pid_t nPid;
  if (posix_spawn(&nPid, szShell, nullptr, ptAttr, apszArgv, environ) != 0) return 0;
  int nStatus = 0;
  pid_t nDone;
  do {
    nDone = waitpid(nPid, &nStatus, 0);
  } while (nDone < 0 && errno == EINTR);
  if (nDone < 0) {
    std::perror("waitpid");
    return 0;
  }
  return WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0 ? 1 : 0;
}

std::string shellQuote(const std::string& sWord) {
  std::string sQuoted = "'";
  for (char c : sWord) {
    if (c == '\'')
      sQuoted += "'\\''";
    else
      sQuoted += c;
  }
  sQuoted += '\'';
  return sQuoted;
}
