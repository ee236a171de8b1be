/*
 * Checks the version texts, the banner, the kernel version and the unique id against files written
 * into a temporary board. The version texts take two steps: readVersionFiles loads the files, then
 * getVersionString looks the results up by index, while the panel and key scanner numbers come in
 * through setters. The kernel version and the id are asked for straight after their files are
 * written. Each table row builds its own board, so a file it leaves out is really absent.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "DeviceTestKit.h"
#include "services/FirmwareVersions.h"
#include "services/PanelLink.h"
#include "services/Version.h"

namespace {
// The version files of a board folder, "./" ones in its preset folder (the working directory).
struct SBoardVersions {
  test::TempBoard m_oBoard;
  std::string m_sCwd;
  // The current folder is noted before enterPresetFolder changes it, since the destructor has to
  // go back there. The placeholder file is there so that the preset folder exists when it is
  // entered.
  SBoardVersions() {
    char sz[4096];
    m_sCwd = getcwd(sz, sizeof sz) ? sz : ".";
    m_oBoard.write("/home/root/tmp/.keep", "");
    EXPECT_TRUE(app::enterPresetFolder());
  }
  // A destructor's body runs before the members are destroyed, so the process has left the preset
  // folder by the time m_oBoard goes.
  ~SBoardVersions() { EXPECT_EQ(0, chdir(m_sCwd.c_str())); }
};
}  // namespace

TEST(VersionTest, TableOfTextsByType) {
  struct SCase {
    const char* m_pszName;
    const char* m_pszPreset;  // null: no file
    const char* m_pszRootfs;
    const char* m_pszKernel;
    const char* m_pszUboot;
    int m_anFirmware[4];  // panel major, minor, key scanner major, minor
    std::vector<std::string> m_vTexts;
  };
  const SCase kaCases[] = {
      {"first lines, versions as reported", "P 1\nsecond\n", "rootfs 7\n", "4.1.15\n", "U-Boot 2016.03-x\n",
       {1, 5, 2, 0},
       {"1.4", "P 1", "rootfs 7", "1.5", "2.0", "4.1.15", "U-Boot 201"}},
      {"no controller answered, a short boot loader line, no line feeds", "P", "", "k", "U-Boot",
       {-1, -1, -1, -1},
       {"1.4", "P", "", "-1.-1", "-1.-1", "k", "U-Boot"}},
      {"no files", nullptr, nullptr, nullptr, nullptr,
       {0, 9, 1, 12},
       {"1.4", "file read error @ readFirstLine", "file read error @ readFirstLine", "0.9", "1.12",
        "file read error @ readFirstLine", "file read "}},
      {"nothing trimmed", " P 1 \r\n", "\n", "\tk", "0123456789abc", {1, 0, 1, 0},
       {"1.4", " P 1 \r", "", "1.0", "1.0", "\tk", "0123456789"}},
  };
  for (const SCase& rk : kaCases) {
    SCOPED_TRACE(rk.m_pszName);
    SBoardVersions oVersions;
    const test::TempBoard& ro = oVersions.m_oBoard;
    if (rk.m_pszPreset) ro.write("/home/root/tmp/PRESET_VERSION", rk.m_pszPreset);
    if (rk.m_pszRootfs) ro.write("/VERSION", rk.m_pszRootfs);
    if (rk.m_pszKernel) ro.write("/home/root/tmp/KERNEL_VERSION", rk.m_pszKernel);
    if (rk.m_pszUboot) ro.write("/ubootVersion", rk.m_pszUboot);
    // These numbers do not come from the board's files, so each row resets them and sets its own.
    resetPanelVersion();
    setPanelVersionMajor(rk.m_anFirmware[0]);
    setPanelVersionMinor(rk.m_anFirmware[1]);
    setKeyScannerVersion(rk.m_anFirmware[2], rk.m_anFirmware[3]);
    readVersionFiles();
    std::vector<std::string> v;
    // Whole lists are compared, so NumVersionType has to be 7 too. The last text is cut to ten
    // characters, even an error text: "U-Boot 2016.03-x" gives "U-Boot 201".
    for (int i = 0; i < NumVersionType; ++i) v.push_back(api::version::getVersionString(i));
    EXPECT_EQ(rk.m_vTexts, v);
    // 7 is the first index past the table.
    for (int n : {-1, 7, 1000, -1000}) EXPECT_STREQ("", api::version::getVersionString(n)) << n;
  }
}

TEST(VersionTest, BannerBeforeAndAfterTheFilesWereRead) {
  testing::internal::CaptureStdout();
  api::version::mainSystem::showFullVersionName();
  // The two spaces enclose the number's place, empty until readVersionFiles has run.
  EXPECT_EQ("TM-62 version  \"pelto\"\n", testing::internal::GetCapturedStdout());
  SBoardVersions oVersions;
  readVersionFiles();
  testing::internal::CaptureStdout();
  api::version::mainSystem::showFullVersionName();
  // No version file was written to this board, so 1.4 does not depend on one.
  EXPECT_EQ("TM-62 version 1.4 \"pelto\"\n", testing::internal::GetCapturedStdout());
  EXPECT_EQ(1, api::version::mainSystem::majorVersion());
  EXPECT_EQ(4, api::version::mainSystem::minorVersion());
}

TEST(VersionTest, KernelVersionIsTheFirstFortyBytesReadAfresh) {
  test::TempBoard oBoard;
  EXPECT_EQ("error", api::version::mainSystem::kernelVersion());
  const std::string sLong = "Linux version 4.1.15-m52600 (builder@host) (gcc version 6.2.0) #1 SMP PREEMPT "
                            "Sun Dec 27 00:00:00 UTC 2026 and more text past 120";
  ASSERT_GE(sLong.size(), 120u);
  oBoard.write("/proc/version", sLong);
  EXPECT_EQ(sLong.substr(0, 40), api::version::mainSystem::kernelVersion());
  oBoard.write("/proc/version", "short\n");
  EXPECT_EQ("short\n", api::version::mainSystem::kernelVersion());
  // The explicit length gets the zero byte into the file; the result ends there and "cd" is lost.
  oBoard.write("/proc/version", std::string("ab\0cd", 5));
  EXPECT_EQ("ab", api::version::mainSystem::kernelVersion());
}

TEST(VersionTest, UniqueIdFromTheTwoFuseWords) {
  struct SCase {
    const char* m_pszLow;  // null: no file
    const char* m_pszHigh;
    // The high word fills the upper 32 bits, and a missing file leaves just its own half 0.
    uint64_t m_uId;
  };
  const SCase kaCases[] = {
      {"0", "0", 0},
      {"12345678", "abcd", 0x0000abcd12345678ull},
      {"0x12345678\n", "0xABCD\n", 0x0000abcd12345678ull},
      {"0xffffffff", "0xffffffff", 0xffffffffffffffffull},
      {"12345678901234567", "0x1", 0x00000001ffffffffull},  // past 32 bits: saturated, never spilled
      {"0x123456789", "0", 0x00000000ffffffffull},
      {nullptr, "abcd", 0x0000abcd00000000ull},
      {"12345678", nullptr, 0x0000000012345678ull},
      {"  7fz", "0xg", 0x7full},  // blanks skipped, conversion stops at the first non-digit
      {"", "-1", 0},
  };
  for (const SCase& rk : kaCases) {
    SCOPED_TRACE(std::string(rk.m_pszLow ? rk.m_pszLow : "none") + " / " + (rk.m_pszHigh ? rk.m_pszHigh : "none"));
    test::TempBoard oBoard;
    if (rk.m_pszLow) oBoard.write("/sys/fsl_otp/HW_OCOTP_CFG0", rk.m_pszLow);
    if (rk.m_pszHigh) oBoard.write("/sys/fsl_otp/HW_OCOTP_CFG1", rk.m_pszHigh);
    EXPECT_EQ(rk.m_uId, api::uniqueId::getId());
  }
}
