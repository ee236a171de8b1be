// The device services' tables as the composition root fills them: every entry installed, and
// one left out named at start-up.
#include <gtest/gtest.h>

#include "app/ServiceTables.h"
#include "services/UiCalls.h"

namespace {

TEST(ServiceTablesTest, ProgramFillsEveryEntryAndStartUpNamesOneLeftOut) {
  const services::UiCalls tProgram = app::programUiCalls();
  services::installUiCalls(tProgram);
  testing::internal::CaptureStdout();
  EXPECT_EQ(0, services::reportMissingUiCalls());
  EXPECT_EQ("", testing::internal::GetCapturedStdout());

  services::UiCalls tMissing = tProgram;
  tMissing.stopSongPlayback = nullptr;
  services::installUiCalls(tMissing);
  testing::internal::CaptureStdout();
  EXPECT_EQ(1, services::reportMissingUiCalls());
  EXPECT_EQ("[Start] services::UiCalls.stopSongPlayback is not installed\n", testing::internal::GetCapturedStdout());
  services::installUiCalls(tProgram);
}

}  // namespace
