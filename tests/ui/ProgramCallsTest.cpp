// The composition root fills every entry of the UI's and the script binding's tables; start-up
// names one left out, in its one line.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "apiCommands/ScriptApi.h"
#include "app/ProgramSeams.h"
#include "app/RequiredEntries.h"
#include "ui/PageManager.h"
#include "ui/StylePage.h"
#include "ui/SystemPageSeams.h"
#include "ui/UiServices.h"
#include "ui/core/DisplayCalls.h"

namespace {
namespace ui = m52600::ui;

void installAll() {
  app::installProgramCalls();
  ui::setPageFactory(&ui::buildPerformancePage);
}

// What start-up reports of these tables alone, and of all of them (the other layers' tables
// are the other tests' matter: only the one more line counts here).
int reportOwnTables() {
  return ui_core::reportMissingDisplayCalls() + ui::reportMissingUiServices() + ui::reportMissingPageFactory() +
         ui::reportMissingSystemPageSeams() + apiCommands::reportMissingScriptApi();
}

TEST(ProgramCallsTest, TheRootFillsEveryEntryAndStartUpNamesOneLeftOut) {
  installAll();
  testing::internal::CaptureStdout();
  EXPECT_EQ(0, reportOwnTables());
  EXPECT_EQ("", testing::internal::GetCapturedStdout());
  testing::internal::CaptureStdout();
  const int nOthers = app::reportUninstalledEntries();
  const std::string sOthers = testing::internal::GetCapturedStdout();

  const struct {
    const char* pszLine;
    std::function<void()> fnLeaveOut;
  } kCases[] = {
      {"[Start] DisplayCalls.transposeSetting is not installed\n",
       [] {
         ui_core::DisplayCalls t = ui_core::displayCalls();
         t.transposeSetting = nullptr;
         ui_core::installDisplayCalls(t);
       }},
      {"[Start] UiServices.getUsbMediaState is not installed\n",
       [] {
         ui::UiServices t = ui::uiServices();
         t.getUsbMediaState = nullptr;
         ui::installUiServices(t);
       }},
      {"[Start] PageManager.pageFactory is not installed\n", [] { ui::setPageFactory(nullptr); }},
      {"[Start] SystemPageSeams.applySetListStage3 is not installed\n",
       [] {
         ui::SystemPageSeams t = ui::systemPageSeams();
         t.applySetListStage3 = nullptr;
         ui::installSystemPageSeams(t);
       }},
      {"[Start] ScriptApi.chord is not installed\n",
       [] {
         apiCommands::ScriptApi t = apiCommands::scriptApi();
         t.chord = nullptr;
         apiCommands::installScriptApi(t);
       }},
  };
  for (const auto& rk : kCases) {
    SCOPED_TRACE(rk.pszLine);
    rk.fnLeaveOut();
    testing::internal::CaptureStdout();
    EXPECT_EQ(nOthers + 1, app::reportUninstalledEntries());
    const std::string sPrinted = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, sPrinted.find(rk.pszLine)) << sPrinted;
    EXPECT_EQ(sOthers.size() + std::string(rk.pszLine).size(), sPrinted.size());
    installAll();
  }
}

}  // namespace
