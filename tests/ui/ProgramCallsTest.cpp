// The composition root fills every entry of the display model's, the UI's and the script
// binding's interfaces; start-up names one left out, in its one line.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "apiCommands/ScriptCalls.h"
#include "app/ProgramSeams.h"
#include "app/RequiredEntries.h"
#include "support/app/EditCalls.h"
#include "ui/FrontCalls.h"
#include "ui/SystemCalls.h"
#include "ui/core/DisplayCalls.h"

namespace {
namespace ui = m52600::ui;

// Serves as setup and as repair: installing again puts back an entry that a case has set to null.
void installAll() { app::installProgramCalls(); }

// What start-up reports of these tables alone, and of all of them (the other layers' tables
// are the other tests' matter: only the one more line counts here).
int reportOwnTables() {
  // The sum counts missing entries across the four tables, so zero means that all of them are
  // complete.
  return ui_core::reportMissingDisplayCalls() + ui::reportMissingFrontCalls() + ui::reportMissingSystemCalls() +
         apiCommands::reportMissingScriptCalls();
}

TEST(ProgramCallsTest, TheRootFillsEveryEntryAndStartUpNamesOneLeftOut) {
  installAll();
  testing::internal::CaptureStdout();
  EXPECT_EQ(0, reportOwnTables());
  EXPECT_EQ("", testing::internal::GetCapturedStdout());
  testing::internal::CaptureStdout();
  // Other layers' tables may be unfilled in this test, so their count and printed text are taken
  // as the baseline that the cases are measured against.
  const int nOthers = app::reportUninstalledEntries();
  const std::string sOthers = testing::internal::GetCapturedStdout();

  const struct {
    const char* pszLine;
    std::function<void()> fnLeaveOut;
  } kCases[] = {
      {"[Start] DisplayCalls.transposeSetting is not installed\n",
       [] {
         // The table is copied, one entry is nulled in the copy, and the whole is installed again.
         // The other cases do the same through editCalls, given the table's getter, its installer
         // and the change.
         ui_core::DisplayCalls t = ui_core::displayCalls();
         t.transposeSetting = nullptr;
         ui_core::installDisplayCalls(t);
       }},
      {"[Start] FrontCalls.usbMedia.getUsbMediaState is not installed\n",
       [] {
         test::editCalls(&ui::frontCalls, &ui::installFrontCalls,
                         [](ui::FrontCalls& c) { c.usbMedia.getUsbMediaState = nullptr; });
       }},
      {"[Start] SystemCalls.buildPage is not installed\n",
       [] {
         test::editCalls(&ui::systemCalls, &ui::installSystemCalls, [](ui::SystemCalls& c) { c.buildPage = nullptr; });
       }},
      {"[Start] SystemCalls.systemPages.applySetListStage3 is not installed\n",
       [] {
         test::editCalls(&ui::systemCalls, &ui::installSystemCalls,
                         [](ui::SystemCalls& c) { c.systemPages.applySetListStage3 = nullptr; });
       }},
      {"[Start] ScriptCalls.api.chord is not installed\n",
       [] {
         test::editCalls(&apiCommands::scriptCalls, &apiCommands::installScriptCalls,
                         [](apiCommands::ScriptCalls& c) { c.api.chord = nullptr; });
       }},
      {"[Start] ScriptCalls.host.waitForEngine is not installed\n",
       [] {
         test::editCalls(&apiCommands::scriptCalls, &apiCommands::installScriptCalls,
                         [](apiCommands::ScriptCalls& c) { c.host.waitForEngine = nullptr; });
       }},
  };
  for (const auto& rk : kCases) {
    SCOPED_TRACE(rk.pszLine);
    rk.fnLeaveOut();
    testing::internal::CaptureStdout();
    // Exactly one more than the baseline: the entry left out must be counted once and must not
    // hide or add others.
    EXPECT_EQ(nOthers + 1, app::reportUninstalledEntries());
    const std::string sPrinted = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, sPrinted.find(rk.pszLine)) << sPrinted;
    // Finding the line shows that it was printed; the length shows that nothing else was. Together
    // they pin the output to the baseline plus this one line.
    EXPECT_EQ(sOthers.size() + std::string(rk.pszLine).size(), sPrinted.size());
    // Restored before the next case, or the gaps would add up and the count of one more would fail
    // from the second case on.
    installAll();
  }
}

}  // namespace
