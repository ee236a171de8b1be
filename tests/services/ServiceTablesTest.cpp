// The device services' two tables as the composition root fills them: every entry installed,
// and an entry left out named at start-up with its part of the table.
#include <gtest/gtest.h>

#include "app/RequiredEntries.h"
#include "app/ServiceTables.h"

namespace {

// Both the return value and the captured output are checked, so a report that prints a line yet
// returns 0 still fails. Capturing per row ties a failure to the table named in pszTable.
TEST(ServiceTablesTest, ProgramFillsEveryEntry) {
  app::installServiceCalls();
  const struct {
    const char* pszTable;
    int (*pfnReport)();
  } kTables[] = {
      {"UiCalls", &services::reportMissingUiCalls},
      {"ServicePeers", &services::reportMissingServicePeers},
  };
  for (const auto& rk : kTables) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, rk.pfnReport()) << rk.pszTable;
    EXPECT_EQ("", testing::internal::GetCapturedStdout()) << rk.pszTable;
  }
}

// Each case installs a table with a gap, then the start-up report covering both tables must print
// exactly the expected text. An extra line, or one from the other table, fails the case.
TEST(ServiceTablesTest, StartUpNamesAnEntryLeftOut) {
  const struct {
    void (*pfnLeaveOut)();
    const char* pszPrinted;
  } kCases[] = {
      {[] {
         services::UiCalls t = app::programUiCalls();
         t.stopSongPlayback = nullptr;
         services::installUiCalls(t);
       },
       "[Start] services::UiCalls.stopSongPlayback is not installed\n"},
      {[] {
         services::ServicePeers t = app::programServicePeers();
         t.links.pedalDataInput = nullptr;
         services::installServicePeers(t);
       },
       "[Start] services::ServicePeers.links.pedalDataInput is not installed\n"},
      {[] {
         services::ServicePeers t = app::programServicePeers();
         t.power.isPlaybackActive = nullptr;
         services::installServicePeers(t);
       },
       "[Start] services::ServicePeers.power.isPlaybackActive is not installed\n"},
      {[] {
         services::ServicePeers t = app::programServicePeers();
         // Value-initialising the group nulls all its pointers at once. The report must then print
         // one line per entry, in the order below, not one line for the group.
         t.settings = {};
         services::installServicePeers(t);
       },
       "[Start] services::ServicePeers.settings.setPedalPolarity is not installed\n"
       "[Start] services::ServicePeers.settings.setPedalMode is not installed\n"
       "[Start] services::ServicePeers.settings.setAutoPowerOffTime is not installed\n"},
      {[] {
         services::ServicePeers t = app::programServicePeers();
         t.usbMedia.startAutoPowerOffCount = nullptr;
         services::installServicePeers(t);
       },
       "[Start] services::ServicePeers.usbMedia.startAutoPowerOffCount is not installed\n"},
  };
  for (const auto& rk : kCases) {
    // Refilling both tables removes the gap the previous case left. Without it, the second case
    // would also print the stopSongPlayback line.
    app::installServiceCalls();
    rk.pfnLeaveOut();
    testing::internal::CaptureStdout();
    // Only a non-zero result is required; which entries are absent is checked through the text.
    EXPECT_NE(0, app::reportUninstalledEntries());
    EXPECT_EQ(rk.pszPrinted, testing::internal::GetCapturedStdout());
  }
  // The last case leaves startAutoPowerOffCount null, so the tables are filled again for tests
  // that run later in the same process.
  app::installServiceCalls();
}

}  // namespace
