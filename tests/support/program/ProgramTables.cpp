// The composition root's own entries of the tables the tests run on as the program does,
// installed before main in every executable that links the application (the display model's
// frames reach the panel link, the script module its API functions...), and the logging pages
// as the page factory. A test that records a table installs its own over them.
#include "app/ProgramSeams.h"
#include "support/program/LoggingPage.h"
#include "ui/PageManager.h"

namespace {
const bool g_bInstalled = (app::installProgramCalls(), m52600::ui::setPageFactory(&m52600::ui::buildLoggingPage), true);
}  // namespace
