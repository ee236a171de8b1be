// The main-board checks on a host board: the DDR walk over a small file region (and over the
// same pages mapped twice, which must fail), the sample data's digest, the I2C devices behind
// the i2cget stand-in and the USB MIDI gadget in the device table; and the main-board page
// run on a made board with both simulators, whole and with one thing broken at a time.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/ServiceTables.h"
#include "support/app/LoggingPage.h"
#include "app/midi/RawMidi.h"
#include "hostboard/KeyScannerSimulator.h"
#include "hostboard/PanelSimulator.h"
#include "services/DeviceTestKit.h"
#include "services/KeyScannerLink.h"
#include "services/PanelLink.h"
#include "services/UsbMedia.h"
#include "ui/FrontController.h"
#include "ui/core/PageId.h"
#include "ui/PageManager.h"
#include "ui/SwitchState.h"
#include "ui/diag/DiagPages.h"
#include "ui/diag/DiagSequence.h"
#include "ui/diag/MainBoardChecks.h"
#include "support/app/FrontStandIns.h"
#include "app/FrontTables.h"

namespace {

namespace ui = m52600::ui;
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
  diag::resetMainBoardCheckSettings();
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
  diag::resetMainBoardCheckSettings();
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
  // The device table is listed once a process, so in a process of its own: the other cases
  // of this program list their own boards' devices.
  test::InOwnProcess([] {
    diag::runInternalTest(diag::BoardCheck_UsbMidiGadget);
    EXPECT_EQ(0, diag::internalTestResult(diag::BoardCheck_UsbMidiGadget)) << "before the devices are listed";
    app::midi::rawMidi().setListingStream(nullptr);
    app::midi::rawMidi().enumerateMidiDevices();
    diag::runInternalTest(diag::BoardCheck_UsbMidiGadget);
    EXPECT_EQ(1, diag::internalTestResult(diag::BoardCheck_UsbMidiGadget));
  });
  EXPECT_EQ(0, diag::internalTestResult(7));
  EXPECT_EQ(0, diag::internalTestResult(-1));
}

// A controller's firmware image: 256 bytes, then the header "VEMA", 8 bytes, major, minor,
// 2 bytes, and a little payload.
std::string FirmwareImage(int major, int minor) {
  std::string image(256, '\0');
  image += "VEMA" + std::string(8, '\0');
  image += char(major);
  image += char(minor);
  image += std::string(2, '\0') + "newer image\n";
  return image;
}

// What a variant of the main-board run may break: the board folder and the two simulators.
struct MainBoardRig {
  const test::MadeBoard& board;
  hostboard::PanelSimulator& panel;
  hostboard::KeyScannerSimulator& scanner;
  void shell(const std::string& line) const {
    ASSERT_EQ(0, std::system(("cd '" + board.root() + "' && " + line).c_str())) << line;
  }
};

struct MainBoardVariant {
  const char* what;
  std::function<void(MainBoardRig&)> breakIt;  // after the links start, before the devices are listed
  const char* restore;                         // a shell line on the board afterwards, or null
  int litLed;                                  // -1: none
};

