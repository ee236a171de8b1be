// The device services' tables as the composition root fills them: every entry installed, and
// an entry left out named at start-up.
#include <gtest/gtest.h>

#include "app/RequiredEntries.h"
#include "app/ServiceTables.h"

namespace {

TEST(ServiceTablesTest, ProgramFillsEveryEntry) {
  app::installServiceCalls();
  const struct {
    const char* pszTable;
    int (*pfnReport)();
  } kTables[] = {
      {"UiCalls", &services::reportMissingUiCalls},
      {"DeviceSeams", &reportMissingDeviceSeams},
      {"PowerPeers", &api::power::reportMissingPowerPeers},
      {"SettingApplySeam", &reportMissingSettingApplySeam},
      {"UsbMediaPeers", &app::reportMissingUsbMediaPeers},
  };
  for (const auto& rk : kTables) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, rk.pfnReport()) << rk.pszTable;
    EXPECT_EQ("", testing::internal::GetCapturedStdout()) << rk.pszTable;
  }
}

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
         DeviceSeams t = app::programDeviceSeams();
         t.pedalDataInput = nullptr;
         installDeviceSeams(t);
       },
       "[Start] DeviceSeams.pedalDataInput is not installed\n"},
      {[] {
         api::power::PowerPeers t = app::programPowerPeers();
         t.isPlaybackActive = nullptr;
         api::power::installPowerPeers(t);
       },
       "[Start] api::power::PowerPeers.isPlaybackActive is not installed\n"},
      {[] { installSettingApplySeam({}); },
       "[Start] SettingApplySeam.setPedalPolarity is not installed\n"
       "[Start] SettingApplySeam.setPedalMode is not installed\n"
       "[Start] SettingApplySeam.setAutoPowerOffTime is not installed\n"},
      {[] { app::installUsbMediaPeers({&api::power::stopAutoPowerOffCount, nullptr}); },
       "[Start] app::UsbMediaPeers.startAutoPowerOffCount is not installed\n"},
  };
  for (const auto& rk : kCases) {
    app::installServiceCalls();
    rk.pfnLeaveOut();
    testing::internal::CaptureStdout();
    EXPECT_NE(0, app::reportUninstalledEntries());
    EXPECT_EQ(rk.pszPrinted, testing::internal::GetCapturedStdout());
  }
  app::installServiceCalls();
}

}  // namespace
