// The internal test's item order per boot mode and its texts.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "hostboard/KeyScannerSimulator.h"
#include "hostboard/PanelSimulator.h"
#include "services/DeviceTestKit.h"
#include "services/FirmwareVersions.h"
#include "services/KeyScannerLink.h"
#include "services/PanelLink.h"
#include "support/JigKit.h"
#include "ui/diag/MainBoardChecks.h"
#include "ui/diag/InternalTestItems.h"
#include "ui/diag/JigSysEx.h"

namespace {

namespace diag = m52600::ui::diag;

// The items a run passes through from (2, 1) when every item passes.
std::vector<std::string> Walk(int bootMode, int item, int subtype) {
  std::vector<std::string> walk;
  // The bound is needed because boot mode 11 repeats 13/1 without end; such a walk stops after 30
  // entries.
  for (int guard = 0; guard < 30; ++guard) {
    walk.push_back(std::to_string(item) + "/" + std::to_string(subtype));
    int nextItem = 0, nextSubtype = 0;
    // A false return ends the walk without an "end" entry, which is how a sequence that simply
    // stops differs from one that leaves the item range.
    if (!diag::nextInternalItem(bootMode, item, subtype, nextItem, nextSubtype)) break;
    // An item outside 1 to 13 is recorded by its number alone, as "end 0" or "end 14", and is not
    // walked further.
    if (nextItem < 1 || nextItem > 13) {
      walk.push_back("end " + std::to_string(nextItem));
      break;
    }
    item = nextItem;
    subtype = nextSubtype;
  }
  return walk;
}

TEST(InternalTestItems, EachBootModePassesThroughItsItems) {
  using W = std::vector<std::string>;
  // Boot mode 13 goes from 8/1 straight to 9/1, without the 8/2 of the default sequence, and
  // leaves the range with item 0 after 10/1.
  EXPECT_EQ((W{"2/1", "2/2", "3/1", "4/1", "5/1", "5/2", "5/3", "6/1", "7/1", "8/1", "9/1", "10/1", "end 0"}),
            Walk(13, 2, 1));
  // The default sequence ends on the unique id, which repeats until the jig moves on.
  const W others = Walk(11, 2, 1);
  // The comparison below takes begin() + 17, which would run past the end of a shorter walk, so
  // the length has to stop the test first.
  ASSERT_GE(others.size(), 17u);
  EXPECT_EQ((W{"2/1", "2/2", "3/1", "4/1", "5/1", "5/2", "5/3", "6/1", "7/1", "8/1", "8/2", "9/1", "10/1", "11/1",
               "12/1", "13/1", "13/1"}),
            W(others.begin(), others.begin() + 17));
  // This walk ends because nextInternalItem returns false after 10/1, so no "end" entry follows.
  EXPECT_EQ((W{"8/1", "9/1", "10/1"}), Walk(1, 8, 1));
  EXPECT_EQ((W{"2/1"}), Walk(1, 2, 1)) << "boot mode 1 runs only the battery and adapter items";
  // The same item 13 that repeats in boot mode 11 leads on to 14 in boot mode 13.
  EXPECT_EQ((W{"13/1", "end 14"}), Walk(13, 13, 1));
}

TEST(InternalTestItems, TitlesPromptsShortNamesAndResultTexts) {
  // Result 0 reads "Success" even for the unknown item -3, while other results depend on the item:
  // for item 8, 1 gives "A/D Low" and 2 gives "A/D High". Unknown items get placeholder texts,
  // never a null pointer, which the string comparisons below would report as a mismatch.
  struct Case {
    int item, subtype, result;
    const char *title, *prompt, *shortName, *error;
  } const cases[] = {
      {1, 9, 1, "USB to Host", "", "USB to Host", ""},
      {2, 1, 7, "USB to Device", "Write/Read", "USB to Dev", "USB Mem R/W"},
      {2, 127, 0, "USB to Device", "USB Detect", "USB to Dev", "Success"},
      {2, 2, 1, "USB to Device", "Unplug Memory", "USB to Dev", ""},
      {3, 1, 1, "DDR3", "", "DDR3", "Read/Write"},
      {4, 1, 1, "NAND Flash", "", "NAND Flash", "Checksum"},
      {5, 2, 2, "I2C Device", "CODEC", "I2C CODEC", "Commu Err"},
      {5, 3, 3, "I2C Device", "Power AMP", "I2C AMP", "Commu Err"},
      {6, 1, 1, "Key Scan IC", "", "Key Scan", "Commu Err"},
      {8, 1, 1, "Battery A/D", "Battery High", "Battery High", "A/D Low"},
      {8, 5, 2, "Battery A/D", "Battery Low", "Battery Low", "A/D High"},
      {9, 1, 1, "AC Adaptor", "Plug Adaptor", "AC Adaptor", "Connected"},
      {10, 1, 4, "AC Adaptor", "", "AC Adptr AD", "A/D Low"},
      {12, 1, 1, "Phones", "Plug Phones", "Phones", "Connected"},
      {13, 1, 1, "Unique ID", "", "Unique ID", ""},
      {14, 1, 1, "???", "", "??", ""},
      {-3, 1, 0, "???", "", "??", "Success"},
  };
  for (const Case& c : cases) {
    // The label, such as "5/2", tells which row failed, since all rows share the same four checks.
    const std::string what = std::to_string(c.item) + "/" + std::to_string(c.subtype);
    EXPECT_STREQ(c.title, diag::internalItemTitle(c.item)) << what;
    EXPECT_STREQ(c.prompt, diag::internalItemPrompt(c.item, c.subtype)) << what;
    EXPECT_STREQ(c.shortName, diag::internalItemShortName(c.item, c.subtype)) << what;
    EXPECT_STREQ(c.error, diag::internalItemErrorText(c.item, c.subtype, c.result)) << what;
  }
}

}  // namespace

