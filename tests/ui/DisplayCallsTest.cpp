// The composition root fills every entry of the display model's calls; one left out is named.
#include <gtest/gtest.h>

#include "app/ProgramSeams.h"
#include "ui/core/DisplayCalls.h"

namespace {

TEST(DisplayCallsTest, TheRootFillsEveryEntryAndOneLeftOutIsNamed) {
  app::installProgramDisplayCalls();
  testing::internal::CaptureStdout();
  EXPECT_EQ(0, ui_core::reportMissingDisplayCalls());
  EXPECT_EQ("", testing::internal::GetCapturedStdout());

  const ui_core::DisplayCalls saved = ui_core::displayCalls();
  ui_core::DisplayCalls calls = saved;
  calls.transposeSetting = nullptr;
  ui_core::installDisplayCalls(calls);
  testing::internal::CaptureStdout();
  EXPECT_EQ(1, ui_core::reportMissingDisplayCalls());
  EXPECT_EQ("[Start] DisplayCalls.transposeSetting is not installed\n", testing::internal::GetCapturedStdout());
  ui_core::installDisplayCalls(saved);
}

}  // namespace
