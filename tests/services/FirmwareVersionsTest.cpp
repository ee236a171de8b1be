/*
 * Checks how the firmware versions stored in the panel and key-scanner image files are read,
 * compared with what the controllers report, and used to decide on flashing. The first two tests
 * set the reported versions by hand and need no controller. The others run the real link code
 * against a simulator on a made board: the simulator must be up before the link starts, and the
 * link must be ready before anything is checked. Versions are held in the process, so they are
 * reset for each case or the case gets a process of its own.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "DeviceTestKit.h"
#include "hostboard/KeyScannerSimulator.h"
#include "hostboard/PanelSimulator.h"
#include "services/FirmwareVersions.h"
#include "services/KeyScannerLink.h"
#include "services/PanelLink.h"

namespace {
using Lines = std::vector<std::string>;

// An image file as the board keeps it: 256 bytes, the 16-byte header, a payload.
std::string Image(int nMajor, int nMinor, const char* pszMagic = "VEMA") {
  // Filler up to the header, whose magic therefore starts at file offset 256.
  std::string s(256, '\0');
  // The magic must have at least four characters. With the eight zeros after it, the major number
  // lands at header byte 12 (offset 268) and the minor at byte 13 (offset 269); two more zeros
  // complete the 16 bytes.
  s += std::string(pszMagic, 4) + std::string(8, '\0');
  s += char(nMajor);
  s += char(nMinor);
  s += std::string(2, '\0') + "payload";
  return s;
}

const char* const kPanelImage = "/home/root/tmp/m52600_Panel.bin";
const char* const kKeyScannerImage = "/home/root/tmp/m52600_KeyScannerSystem.bin";
}  // namespace

TEST(FirmwareVersionsTest, ImageReadAndNewerTest) {
  struct SCase {
    const char* m_pszName;
    std::string m_sImage;  // empty: no file
    int m_nMajor, m_nMinor;  // reported
    bool m_bRead;
    int m_nImageMajor, m_nImageMinor;
    bool m_bNewer;
  };
  // The major number is compared first: 2.00 beats 1.99 although its minor is smaller. A reported
  // -1.-1 is below any valid image, but without a valid image nothing is newer. The header cut
  // short keeps 269 bytes, offsets 0 to 268, so the major is there and the minor is not. In the
  // last row the magic stands at offset 0, where it does not count.
  const SCase kaCases[] = {
      {"1.05 over 1.04", Image(1, 5), 1, 4, true, 1, 5, true},
      {"1.05 over 1.05", Image(1, 5), 1, 5, true, 1, 5, false},
      {"2.00 over 1.99", Image(2, 0), 1, 99, true, 2, 0, true},
      {"1.04 under 1.05", Image(1, 4), 1, 5, true, 1, 4, false},
      {"1.05 over a controller that never answered", Image(1, 5), -1, -1, true, 1, 5, true},
      {"no magic", Image(1, 5, "VEMB"), -1, -1, false, -1, -1, false},
      {"no file", "", -1, -1, false, -1, -1, false},
      {"a header cut short", Image(1, 5).substr(0, 256 + 13), -1, -1, false, -1, -1, false},
      {"a file shorter than the offset", "VEMA", -1, -1, false, -1, -1, false},
  };
  for (const SCase& rk : kaCases) {
    SCOPED_TRACE(rk.m_pszName);
    test::TempBoard oBoard;
    // A failed read keeps the numbers of the read before, so without this reset the rows that
    // expect -1 would see those of an earlier row.
    resetFirmwareImageVersions();
    // The row without an image writes neither file, which tests the missing file.
    if (!rk.m_sImage.empty()) {
      oBoard.write(kPanelImage, rk.m_sImage);
      oBoard.write(kKeyScannerImage, rk.m_sImage);
    }
    // The versions are put in directly, as the links would store them after an answer.
    resetPanelVersion();
    setPanelVersionMajor(rk.m_nMajor);
    setPanelVersionMinor(rk.m_nMinor);
    setKeyScannerVersion(rk.m_nMajor, rk.m_nMinor);
    testing::internal::CaptureStdout();
    EXPECT_EQ(rk.m_bRead, readPanelFirmwareVersion());
    EXPECT_EQ(rk.m_bRead, readKeyScannerFirmwareVersion());
    const std::string sOut = testing::internal::GetCapturedStdout();
    EXPECT_EQ(rk.m_nImageMajor, panelImageVersionMajor());
    EXPECT_EQ(rk.m_nImageMinor, panelImageVersionMinor());
    EXPECT_EQ(rk.m_nImageMajor, keyScannerImageVersionMajor());
    EXPECT_EQ(rk.m_nImageMinor, keyScannerImageVersionMinor());
    EXPECT_EQ(rk.m_bNewer, isPanelFirmwareNewer());
    EXPECT_EQ(rk.m_bNewer, isKeyScannerFirmwareNewer());
    if (rk.m_bRead) {
      char sz[96];
      // The order follows the two read calls above, panel first, and the minor has two digits: 1
      // and 5 print as 1.05.
      std::snprintf(sz, sizeof sz, "correct panel version: %d.%02d\ncorrect keyscanner version: %d.%02d\n",
                    rk.m_nImageMajor, rk.m_nImageMinor, rk.m_nImageMajor, rk.m_nImageMinor);
      EXPECT_EQ(sz, sOut);
    } else {
      // A failed read returns false and prints nothing.
      EXPECT_EQ("", sOut);
    }
  }
}

// The second image carries 4.00 behind a wrong magic. The version must still be 3.07, so the
// numbers may be stored only after the header has been accepted.
TEST(FirmwareVersionsTest, AnImageThatIsNoLongerValidLeavesTheVersionReadBefore) {
  test::TempBoard oBoard;
  resetFirmwareImageVersions();
  oBoard.write(kPanelImage, Image(3, 7));
  testing::internal::CaptureStdout();
  EXPECT_TRUE(readPanelFirmwareVersion());
  oBoard.write(kPanelImage, Image(4, 0, "XXXX"));
  EXPECT_FALSE(readPanelFirmwareVersion());
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(3, panelImageVersionMajor());
  EXPECT_EQ(7, panelImageVersionMinor());
}

// The panel link's start-up: a panel older than the image is flashed once with the image path,
// and reports the image's version afterwards; a panel that does not answer is flashed only
// with a valid image.
TEST(FirmwareVersionsTest, PanelStartUpFlashesOnlyWithAValidImage) {
  struct SCase {
    const char* m_pszName;
    int m_nMajor, m_nMinor;
    bool m_bSilent;
    const char* m_pszImage;  // "made": tools/make-board's (1.05), "none", "no magic"
    bool m_bFlashed;
  };
  // For a silent panel the 1.05 is never reported; the missing answer alone makes the flash due,
  // and the image then decides whether it happens.
  const SCase kaCases[] = {
      {"panel 1.04, image 1.05", 1, 4, false, "made", true},
      {"panel 1.05, image 1.05", 1, 5, false, "made", false},
      {"silent panel, image 1.05", 1, 5, true, "made", true},
      {"silent panel, no image", 1, 5, true, "none", false},
      {"silent panel, image without the magic", 1, 5, true, "no magic", false},
      {"panel 1.04, no image", 1, 4, false, "none", false},
  };
  for (const SCase& rk : kaCases) {
    SCOPED_TRACE(rk.m_pszName);
    // The panel link is started and not stopped within a case, so each case runs in a process of
    // its own and leaves no link or version behind for the next.
    test::InOwnProcess([&] {
      test::MadeBoard oBoard;
      ASSERT_TRUE(oBoard.made());
      // The path inside the board folder, which is also what the flash log and the message below
      // must contain.
      const std::string sImage = oBoard.path(kPanelImage);
      if (std::string(rk.m_pszImage) == "none") std::remove(sImage.c_str());
      // 9.09 is above any version reported here, so nothing but the wrong magic can keep it from
      // being flashed.
      if (std::string(rk.m_pszImage) == "no magic") oBoard.write(kPanelImage, Image(9, 9, "MAGI"));
      hostboard::PanelSimulator::Options tOptions;
      tOptions.versionMajor = rk.m_nMajor;
      tOptions.versionMinor = rk.m_nMinor;
      tOptions.silent = rk.m_bSilent;
      hostboard::PanelSimulator oPanel(oBoard.root(), tOptions);
      ASSERT_TRUE(oPanel.ok());
      testing::internal::CaptureStdout();
      startPanelLink();
      // Waits for at least 5 seconds before giving up; the assertion below tells a timeout from a
      // ready link.
      for (int i = 0; i < 5000 && !isPanelReady(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      const std::string sOut = testing::internal::GetCapturedStdout();
      ASSERT_TRUE(isPanelReady());
      // The whole log is compared, so a second flash would fail the case as well as a missing one.
      EXPECT_EQ(rk.m_bFlashed ? Lines{sImage} : Lines{}, oBoard.calls("/home/root/tmp/write-panel-flash.log"));
      EXPECT_EQ(rk.m_bFlashed, sOut.find("update panel\n") != std::string::npos) << sOut;
      if (!rk.m_bFlashed && rk.m_bSilent) {  // due, but no image
        EXPECT_NE(std::string::npos, sOut.find("no panel firmware image in " + sImage + ": not flashed\n")) << sOut;
      }
      // A silent panel is left out, since it would not answer the new request either.
      if (rk.m_bFlashed && !rk.m_bSilent) {
        // Board check 6 asks again: the flashed panel reports the image's version and passes.
        testing::internal::CaptureStdout();
        EXPECT_EQ(1, checkPanelFirmware());
        testing::internal::GetCapturedStdout();
        // The simulator began at 1.04, so 1.05 can only come from its state after the flash.
        EXPECT_EQ(1, getPanelVersionMajor());
        EXPECT_EQ(5, getPanelVersionMinor());
      }
    });
  }
}

// Board check 5 against the key-scanner simulator: no answer fails after the polls; an answer
// passes unless the image is newer.
TEST(FirmwareVersionsTest, KeyScannerCheck) {
  struct SCase {
    const char* m_pszName;
    bool m_bAnswers;
    int m_nMinor;
    int m_nResult;
  };
  // The image on the made board is 1.05. Equal and higher versions both pass, so a newer key
  // scanner is not turned down for differing from the image.
  const SCase kaCases[] = {
      {"silent", false, 5, 0},
      {"1.04 under image 1.05", true, 4, 0},
      {"1.05 with image 1.05", true, 5, 1},
      {"1.06 over image 1.05", true, 6, 1},
  };
  for (const SCase& rk : kaCases) {
    SCOPED_TRACE(rk.m_pszName);
    test::InOwnProcess([&] {
      test::MadeBoard oBoard;
      ASSERT_TRUE(oBoard.made());
      hostboard::KeyScannerSimulator::Options tOptions;
      tOptions.answersVersion = rk.m_bAnswers;
      tOptions.versionMinor = rk.m_nMinor;
      hostboard::KeyScannerSimulator oScanner(oBoard.root(), tOptions);
      ASSERT_TRUE(oScanner.ok());
      // Detached, so nothing joins it; the stop call at the end of the case tells it to finish.
      std::thread(&keyScannerThread).detach();
      for (int i = 0; i < 3000 && !isKeyScannerReady(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ASSERT_TRUE(isKeyScannerReady());
      testing::internal::CaptureStdout();
      const auto tStart = std::chrono::steady_clock::now();
      EXPECT_EQ(rk.m_nResult, checkKeyScannerFirmware());
      const auto nMs =
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - tStart).count();
      testing::internal::GetCapturedStdout();
      // The check sends one request and then polls for its answer; the polls must not repeat the
      // request.
      EXPECT_EQ(1, oScanner.log().versionRequests);
      if (!rk.m_bAnswers) {
        // Just a lower bound: a sleep may last longer than asked but not shorter.
        EXPECT_GE(nMs, 1000);  // 1000 polls of 1 ms
        EXPECT_EQ(-1, getKeyScannerVersionMajor());
      } else {
        EXPECT_EQ(1, getKeyScannerVersionMajor());
        EXPECT_EQ(rk.m_nMinor, getKeyScannerVersionMinor());
      }
      // Comes before the simulator and the board folder go out of scope, as the thread works with
      // both.
      stopKeyScannerThread();
    });
  }
}
