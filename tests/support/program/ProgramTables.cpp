// The composition root's own entries of the tables the tests run on as the program does,
// installed before main in every executable that links the application: the display model's
// frames reach the panel link. A test that records a table installs its own over them.
#include "app/ProgramSeams.h"

namespace {
const bool g_bInstalled = (app::installProgramDisplayCalls(), true);
}  // namespace
