// The composition root's own entries of the tables the tests run on as the program does,
// installed before main in every executable that links the application: the display model's
// frames reach the panel link, the UI runtime reaches the ensemble and the USB media state,
// the script module its API functions; the pages are logging pages. A test that records a table installs its own over them.
#include "apiCommands/ScriptApi.h"
#include "app/ProgramSeams.h"
#include "support/program/LoggingPage.h"
#include "ui/PageManager.h"
#include "ui/UiServices.h"

namespace {
const bool g_bInstalled = (app::installProgramDisplayCalls(),
                           m52600::ui::installUiServices(m52600::ui::uiServiceFunctions()),
                           apiCommands::installScriptApi(apiCommands::scriptApiFunctions()),
                           m52600::ui::setPageFactory(&m52600::ui::buildLoggingPage), true);
}  // namespace
