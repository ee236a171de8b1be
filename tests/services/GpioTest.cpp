/*
 * Checks the GPIO access through the sysfs files of a made board, the amplifier's mute command,
 * and the phones watch built on both. The files and the i2cset log show what was done. The watch
 * test is one long sequence in which each step starts from the headphone state the step before
 * left, so its rows cannot be reordered.
 */
#include <gtest/gtest.h>

#include "DeviceTestKit.h"
#include "services/Gpio.h"
#include "services/PanelLink.h"

namespace {
const char kAmpMute[] = "/var/i2c/1/0x2a/0x06";
}

TEST(GpioTest, SetMakesTheLineAnOutputThenWritesOneForAnyNonZeroValue) {
  test::MadeBoard oBoard;
  ASSERT_TRUE(oBoard.made());
  struct SCase {
    int m_nValue;
    const char* m_pszWritten;
  };
  for (const SCase& rk : {SCase{5, "1\n"}, SCase{0, "0\n"}, SCase{1, "1\n"}, SCase{-1, "1\n"}}) {
    api::gpio::set(23, api::gpio::State(rk.m_nValue));
    // On Linux a sysfs line takes a value only while its direction is "out", so both files matter.
    EXPECT_EQ("out\n", oBoard.read("/sys/class/gpio/gpio23/direction")) << rk.m_nValue;
    EXPECT_EQ(rk.m_pszWritten, oBoard.read("/sys/class/gpio/gpio23/value")) << rk.m_nValue;
  }
}

TEST(GpioTest, GetMakesTheLineAnInputAndReadsItsFirstByte) {
  test::MadeBoard oBoard;
  ASSERT_TRUE(oBoard.made());
  struct SCase {
    const char* m_pszValue;  // null: no value file
    int m_nResult;
  };
  // Just the first byte counts, so "10" reads as 1, and anything other than '1' reads as 0. A
  // missing file gives -1, which keeps it apart from a low line.
  const SCase kaCases[] = {{"1\n", 1}, {"0\n", 0}, {"", 0}, {"x", 0}, {"10", 1}, {nullptr, -1}};
  for (const SCase& rk : kaCases) {
    // Starting from "out" makes sure the "in" checked below was written by this call.
    oBoard.write("/sys/class/gpio/gpio115/direction", "out\n");
    if (rk.m_pszValue)
      oBoard.write("/sys/class/gpio/gpio115/value", rk.m_pszValue);
    else
      unlink(oBoard.path("/sys/class/gpio/gpio115/value").c_str());
    EXPECT_EQ(rk.m_nResult, api::gpio::get(115)) << (rk.m_pszValue ? rk.m_pszValue : "(missing)");
    EXPECT_EQ("in\n", oBoard.read("/sys/class/gpio/gpio115/direction"));  // the direction command ran
  }
}

TEST(GpioTest, ExportNamesTheTwoLinesAndMuteWritesTheAmplifierRegister) {
  test::MadeBoard oBoard;
  ASSERT_TRUE(oBoard.made());
  exportGpios();
  // Each export replaces the file's content, so the later number is what remains.
  EXPECT_EQ("115\n", oBoard.read("/sys/class/gpio/export"));  // 23 first, then 115
  api::gpio::digitalAmpMute(true);
  EXPECT_EQ("0x03\n", oBoard.read(kAmpMute));
  api::gpio::digitalAmpMute(false);
  EXPECT_EQ("0x00\n", oBoard.read(kAmpMute));
  EXPECT_EQ((std::vector<std::string>{"-f -y 1 0x2a 0x06 0x03", "-f -y 1 0x2a 0x06 0x00"}), oBoard.calls("/host/bin/i2cset.log"));
}

TEST(GpioTest, WatchPassesMuteForHeadphonesOrSpeakerOffAndNeverInASpecialBootMode) {
  test::MadeBoard oBoard;
  ASSERT_TRUE(oBoard.made());
  test::RecordingSeams oSeams;
  struct SStep {
    const char* m_pszJack;  // the value file
    bool m_bSpeakerOff;
    bool m_bRefresh;
    int m_nBootMode;
    const char* m_pszMute;  // the register after the pass; null: i2cset not run
    int m_nPlugged;
  };
  // The mute is written when the jack changes or a refresh is asked, and is on if headphones are
  // in or the speaker is off. Step 2 goes from 0 to 1 and writes 0x03; step 3 sees 1 again and
  // writes nothing. Step 5 has an unchanged jack, so the refresh alone brings the write. In boot
  // mode 9 the plugged state is still followed.
  const SStep kaSteps[] = {
      {"0\n", false, false, 0, nullptr, 0},  // no headphones at start: nothing applied
      {"1\n", false, false, 0, "0x03\n", 1}, // plugged in
      {"1\n", false, false, 0, nullptr, 1},  // unchanged
      {"0\n", false, false, 0, "0x00\n", 0}, // pulled out
      {"0\n", true, true, 0, "0x03\n", 0},   // speaker switched off, refresh asked
      {"1\n", true, false, 0, "0x03\n", 1},
      {"0\n", true, false, 0, "0x03\n", 0},  // pulled out, speaker still off: stays muted
      {"0\n", false, true, 0, "0x00\n", 0},
      {"1\n", false, false, 9, nullptr, 1},  // diagnosis mode: the amplifier is left alone
      {"0\n", false, true, 9, nullptr, 0},
  };
  for (const SStep& rk : kaSteps) {
    SCOPED_TRACE(std::string(rk.m_pszJack) + " boot " + std::to_string(rk.m_nBootMode));
    oBoard.write("/sys/class/gpio/gpio23/value", rk.m_pszJack);
    // With the log removed, the calls counted below belong to this step.
    unlink(oBoard.path("/host/bin/i2cset.log").c_str());
    oSeams.m_bSpeakerOff = rk.m_bSpeakerOff;
    setBootMode(rk.m_nBootMode);
    if (rk.m_bRefresh) requestPhonesRefresh();
    phonesWatchPass();
    const std::vector<std::string> vCalls = oBoard.calls("/host/bin/i2cset.log");
    if (rk.m_pszMute) {
      // One write per pass, even in step 6, where headphones and speaker both ask for the mute.
      ASSERT_EQ(1u, vCalls.size());
      EXPECT_EQ(rk.m_pszMute, oBoard.read(kAmpMute));
    } else {
      EXPECT_TRUE(vCalls.empty());
    }
    EXPECT_EQ(rk.m_nPlugged, isPhonesPlugged());
    // The clock check runs once in each pass, whether or not the amplifier is written.
    EXPECT_EQ(std::vector<std::string>{"clock check"}, oSeams.take());
  }
}
