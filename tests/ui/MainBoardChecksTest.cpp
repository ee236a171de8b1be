// The main-board checks on a host board: the DDR walk over a small file region (and over the
// same pages mapped twice, which must fail), the sample data's digest, the I2C devices behind
// the i2cget stand-in and the USB MIDI gadget in the device table.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/midi/RawMidi.h"
#include "services/DeviceTestKit.h"
#include "ui/diag/MainBoardChecks.h"

namespace {

namespace diag = m52600::ui::diag;

constexpr size_t kSmall = 1u << 20;

void* mapTwice(int fd, uint64_t offset, size_t size) {
  // One reservation, its two halves the same file pages: every region aliases another.
  void* base = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) return nullptr;
  for (size_t half : {size_t(0), size / 2})
    if (mmap(static_cast<char*>(base) + half, size / 2, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd,
             off_t(offset)) == MAP_FAILED)
      return nullptr;
  return base;
}
void* mapNothing(int, uint64_t, size_t) { return nullptr; }
void unmap(void* address, size_t size) { munmap(address, size); }

// A file at the board path with size bytes.
void MakeMemoryFile(const test::TempBoard& board, const char* path, size_t size) {
  board.write(path, "");
  ASSERT_EQ(0, truncate(board.path(path).c_str(), off_t(size)));
}

TEST(MainBoardChecks, TheDdrWalkPassesOnSoundMemoryAndFailsOnAliasesAndMissingMemory) {
  test::TempBoard board;
  MakeMemoryFile(board, "/dev/memsmall", 2 * kSmall);
  const diag::DdrRegion sound = {"/dev/memsmall", kSmall, kSmall, diag::defaultDdrRegion().map,
                                 diag::defaultDdrRegion().unmap};
  struct Case {
    const char* what;
    diag::DdrRegion region;
    bool passes;
  } const cases[] = {
      {"sound memory at an offset", sound, true},
      {"the same pages twice", {"/dev/memsmall", 0, kSmall, &mapTwice, &unmap}, false},
      {"no memory file", {"/dev/nomem", 0, kSmall, sound.map, sound.unmap}, false},
      {"a failed map", {"/dev/memsmall", 0, kSmall, &mapNothing, &unmap}, false},
      {"a size the walk cannot divide", {"/dev/memsmall", 0, 20, sound.map, sound.unmap}, false},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(c.passes, diag::runDdrCheck(c.region)) << c.what;
    testing::internal::GetCapturedStdout();
  }
  // Through the check: a failure keeps its byte, a pass sets it.
  diag::resetInternalTestResults();
  diag::setDdrRegion({"/dev/memsmall", 0, kSmall, &mapTwice, &unmap});
  diag::runInternalTest(diag::BoardCheck_Ddr);
  EXPECT_EQ(0, diag::internalTestResult(diag::BoardCheck_Ddr));
  diag::setDdrRegion(sound);
  diag::runInternalTest(diag::BoardCheck_Ddr);
  EXPECT_EQ(1, diag::internalTestResult(diag::BoardCheck_Ddr));
  diag::setDdrRegion({"/dev/memsmall", 0, kSmall, &mapTwice, &unmap});
  diag::runInternalTest(diag::BoardCheck_Ddr);
  EXPECT_EQ(1, diag::internalTestResult(diag::BoardCheck_Ddr)) << "as it was";
}

TEST(MainBoardChecks, TheDefaultRegionIsTheBoardsPhysicalMemoryAt0x88000000) {
  const diag::DdrRegion region = diag::defaultDdrRegion();
  EXPECT_STREQ("/dev/mem", region.path);
  EXPECT_EQ(0x88000000u, region.offset) << "past what a 32-bit offset holds";
  EXPECT_EQ(0x8000000u, region.size);
}

// A sample-data file: leading chunk, then "head" and what follows to the end.
std::string SampleData(uint32_t headLength, const std::string& rest, bool withHead = true) {
  auto chunk = [](const char* tag, uint32_t length) {
    std::string s(tag, 4);
    for (int i = 0; i < 4; ++i) s += char(length >> (8 * i) & 0xFF);
    return s;
  };
  return chunk("name", 12) + "TEST" + (withHead ? chunk("head", headLength) : chunk("data", headLength)) + rest;
}

