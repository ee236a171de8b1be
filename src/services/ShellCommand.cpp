#include "services/ShellCommand.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

int runShellCommand(const char* pszCommandLine) {
  if (!pszCommandLine) return 0;
  char szShell[] = "/bin/sh";
  char szFlag[] = "-c";
  char* apszArgv[] = {szShell, szFlag, const_cast<char*>(pszCommandLine), nullptr};
  pid_t nPid;
  if (posix_spawn(&nPid, szShell, nullptr, nullptr, apszArgv, environ) != 0) return 0;
  int nStatus = 0;
  pid_t nDone;
  do {
    nDone = waitpid(nPid, &nStatus, 0);
  } while (nDone < 0 && errno == EINTR);
  return nDone == nPid && WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0 ? 1 : 0;
}