// One start in boot mode 6, as the program makes it: both simulators answering, the links
// started, the sample data's digest and a small region of the sparse physical memory at
// 0x88000000 configured, the MIDI devices listed, the USB watch on the board's stick and the
// diagnosis root on page 15; then START/STOP on the panel and the page's next three ticks.
void RunMainBoardPage(const test::MadeBoard& board, const std::string& digest, const MainBoardVariant& variant) {
  hostboard::PanelSimulator::Options panelOptions;
  panelOptions.bootMode = 6;
  hostboard::PanelSimulator panel(board.root(), panelOptions);
  hostboard::KeyScannerSimulator scanner(board.root(), {});
  ASSERT_TRUE(panel.ok() && scanner.ok());
  startPanelLink();
  std::thread keyScannerLink(&keyScannerThread);
  for (int i = 0; i < 5000 && !(isPanelReady() && isKeyScannerReady()); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const bool started = isPanelReady() && isKeyScannerReady() && getBootMode() == 6;
  diag::setDdrRegion({"/dev/mem", 0x88000000u, kSmall, diag::defaultDdrRegion().map, diag::defaultDdrRegion().unmap});
  diag::setExpectedNandDigest(digest.c_str());
  MainBoardRig rig{board, panel, scanner};
  variant.breakIt(rig);
  app::midi::rawMidi().setListingStream(nullptr);
  app::midi::rawMidi().enumerateMidiDevices();
  test::editFrontCalls([](auto& c) { c.usbMedia = app::programFrontCalls().usbMedia; });
  ui::setDiagnosisStartDelayMs(0);
  ui::resetPageManager();
  diag::resetDiagSequence();
  test::installPageFactory(&ui::buildDiagnosisPage);
  {
    test::UiRootKit kit(1);
    // A tick posted while another thread publishes its message merges into the waiting one,
    // so the page may see fewer ticks than were posted: tick until what it does has happened.
    const auto tick = [&kit] {
      kit.post(ui_core::Message_Tick, 0, 0);
      kit.take();
    };
    kit.take();
    EXPECT_TRUE(started);
    EXPECT_EQ(ui::PageId_DiagMainBoardInternalTest, ui::currentPage()) << "boot mode 6's first page";
    // The USB watch looks every 20th tick.
    const int stick = access(board.path("/home/root/tmp/mountpoint").c_str(), F_OK) == 0 ? api::usbMedia::UsbMediaReady
                                                                                          : api::usbMedia::UsbMediaNone;
    for (int i = 0; i < 2000 && (i < 40 || api::usbMedia::getUsbMediaState() != stick); ++i) tick();
    // START/STOP from the panel; the panel check's status request is the run's last step.
    const int requests = panel.model().statusRequests;
    panel.pressSwitch(8, true);
    panel.pressSwitch(8, false);
    for (int i = 0; i < 20000 && panel.model().statusRequests == requests; ++i) {
      kit.take();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    kit.take();
    // Every third tick the page turns off the LEDs of the passed checks.
    const int kLeds[] = {29, 17, 18, 19, 20, 21, 22, 23, 13};
    const auto expected = [&](int led) { return led == 29 || led == 13 || led == variant.litLed ? 127 : 0; };
    const auto settled = [&](const hostboard::PanelModel& m) {
      for (int led : kLeds)
        if (m.ledLevel[led] != expected(led)) return false;
      return true;
    };
    for (int i = 0; i < 300 && !panel.waitFor(settled, 10); ++i) tick();
    const hostboard::PanelModel model = panel.model();
    for (int led : kLeds) EXPECT_EQ(expected(led), model.ledLevel[led]) << "LED " << led;
  }
  test::installPageFactory(&m52600::ui::buildLoggingPage);
  stopKeyScannerThread();
  keyScannerLink.join();
}

// The main-board page on a made board: with every device present START/STOP turns LEDs 17 to
// 23 off; each variant breaks one thing, and only its check's LED stays lit. Each variant is a
// start of its own (the device table is listed once a process, as in the program).
TEST(MainBoardChecks, ThePageOnAMadeBoardPassesEveryCheckAndABrokenOneKeepsItsLedLit) {
  test::MadeBoard board;
  ASSERT_TRUE(board.made());
  std::string rest;
  for (int i = 0; i < 3000; ++i) rest += char(i * 13 + (i >> 8));
  board.write("/home/root/tmp/TM-62_PCMEC.bin", SampleData(64, rest));
  const std::string digest = Md5Of(board, rest);
  ASSERT_EQ(32u, digest.size());
  const auto onBoard = [&](const std::string& line) { return std::system(("cd '" + board.root() + "' && " + line).c_str()); };
  ASSERT_EQ(0, onBoard("host/bin/usb-plug"));
  ASSERT_EQ(0, onBoard("cp home/root/tmp/m52600_Panel.bin home/root/tmp/m52600_KeyScannerSystem.bin host/"));  // the originals

  const MainBoardVariant variants[] = {
      {"everything present", [](MainBoardRig&) {}, nullptr, -1},
      {"no stick", [](MainBoardRig& r) { r.shell("host/bin/usb-unplug"); }, "host/bin/usb-plug", 20},
      {"no USB MIDI gadget", [](MainBoardRig& r) { r.shell("mv dev/snd/hostmidi/0-0 dev/snd/gadget"); },
       "mv dev/snd/gadget dev/snd/hostmidi/0-0", 17},
      {"aliased memory",
       [](MainBoardRig&) { diag::setDdrRegion({"/dev/mem", 0x88000000u, kSmall, &mapTwice, &unmap}); }, nullptr, 18},
      {"a wrong digest", [](MainBoardRig&) { diag::setExpectedNandDigest(std::string(32, 'a').c_str()); }, nullptr, 19},
      {"no digest configured",
       [](MainBoardRig&) {
         const diag::DdrRegion memory = diag::defaultDdrRegion();
         diag::resetMainBoardCheckSettings();
         diag::setDdrRegion(memory);
       },
       nullptr, 19},
      {"no amplifier on the I2C bus", [](MainBoardRig& r) { r.shell("mv var/i2c/1/0x2a var/i2c/amplifier"); },
       "mv var/i2c/amplifier var/i2c/1/0x2a", 21},
      {"a silent key scanner", [](MainBoardRig& r) { r.scanner.setAnswersVersion(false); }, nullptr, 22},
      {"a newer key-scanner image",
       [](MainBoardRig& r) { r.board.write("/home/root/tmp/m52600_KeyScannerSystem.bin", FirmwareImage(1, 6)); },
       "cp host/m52600_KeyScannerSystem.bin home/root/tmp/", 22},
      {"a silent panel", [](MainBoardRig& r) { r.panel.setSilent(true); }, nullptr, 23},
      {"a newer panel image", [](MainBoardRig& r) { r.board.write("/home/root/tmp/m52600_Panel.bin", FirmwareImage(2, 0)); },
       "cp host/m52600_Panel.bin home/root/tmp/", 23},
  };
  for (const MainBoardVariant& v : variants) {
    SCOPED_TRACE(v.what);
    test::InOwnProcess([&] { RunMainBoardPage(board, digest, v); });
    if (v.restore) {
      ASSERT_EQ(0, onBoard(v.restore)) << v.restore;
    }
  }
}

}  // namespace