namespace {

std::vector<std::vector<uint8_t>> g_frames;
// The bytes are copied at once, so the stored frames do not depend on the sender's buffer after
// the call.
void Capture(const uint8_t* bytes, int length) { g_frames.emplace_back(bytes, bytes + length); }

// The item and result frames' codes and data, as "6E 0D" and "6C 01 00".
std::vector<std::string> Frames() {
  // Reading also empties the store, so each call returns only the frames sent since the previous
  // one.
  const std::vector<std::string> v = jigkit::codesAndData(g_frames);
  g_frames.clear();
  return v;
}

TEST(InternalTestItems, ItemsReportTheirItemAndResultFramesToTheJig) {
  test::TempBoard board;
  diag::setJigReplySink(&Capture);
  // The state is reset once, before the loop and not per row, so the item last reported carries
  // over. The second unique id row relies on this: item 13 was already announced, and only its
  // result frame is expected. Reordering the rows changes the expected frames.
  diag::resetJigState();
  diag::setInternalItemPollMs(1);
  using F = std::vector<std::string>;
  // Rows that return -1 expect no frames at all: an item that cannot be run is not announced to
  // the jig. The files a setUp line makes stay on the board for the rows after it.
  struct Case {
    const char* what;
    const char* setUp;  // shell line in the board folder first
    int item, subtype, result;
    F frames;
  } const cases[] = {
      {"unique id", "mkdir -p sys/fsl_otp && echo 0x00000001 > sys/fsl_otp/HW_OCOTP_CFG1 && echo 0x2 > sys/fsl_otp/HW_OCOTP_CFG0",
       13, 1, 0, {"6E 0D", "6C 01 00"}},
      {"unique id 0", "echo 0 > sys/fsl_otp/HW_OCOTP_CFG1 && echo 0 > sys/fsl_otp/HW_OCOTP_CFG0", 13, 1, 1,
       {"6C 01 01"}},  // the same item: no second item frame
      {"audio in already plugged", "mkdir -p sys/class/gpio/gpio115 && echo 1 > sys/class/gpio/gpio115/value", 11, 1, 1,
       {"6E 0B", "6C 01 01"}},
      {"no DDR memory", "true", 3, 1, 1, {"6E 03", "6C 01 01"}},
      {"sample data missing", "true", 4, 1, 1, {"6E 04", "6C 01 01"}},
      {"no USB memory mounted", "true", 2, 1, -1, {}},
      {"an unknown item", "true", 14, 1, -1, {}},
      {"an unknown sub-type", "true", 5, 4, -1, {}},
  };
  for (const Case& c : cases) {
    // The command runs in its own shell, so the cd does not move the test process. The && chain
    // makes a failing step fail the assertion, and "true" stands for rows that need no files.
    ASSERT_EQ(0, std::system(("cd '" + board.root() + "' && " + c.setUp).c_str())) << c.what;
    // Keeps what the item prints out of the test output; the captured text is dropped.
    testing::internal::CaptureStdout();
    EXPECT_EQ(c.result, diag::runInternalItem(c.item, c.subtype)) << c.what;
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(c.frames, Frames()) << c.what;
  }
  // The sink is global to the process, so it is taken away before another test can send frames
  // into Capture.
  diag::setJigReplySink(nullptr);
}

// Items 6 and 7 judge what the controller answers now. The version known from before (start-up
// asked both controllers, and does not ask again after flashing one) is forgotten first: a
// controller that has gone silent fails, and one flashed since start-up passes on the version
// it reports. Each case on a made board (images 1.05) with its simulator, in its own process.
TEST(InternalTestItems, KeyScanAndPanelItemsAskTheControllerAfreshAndFailWhenItIsSilent) {
  struct Case {
    const char* what;
    int item;
    int knownMinor;  // the version known before the item: 1.knownMinor
    bool answers;    // the controller answers the item's request (with 1.05)
    int result;
    std::vector<std::string> frames;
  } const cases[] = {
      {"key scanner flashed since 1.04 was known", 6, 4, true, 0, {"6E 06", "6C 01 00"}},
      {"key scanner silent, 1.05 known", 6, 5, false, 1, {"6E 06", "6C 01 01"}},
      {"panel flashed since 1.04 was known", 7, 4, true, 0, {"6E 07", "6C 01 00"}},
      {"panel silent, 1.05 known", 7, 5, false, 1, {"6E 07", "6C 01 01"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::InOwnProcess([&] {
      test::MadeBoard board;
      ASSERT_TRUE(board.made());
      testing::internal::CaptureStdout();
      std::unique_ptr<hostboard::KeyScannerSimulator> scanner;
      // Only the simulator for the row's item is created; the other pointer stays null, which the
      // clean-up at the end tests.
      std::unique_ptr<hostboard::PanelSimulator> panel;
      if (c.item == 6) {
        hostboard::KeyScannerSimulator::Options options;
        // The option only withholds the version answer, so the scanner still becomes ready in the
        // silent row.
        options.answersVersion = c.answers;
        scanner.reset(new hostboard::KeyScannerSimulator(board.root(), options));
        ASSERT_TRUE(scanner->ok());
        std::thread(&keyScannerThread).detach();
        // Polls for up to about three seconds; the assertion after the loop turns a timeout into a
        // failure.
        for (int i = 0; i < 3000 && !isKeyScannerReady(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(isKeyScannerReady());
        // Set after the scanner is ready, so that a version read during start-up cannot replace
        // the planted one.
        setKeyScannerVersion(1, c.knownMinor);
      } else {
        panel.reset(new hostboard::PanelSimulator(board.root(), {}));
        ASSERT_TRUE(panel->ok());
        startPanelLink();
        for (int i = 0; i < 5000 && !isPanelReady(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(isPanelReady());
        // Silenced only once the link is ready, so start-up still gets its answers and just the
        // item's own request goes unanswered.
        panel->setSilent(!c.answers);
        setPanelVersionMajor(1);
        setPanelVersionMinor(c.knownMinor);
      }
      diag::setJigReplySink(&Capture);
      diag::resetJigState();
      g_frames.clear();
      const int check = c.item == 6 ? diag::BoardCheck_KeyScanner : diag::BoardCheck_Panel;
      // The check is marked as passed beforehand, so the silent rows prove that a failing item
      // clears an earlier pass.
      diag::markInternalTestPassed(check);
      const auto start = std::chrono::steady_clock::now();
      EXPECT_EQ(c.result, diag::runInternalItem(c.item, 1));
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
      testing::internal::GetCapturedStdout();
      EXPECT_EQ(c.frames, Frames());
      // A passing item leaves 1 and a failing one 0, whatever was marked before.
      EXPECT_EQ(c.result == 0 ? 1 : 0, diag::internalTestResult(check));
      if (c.answers) {
        // The planted minor was 4 in the answering rows, so reading 5 shows that the item took the
        // fresh answer.
        EXPECT_EQ(5, c.item == 6 ? getKeyScannerVersionMinor() : getPanelVersionMinor()) << "the answer, not the known";
      } else {
        // Only a lower bound is checked, because a 1 ms sleep may last longer on a busy machine.
        EXPECT_GE(ms, 1000) << "1000 polls of 1 ms";
        // A major of -1 means no version is known; the planted 1 would still be here if the item
        // had not forgotten it.
        EXPECT_EQ(-1, c.item == 6 ? getKeyScannerVersionMajor() : getPanelVersionMajor());
      }
      diag::setJigReplySink(nullptr);
      if (scanner) stopKeyScannerThread();
    });
  }
}

}  // namespace
