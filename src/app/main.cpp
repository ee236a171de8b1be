#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "app/BoardRoot.h"
#include "app/ProgramSeams.h"
#include "app/RequiredEntries.h"
#include "app/Startup.h"
#include "services/UserDataFiles.h"
#include "ui/UiRuntime.h"

// The instrument's entry. On the board it takes no arguments; on the host "--board-root DIR"
// names the folder that stands in for the board's file system, and the working directory
// becomes its preset folder.
int main(int nArgc, char** ppszArgv) {
  // Whole lines as they happen, also when standard output is a pipe to a logger.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // Before any thread starts: only the UI's tick thread takes the timer's signal.
  m52600::ui::blockTickSignal();
  app::installProgramSeams();
  if (app::reportUninstalledEntries() != 0) return 1;
  for (int i = 1; i < nArgc; ++i) {
    if (std::strcmp(ppszArgv[i], "--board-root") == 0 && i + 1 < nArgc) {
      if (!app::setBoardRoot(ppszArgv[++i])) return 2;
    } else {
      std::printf("usage: m52600 [--board-root DIR]\n");
      return 2;
    }
  }
  if (!app::boardRoot().empty() && !app::enterPresetFolder()) return 2;
  // What a killed write left behind, before anything writes.
  removeUnfinishedWritesAtStart();
  const int nStatus = app::startUp();
  // The other threads still run: end without running static destructors under them.
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(nStatus);
}