std::string Md5Of(const test::TempBoard& board, const std::string& bytes) {
  board.write("/tmp/digest-input", bytes);
  std::FILE* p = popen(("md5sum '" + board.path("/tmp/digest-input") + "'").c_str(), "r");
  char line[64] = {};
  if (!p || !std::fgets(line, sizeof line, p)) return "";
  pclose(p);
  return std::string(line, 32);
}

TEST(MainBoardChecks, TheNandDigestCoversTheHeadPayloadToTheEndAndNeedsAnExpectedValue) {
  test::TempBoard board;
  std::string rest;
  for (int i = 0; i < 1000; ++i) rest += char(i * 7);  // not a multiple of 64
  const std::string good = Md5Of(board, rest);
  ASSERT_EQ(32u, good.size());
  const char* const path = "/home/root/tmp/TM-62_PCMEC.bin";
  struct Case {
    const char* what;
    std::string file;  // empty: none
    std::string digest;
    int result;
  } const cases[] = {
      {"the expected digest", SampleData(200, rest), good, 1},
      {"another digest", SampleData(200, rest), std::string(32, 'a'), 0},
      {"no head chunk", SampleData(200, rest, false), good, 0},
      {"a head chunk past the end", SampleData(2000, rest), Md5Of(board, rest), 0},
      {"a head chunk shorter than its header", SampleData(4, rest), good, 0},
      {"no file", "", good, -1},
  };
  for (const Case& c : cases) {
    std::remove(board.path(path).c_str());
    if (!c.file.empty()) board.write(path, c.file);
    diag::resetInternalTestResults();
    ASSERT_TRUE(diag::setExpectedNandDigest(c.digest.c_str()));
    testing::internal::CaptureStdout();
    const int result = diag::checkNandFlash();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(0u, printed.find("nand flash test --- check md5\n\n")) << c.what;
    EXPECT_EQ(c.result, result) << c.what;
    diag::runInternalTest(diag::BoardCheck_Nand);
    EXPECT_EQ(c.result == 1 ? 1 : 0, diag::internalTestResult(diag::BoardCheck_Nand)) << c.what;
  }
  EXPECT_FALSE(diag::setExpectedNandDigest("ABCDEF0123456789abcdef0123456789")) << "upper case";
  EXPECT_FALSE(diag::setExpectedNandDigest("abc"));
}

TEST(MainBoardChecks, WithoutAnExpectedDigestTheNandCheckFails) {
  test::TempBoard board;
  board.write("/home/root/tmp/TM-62_PCMEC.bin", SampleData(20, "payload....."));
  diag::resetInternalTestResults();
  testing::internal::CaptureStdout();
  EXPECT_EQ(0, diag::checkNandFlash());
  diag::runInternalTest(diag::BoardCheck_Nand);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(std::string::npos, printed.find("no expected digest is configured"));
  EXPECT_EQ(0, diag::internalTestResult(diag::BoardCheck_Nand));
}

TEST(MainBoardChecks, I2cDevicesAndTheUsbMidiGadgetOnTheMadeBoard) {
  test::MadeBoard board;
  ASSERT_TRUE(board.made());
  struct Case {
    const char* what;
    const char* shell;  // done to the board first
    int result;
  } const cases[] = {
      {"all four answer", "true", 1},
      {"another CODEC", "echo 0x47 > var/i2c/1/0x12/0x03", 0},
      {"no amplifier", "rm -rf var/i2c/1/0x2a", 0},
      {"no PMIC", "rm -rf var/i2c/1/0x08", 0},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(0, std::system(("cd '" + board.root() + "' && " + c.shell).c_str()));
    diag::resetInternalTestResults();
    diag::runInternalTest(diag::BoardCheck_I2c);
    EXPECT_EQ(c.result, diag::internalTestResult(diag::BoardCheck_I2c)) << c.what;
  }
  diag::runInternalTest(diag::BoardCheck_UsbMidiGadget);
  EXPECT_EQ(0, diag::internalTestResult(diag::BoardCheck_UsbMidiGadget)) << "before the devices are listed";
  app::midi::rawMidi().setListingStream(nullptr);
  app::midi::rawMidi().enumerateMidiDevices();
  diag::runInternalTest(diag::BoardCheck_UsbMidiGadget);
  EXPECT_EQ(1, diag::internalTestResult(diag::BoardCheck_UsbMidiGadget));
  EXPECT_EQ(0, diag::internalTestResult(7));
  EXPECT_EQ(0, diag::internalTestResult(-1));
}

}  // namespace
