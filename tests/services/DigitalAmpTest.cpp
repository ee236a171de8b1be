/*
 * Checks how EQ presets reach the amplifier at I2C address 0x2a: reading the preset names, turning
 * one preset line into an i2cset command, and writing a whole preset. The tests work on a made
 * board folder, where a call to i2cset leaves its arguments in a log and the register contents in
 * small text files, so a result is judged by log, registers and captured stdout together. The name
 * list and the headphone state live in the process, not in the board, so tests that depend on them
 * set or clear them themselves. The last two tests tie the preset to the phones watch, because
 * both write the mute register.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "DeviceTestKit.h"
#include "services/DigitalAmp.h"
#include "services/Gpio.h"

namespace {
using Lines = std::vector<std::string>;

const char kAmpMute[] = "/var/i2c/1/0x2a/0x06";
const char kLog[] = "/host/bin/i2cset.log";
const char kPreset[] = "/home/root/tmp/02_BassReduce.eqdata";

// Gives the text of one register file with its line end. Two lower-case hex digits name the file,
// so 32 reads .../0x20 and 6 would read .../0x06.
std::string Register(const test::MadeBoard& rk, int n) {
  char sz[32];
  std::snprintf(sz, sizeof sz, "/var/i2c/1/0x2a/0x%02x", n);
  return rk.read(sz);
}

TEST(DigitalAmpTest, NamesAreTheFirstLinesAndMissingOnesGiveEmptyTexts) {
  test::MadeBoard oBoard;
  ASSERT_TRUE(oBoard.made());
  loadDigitalAmpEqNames();
  // The position in this list is the preset number and matches the number in the file name:
  // 02_BassReduce is entry 2.
  const Lines kvNames = {"Standard",      "Bass Boost", "Bass Reduce", "Treble Boost",
                         "Treble Reduce", "Mid Boost",  "Mid Reduce",  "Loudness"};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(kvNames[size_t(i)], api::digitalAmp::eqName(i));
  EXPECT_EQ(8, api::digitalAmp::numberOfEq());
  for (int n : {8, -1, 1000}) EXPECT_EQ("", api::digitalAmp::eqName(n));

  // An empty file, a long CRLF name, then a missing file: the reading stops there.
  oBoard.write("/home/root/tmp/01_BassBoost.eqdata", "");
  // The name is held to 255 characters, so 45 of the 300 are dropped, and the register line below
  // must not run into it.
  oBoard.write("/home/root/tmp/02_BassReduce.eqdata", std::string(300, 'x') + "\r\n0x20,0x01\n");
  oBoard.write("/home/root/tmp/03_TrebleBoost.eqdata", "Treble\r\n");
  unlink(oBoard.path("/home/root/tmp/05_MidBoost.eqdata").c_str());
  testing::internal::CaptureStdout();
  loadDigitalAmpEqNames();
  EXPECT_EQ("digitalAmp EQ file /home/root/tmp/05_MidBoost.eqdata NOT found!!\n", testing::internal::GetCapturedStdout());
  // Files 0 to 4 were read. The empty file 1 counts as loaded although its name is empty, while
  // the missing file 5 ends the loop.
  EXPECT_EQ(5, digitalAmp::loadedEqNameCount());
  EXPECT_EQ("", api::digitalAmp::eqName(1));
  EXPECT_EQ(std::string(255, 'x'), api::digitalAmp::eqName(2));
  EXPECT_EQ("Treble", api::digitalAmp::eqName(3));
  EXPECT_EQ("", api::digitalAmp::eqName(5));
  // The number of presets stays 8 however many names were loaded.
  EXPECT_EQ(8, api::digitalAmp::numberOfEq());
  // The names outlive this board, so they are cleared for the tests that follow.
  digitalAmp::clearEqNames();
}

struct SLineCase {
  const char* m_pszLine;
  const char* m_pszCommand;  // "" : skipped
};

// Registers and values as i2cset reads numbers (hexadecimal, octal, decimal), each passed on
// as 0xNN; anything else keeps the line off the shell.
TEST(DigitalAmpTest, OnlyByteTokensReachTheShellLine) {
  // The first comma ends the register, a second one starts a comment, and blanks separate the
  // values. One value gives a plain byte write; two or more add "i" for a block write. In
  // "040,0177" the leading zeros mean octal: 32 and 127, passed on as 0x20 and 0x7f. "08" is
  // refused because 8 is no octal digit, and 256 because it does not fit a byte.
  const SLineCase kaCases[] = {
      {"0x20,0x7f", "i2cset -f -y 1 0x2a 0x20 0x7f"},
      {"0x21,0x00 0x10 0x20", "i2cset -f -y 1 0x2a 0x21 0x00 0x10 0x20 i"},
      {"0x20,0x7f\r", "i2cset -f -y 1 0x2a 0x20 0x7f"},
      {"0x21,0x00  0x10 \t \r", "i2cset -f -y 1 0x2a 0x21 0x00 0x10 i"},
      {" 0x20 ,\t0x7f", "i2cset -f -y 1 0x2a 0x20 0x7f"},
      {"0x20,0x7f,a comment, more", "i2cset -f -y 1 0x2a 0x20 0x7f"},
      {"0X2A,0xFF", "i2cset -f -y 1 0x2a 0x2a 0xff"},
      {"0x20,0x7f 0x1", "i2cset -f -y 1 0x2a 0x20 0x7f 0x01 i"},
      {"0x20,0x0 0x1", "i2cset -f -y 1 0x2a 0x20 0x00 0x01 i"},
      {"32,127", "i2cset -f -y 1 0x2a 0x20 0x7f"},
      {"33,0 16 32", "i2cset -f -y 1 0x2a 0x21 0x00 0x10 0x20 i"},
      {"040,0177", "i2cset -f -y 1 0x2a 0x20 0x7f"},
      {"20,255", "i2cset -f -y 1 0x2a 0x14 0xff"},
      {"0x20,0", "i2cset -f -y 1 0x2a 0x20 0x00"},
      {"0x20,256", ""},
      {"0x20,08", ""},
      {"0x20,-1", ""},
      {"0x20,+1", ""},
      {"0x20,1e3", ""},
      {"0x20,0x7f; reboot", ""},
      {"0x20,0x7f ; reboot", ""},
      {"$(x),0x01", ""},
      {"0x20,$(touch /tmp/m52600-eq-pwned)", ""},
      {"`x`,0x01", ""},
      {"0x20,`x`", ""},
      {"0x20,'0x01", ""},
      {"0x20|0x01,0x02", ""},
      {"0x20 0x21,0x01", ""},
      {"0x120,0x01", ""},
      {"0x20,0x100", ""},
      {"0x,0x01", ""},
      {"0x20,", ""},
      {"0x20", ""},
      {"", ""},
  };
  for (const SLineCase& rk : kaCases) EXPECT_EQ(rk.m_pszCommand, digitalAmp::eqLineCommand(rk.m_pszLine)) << rk.m_pszLine;
}

// A preset is written between a mute (0x03 to register 0x06) and an unmute (0x00), so the log must
// begin and end with those two calls.
TEST(DigitalAmpTest, SetEqWritesThePresetMutedAndSkipsWhatIsNotARegisterWrite) {
  test::MadeBoard oBoard;
  ASSERT_TRUE(oBoard.made());
  test::RecordingSeams oSeams;
  // The headphone state decides whether the last write unmutes, so a state left by an earlier test
  // must not carry over.
  resetPhonesWatch();
  oBoard.write(kPreset,
               std::string(400, 'n') + "\n0x20,0x7f; reboot\n$(touch " + oBoard.root() + "/pwned),0x01\n`touch " + oBoard.root() +
                   "/pwned`,0x01\n0x20,0x7f\r\n0x21,0x00 0x10 0x20\nno comma\n\n0x30,0x05,x\n36,1 020\n");
  unlink(oBoard.path(kLog).c_str());
  testing::internal::CaptureStdout();
  EXPECT_EQ(0, api::digitalAmp::setEq(2));
  const std::string sOutput = testing::internal::GetCapturedStdout();
  // Of the ten lines four are written. The last, "36,1 020", mixes decimal 36 (0x24) with octal
  // 020 (0x10).
  EXPECT_EQ((Lines{"-f -y 1 0x2a 0x06 0x03", "-f -y 1 0x2a 0x20 0x7f", "-f -y 1 0x2a 0x21 0x00 0x10 0x20 i",
                   "-f -y 1 0x2a 0x30 0x05", "-f -y 1 0x2a 0x24 0x01 0x10 i", "-f -y 1 0x2a 0x06 0x00"}),
            oBoard.calls(kLog));
  EXPECT_EQ("0x7f\n", Register(oBoard, 0x20));
  // A block write fills consecutive registers from its start: 0x21, 0x22, 0x23.
  EXPECT_EQ("0x00\n0x10\n0x20\n", Register(oBoard, 0x21) + Register(oBoard, 0x22) + Register(oBoard, 0x23));
  EXPECT_EQ("0x01\n0x10\n", Register(oBoard, 0x24) + Register(oBoard, 0x25));  // decimal and octal
  EXPECT_EQ("0x00\n", oBoard.read(kAmpMute));
  EXPECT_NE(0, access(oBoard.path("/pwned").c_str(), F_OK));
  EXPECT_EQ(4u, std::count(sOutput.begin(), sOutput.end(), '\n')) << sOutput;  // four lines skipped, the blank one quietly
  EXPECT_NE(std::string::npos, sOutput.find("[EQ] /home/root/tmp/02_BassReduce.eqdata line 2 skipped: ")) << sOutput;

  // Indexes out of range and a missing file leave the amplifier alone.
  unlink(oBoard.path(kLog).c_str());
  unlink(oBoard.path("/home/root/tmp/04_TrebleReduce.eqdata").c_str());
  for (int n : {8, -1, 4}) EXPECT_EQ(-2, api::digitalAmp::setEq(n)) << n;
  // Not even the mute was written, so index and file are checked before the amplifier is touched.
  EXPECT_EQ(Lines{}, oBoard.calls(kLog));

  // A register write that fails: the rest is written, the unmute rule applied, -5 reported.
  oBoard.write(kPreset, "Broken\n0xfe,0x01 0x02 0x03\n0x20,0x11\n");
  unlink(oBoard.path(kLog).c_str());
  EXPECT_EQ(-5, api::digitalAmp::setEq(2));
  const Lines vCalls = oBoard.calls(kLog);
  // The block from 0xfe needs 0xfe, 0xff and 0x100, one past the last register. The five entries
  // are the mute, the block's arguments, its refusal, the write to 0x20 and the unmute.
  ASSERT_EQ(5u, vCalls.size());
  EXPECT_EQ("refused: a block past register 0xff", vCalls[2]);
  EXPECT_EQ("-f -y 1 0x2a 0x06 0x00", vCalls[4]);
  EXPECT_EQ("0x11\n", Register(oBoard, 0x20));
}

TEST(DigitalAmpTest, HeadphonesOrTheSpeakerSwitchedOffKeepTheAmplifierMuted) {
  test::MadeBoard oBoard;
  ASSERT_TRUE(oBoard.made());
  test::RecordingSeams oSeams;
  struct SCase {
    const char* m_pszJack;
    bool m_bSpeakerOff;
    const char* m_pszMute;
  };
  for (const SCase& rk : {SCase{"1\n", false, "0x03\n"}, SCase{"0\n", true, "0x03\n"}, SCase{"0\n", false, "0x00\n"}}) {
    resetPhonesWatch();
    oBoard.write("/sys/class/gpio/gpio23/value", rk.m_pszJack);
    phonesWatchPass();
    // Set after the watch pass, so in the second case the pass still saw the speaker on and the
    // 0x03 must come from setEq itself.
    oSeams.m_bSpeakerOff = rk.m_bSpeakerOff;
    EXPECT_EQ(0, api::digitalAmp::setEq(0));
    EXPECT_EQ(rk.m_pszMute, oBoard.read(kAmpMute)) << rk.m_pszJack << rk.m_bSpeakerOff;
  }
}

// The phones watch runs while a long preset is written: whenever the headphones go in, the
// amplifier ends muted.
TEST(DigitalAmpTest, HeadphonesPluggedDuringAPresetLeaveTheAmplifierMuted) {
  test::MadeBoard oBoard;
  ASSERT_TRUE(oBoard.made());
  test::RecordingSeams oSeams;
  std::string sPreset = "Forty\n";
  // Forty registers from 0x30 to 0x57: i = 39 gives the digits 39 / 16 + 3 = 5 and 39 % 16 = 7.
  // None is the mute register 0x06.
  for (int i = 0; i < 40; ++i) sPreset += "0x" + std::string(1, "0123456789abcdef"[i / 16 + 3]) + "0123456789abcdef"[i % 16] + ",0x01\n";
  oBoard.write(kPreset, sPreset);
  // The delays move the plug-in to different points of the run, as the end state must not depend
  // on who writes the mute register last.
  for (int nDelayMs : {0, 5, 40, 150}) {
    resetPhonesWatch();
    oBoard.write("/sys/class/gpio/gpio23/value", "0\n");
    phonesWatchPass();
    std::thread oPreset([] { EXPECT_EQ(0, api::digitalAmp::setEq(2)); });
    std::this_thread::sleep_for(std::chrono::milliseconds(nDelayMs));
    oBoard.write("/sys/class/gpio/gpio23/value", "1\n");
    phonesWatchPass();
    // The register is read after both writers are done; before the join setEq could still have its
    // closing write ahead.
    oPreset.join();
    EXPECT_EQ(1, isPhonesPlugged());
    EXPECT_EQ("0x03\n", oBoard.read(kAmpMute)) << nDelayMs;
  }
}

}  // namespace
