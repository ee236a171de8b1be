// Every test of the application layers starts as the program does: the tables through which
// a layer calls up into the ones above it hold the program's own entries (the composition
// root's), installed before main, and the logging pages are the page factory. A test that
// proves a part alone installs its fakes over them.
#include "app/ProgramSeams.h"
#include "app/ServiceTables.h"
#include "support/program/LoggingPage.h"
#include "ui/PageManager.h"

namespace test {
namespace {
[[maybe_unused]] const bool g_bInstalled = [] {
  app::installProgramCalls();
  app::installServiceCalls();
  m52600::ui::setPageFactory(&m52600::ui::buildLoggingPage);
  return true;
}();
}  // namespace
}  // namespace test
