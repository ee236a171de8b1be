// The built instrument on a board folder with both simulators beside it, as scripts/run runs
// it: the panel answers the status request, the key scanner gets FA when the engine pump
// starts (normal boot modes; the diagnosis modes run no pump), and a key played on the scanner
// reaches the MIDI hub and, outside the key-test boot modes, the panel as a key mark.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "DeviceTestKit.h"
#include "hostboard/KeyScannerSimulator.h"
#include "hostboard/PanelSimulator.h"
#include "services/ShellCommand.h"
#include "ui/core/LcdModel.h"
#include "ui/core/LcdTextRenderer.h"

extern char** environ;

namespace {
using hostboard::PanelModel;

bool HasKeyMarkFrame(const PanelModel& m) {
  for (const auto& f : m.frames)
    if (f.size() == 5 && f[2] == 0x0C && (f[3] == 0x11 || f[3] == 0x12)) return true;
  return false;
}

class Instrument {
 public:
  explicit Instrument(const test::MadeBoard& rkBoard) : m_rkBoard(rkBoard) {
    // The recorder prints what reaches it.
    const std::string sLine = "M52600_TRACE_RECORDER=1 exec " + std::string(M52600_EMULATOR) + " " + shellQuote(M52600_BUILD_DIR "/m52600") +
                              " --board-root " + shellQuote(rkBoard.root()) + " > " + shellQuote(rkBoard.path("/out.txt")) +
                              " 2>&1";
    m_nIn = open(rkBoard.path("/host/lua.in").c_str(), O_RDWR | O_CLOEXEC);
    m_nOut = open(rkBoard.path("/host/lua.out").c_str(), O_RDWR | O_CLOEXEC);
    char szShell[] = "/bin/sh";
    char szFlag[] = "-c";
    char* apsz[] = {szShell, szFlag, const_cast<char*>(sLine.c_str()), nullptr};
    if (posix_spawn(&m_nPid, "/bin/sh", nullptr, nullptr, apsz, environ) != 0) m_nPid = -1;
  }
  ~Instrument() {
    if (m_nPid > 0) {
      kill(m_nPid, SIGKILL);
      waitpid(m_nPid, nullptr, 0);
    }
    close(m_nIn);
    close(m_nOut);
  }
  bool running() const { return m_nPid > 0; }
  std::string output() const { return m_rkBoard.read("/out.txt"); }
  bool waitForOutput(const std::string& s, int nMs) const {
    for (int i = 0; i < nMs / 10; ++i) {
      if (output().find(s) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return output().find(s) != std::string::npos;
  }
  // Tells the shell script to return; the exit status of the program.
  int quit() {
    const char kQuit[] = "__quit\n";
    if (write(m_nIn, kQuit, sizeof kQuit - 1) < 0) return -1;
    int nStatus = 0;
    for (int i = 0; i < 6000; ++i) {
      if (waitpid(m_nPid, &nStatus, WNOHANG) == m_nPid) {
        m_nPid = -1;
        return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }

 private:
  const test::MadeBoard& m_rkBoard;
  pid_t m_nPid = -1;
  int m_nIn = -1;
  int m_nOut = -1;
};
}  // namespace

TEST(HostBoardEndToEndTest, KeysReachTheHubAndThePanelAndFaArrivesWithThePump) {
  struct SCase {
    int m_nBootMode;
    bool m_bKeyMark;
  };
  for (const SCase& rk : {SCase{0, true}, SCase{9, false}}) {
    SCOPED_TRACE("boot mode " + std::to_string(rk.m_nBootMode));
    test::MadeBoard oBoard;
    ASSERT_TRUE(oBoard.made());
    hostboard::PanelSimulator::Options tPanel;
    tPanel.bootMode = rk.m_nBootMode;
    hostboard::PanelSimulator oPanel(oBoard.root(), tPanel);
    hostboard::KeyScannerSimulator oScanner(oBoard.root(), {});
    ASSERT_TRUE(oPanel.ok() && oScanner.ok());
    Instrument oInstrument(oBoard);
    ASSERT_TRUE(oInstrument.running());
    if (rk.m_bKeyMark) {
      ASSERT_TRUE(oScanner.waitFor([](const hostboard::KeyScannerLog& t) { return t.starts >= 1; }, 90000))
          << oInstrument.output();
    } else {
      ASSERT_TRUE(oInstrument.waitForOutput("\nKernel: ", 90000)) << oInstrument.output();
      // The diagnosis controller starts the key scanner once; the pump does not.
      EXPECT_TRUE(oScanner.waitFor([](const hostboard::KeyScannerLog& t) { return t.starts >= 1; }, 5000));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      EXPECT_EQ(1, oScanner.log().starts);
    }
    EXPECT_TRUE(oInstrument.waitForOutput("Boot Mode : ", 1000));
    EXPECT_TRUE(oInstrument.waitForOutput("Panel Version: 01.05\n", 1000));
    EXPECT_EQ(std::string::npos, oInstrument.output().find("update panel"));
    oScanner.keyOn(60, 100);
    if (rk.m_bKeyMark) {
      // Through the hub to the song recorder.
      EXPECT_TRUE(oInstrument.waitForOutput("[Seq] in: 90 3C 64\n", 10000)) << oInstrument.output();
      EXPECT_TRUE(oPanel.waitFor([](const PanelModel& m) { return m.keyMark[24]; }, 10000));
      bool bFrame = false;
      for (const auto& f : oPanel.model().frames) bFrame |= f == std::vector<uint8_t>{0xF0, 0x01, 0x0C, 0x12, 0x18};
      EXPECT_TRUE(bFrame);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      EXPECT_FALSE(HasKeyMarkFrame(oPanel.model()));
    }
    EXPECT_EQ(0, oInstrument.quit()) << oInstrument.output();
  }
}

namespace {
void WaitForAStillDisplay(const hostboard::PanelSimulator& roPanel) {
  auto Lines = [&] {
    const PanelModel m = roPanel.model();
    std::vector<uint8_t> v(2 * kLcdLineColumns);
    std::copy(m.upperLine, m.upperLine + kLcdLineColumns, v.begin());
    std::copy(m.lowerLine, m.lowerLine + kLcdLineColumns, v.begin() + kLcdLineColumns);
    return v;
  };
  std::vector<uint8_t> vLast = Lines();
  int nStillMs = 0;
  for (int nWaitedMs = 0; nStillMs < 1000 && nWaitedMs < 20000; nWaitedMs += 100) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::vector<uint8_t> v = Lines();
    nStillMs = v == vLast ? nStillMs + 100 : 0;
    vLast = std::move(v);
  }
}

std::vector<uint8_t> Rendered(const char* pszText) {
  std::vector<uint8_t> v(kLcdLineColumns, 0);
  api::lcd::renderText(pszText, v.data(), kLcdLineColumns, 1, 1);
  return v;
}
}  // namespace

// The power frame from the key scanner: the panel shows "Power Off" / "See You !", the settings
// are saved (with the adapter in; not on a low battery nor in a special boot mode), the stick is
// unmounted and both controllers get their power-off command.
TEST(HostBoardEndToEndTest, PowerFrameRunsThePowerOffSequence) {
  struct SCase {
    const char* m_pszName;
    int m_nBootMode;
    int m_nDcJack;
    int m_nBattery;  // the readings the scanner sends, 14 bits
    bool m_bSaved;
  };
  const SCase kaCases[] = {
      {"adapter in", 0, 1, 4112, true},
      {"on a low battery", 0, 0, 3000, false},
      {"special boot mode", 9, 1, 4112, false},
  };
  for (const SCase& rk : kaCases) {
    SCOPED_TRACE(rk.m_pszName);
    test::MadeBoard oBoard;
    ASSERT_TRUE(oBoard.made());
    hostboard::PanelSimulator::Options tPanel;
    tPanel.bootMode = rk.m_nBootMode;
    hostboard::PanelSimulator oPanel(oBoard.root(), tPanel);
    hostboard::KeyScannerSimulator::Options tScanner;
    tScanner.dcJack = rk.m_nDcJack;
    tScanner.battery = rk.m_nBattery;
    hostboard::KeyScannerSimulator oScanner(oBoard.root(), tScanner);
    ASSERT_TRUE(oPanel.ok() && oScanner.ok());
    Instrument oInstrument(oBoard);
    ASSERT_TRUE(oInstrument.running());
    ASSERT_TRUE(oInstrument.waitForOutput("\nKernel: ", 90000)) << oInstrument.output();
    if (rk.m_nBootMode == 0) {
      // The front controller has filled the ring and asked for the adapter and the battery.
      ASSERT_TRUE(oScanner.waitFor([](const hostboard::KeyScannerLog& t) { return t.starts >= 1 && t.batteryRequests >= 1; },
                                   10000))
          << oInstrument.output();
      for (int i = 0; i < 4; ++i) oScanner.battery(rk.m_nBattery);  // the average is the reading
      // On the battery the panel's indicator shows the alert once the average is that low.
      if (rk.m_nDcJack == 0) {
        EXPECT_TRUE(oPanel.waitFor([](const PanelModel& m) { return m.batteryAlert == 1; }, 10000));
      }
    }
    // The pages draw their start-up screens after the version lines; a slow build (TSan) may
    // still be drawing them, and they would replace the power-off texts: wait until the display
    // has been still for a second.
    WaitForAStillDisplay(oPanel);
    const std::string sSettings = oBoard.path("/home/root/tmp/settingData2.json");
    std::remove(sSettings.c_str());
    oScanner.sendRaw({0xFC});
    EXPECT_TRUE(oScanner.waitFor([](const hostboard::KeyScannerLog& t) { return t.powerOffs == 1; }, 20000))
        << oInstrument.output();
    EXPECT_TRUE(oPanel.waitFor([](const PanelModel& m) { return m.powerOffs == 1; }, 5000));
    const PanelModel m = oPanel.model();
    EXPECT_GE(m.clearAllCount, 1);
    EXPECT_EQ(Rendered("Power Off    "), std::vector<uint8_t>(m.upperLine, m.upperLine + kLcdLineColumns));
    EXPECT_EQ(Rendered("See You !   "), std::vector<uint8_t>(m.lowerLine, m.lowerLine + kLcdLineColumns));
    const std::vector<std::string> vUmounts = oBoard.calls("/host/bin/umount.log");
    EXPECT_NE(vUmounts.end(), std::find(vUmounts.begin(), vUmounts.end(), oBoard.path("/home/root/usb")));
    EXPECT_EQ(rk.m_bSaved, test::TempBoard::exists(sSettings));
    EXPECT_EQ(0, oInstrument.quit()) << oInstrument.output();
  }
}

// A key scanner that never answers its version request is flashed once with the board's image,
// and start-up goes on to the engine pump.
TEST(HostBoardEndToEndTest, SilentKeyScannerIsFlashedOnceAndStartUpGoesOn) {
  test::MadeBoard oBoard;
  ASSERT_TRUE(oBoard.made());
  hostboard::PanelSimulator oPanel(oBoard.root(), {});
  hostboard::KeyScannerSimulator::Options tScanner;
  tScanner.answersVersion = false;
  hostboard::KeyScannerSimulator oScanner(oBoard.root(), tScanner);
  ASSERT_TRUE(oPanel.ok() && oScanner.ok());
  Instrument oInstrument(oBoard);
  ASSERT_TRUE(oInstrument.running());
  ASSERT_TRUE(oScanner.waitFor([](const hostboard::KeyScannerLog& t) { return t.starts >= 1; }, 90000))
      << oInstrument.output();
  ASSERT_TRUE(oInstrument.waitForOutput("\nKernel: ", 10000)) << oInstrument.output();
  EXPECT_EQ(std::vector<std::string>{oBoard.path("/home/root/tmp/m52600_KeyScannerSystem.bin")},
            oBoard.calls("/home/root/tmp/write-keyscanner-flash.log"));
  EXPECT_TRUE(oBoard.calls("/home/root/tmp/write-panel-flash.log").empty());
  EXPECT_EQ(1, oScanner.log().versionRequests);  // not asked again after flashing
  EXPECT_TRUE(oInstrument.waitForOutput("\nKeyscanner: -1.-1\n", 1000)) << oInstrument.output();
  EXPECT_EQ(0, oInstrument.quit()) << oInstrument.output();
}
