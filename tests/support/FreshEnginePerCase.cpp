// Every test case of an executable meets the engine as a fresh process would: after each case
// the kernel is stopped, its queued diagnostics written out and the engine's statics reset,
// so the cases pass alike one process each (ctest) and all in one process.
#include <gtest/gtest.h>

#include "Varix/Interfaces/TMI/KernelHostPort.h"
#include "support/KernelHarness.h"
#include "support/RouterTestKit.h"

namespace test {
namespace {
class CFreshEngineListener : public testing::EmptyTestEventListener {
  void OnTestEnd(const testing::TestInfo&) override {
    CKernelHostPort& roPort = CKernelHostPort::Instance();
    roPort.Stop();
    roPort.DrainDiagnostics();
    roPort.ResetStatics();
    Log().clear();
    routertest::Receipts().clear();
  }
};

[[maybe_unused]] const bool g_bInstalled = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new CFreshEngineListener());
  return true;
}();
}  // namespace
}  // namespace test
