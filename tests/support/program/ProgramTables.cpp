// Every test of the application layers starts as the program does: the tables through which
// a layer calls up into the ones above it hold the program's own entries (the composition
// root's), installed before main. A test that proves a part alone installs its fakes over them.
#include "app/ServiceTables.h"

namespace test {
namespace {
[[maybe_unused]] const bool g_bInstalled = [] {
  app::installServiceCalls();
  return true;
}();
}  // namespace
}  // namespace test
