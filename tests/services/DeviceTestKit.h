#pragma once
// Shared by the device-link tests: recording seams, a board folder of the test's own and the
// UI messages the links post, as text.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "app/BoardRoot.h"
#include "app/ServiceTables.h"
#include "services/ServicePeers.h"
#include "ui/core/PostMessage.h"
#include "ui/UiRuntime.h"
#include "ui/UiTestKit.h"

namespace test {

// Records every seam call as a line ("hub 90 3C 64", "volume 0.5", "pedal 255"); the
// settings the links read are fields.
class RecordingSeams {
 public:
  RecordingSeams() {
    s_po = this;
    services::ServicePeers tPeers = app::programServicePeers();
    services::LinkPeers& t = tPeers.links;
    t.routeKeyboardMidiInput = [](int nSource, const uint8_t* pby, int n) {
      std::string s = "hub" + (nSource ? " source " + std::to_string(nSource) : std::string());
      char sz[4];
      for (int i = 0; i < n; ++i) {
        std::snprintf(sz, sizeof sz, " %02X", pby[i]);
        s += sz;
      }
      s_po->add(s);
    };
    t.setMasterVolume = [](float v) {
      char sz[32];
      std::snprintf(sz, sizeof sz, "volume %.4f", double(v));
      s_po->add(sz);
    };
    t.checkMidiClockLost = [] { s_po->add("clock check"); };
    t.isDemoMode = [] { return s_po->m_bDemo ? 1 : 0; };
    t.isQuarterTonePedalMode = [] { return s_po->m_bQuarterTone; };
    t.getTransposeSetting = [] { return s_po->m_nTranspose; };
    t.cancelSoundNameBlinkDelay = [] { s_po->add("cancel blink delay"); };
    t.isPanelFirmwareNewer = [] { return s_po->m_bPanelImageNewer; };
    t.setKeyScannerVersion = [](int a, int b) { s_po->add("key scanner version " + std::to_string(a) + "." + std::to_string(b)); };
    t.mainSystemVersionMajor = [] { return 2; };
    t.mainSystemVersionMinor = [] { return 13; };
    t.powerOff = [] { s_po->add("power off"); };
    t.setBatteryLevel = [](int n) { s_po->add("battery " + std::to_string(n)); };
    t.setDcJack = [](int n) { s_po->add("dc jack " + std::to_string(n)); };
    t.pedalDataInput = [](int n) { s_po->add("pedal " + std::to_string(n)); };
    services::installServicePeers(tPeers);
    services::UiCalls tUi = services::uiCalls();
    tUi.isSpeakerOff = [] { return s_po->m_bSpeakerOff; };
    services::installUiCalls(tUi);
  }
  ~RecordingSeams() {
    services::installServicePeers(app::programServicePeers());
    services::installUiCalls(app::programUiCalls());
    s_po = nullptr;
  }
  std::vector<std::string> take() {
    std::lock_guard<std::mutex> oLock(m_oMutex);
    std::vector<std::string> v;
    v.swap(m_vCalls);
    return v;
  }

  bool m_bSpeakerOff = false;
  bool m_bDemo = false;
  bool m_bQuarterTone = false;
  int m_nTranspose = 0;
  bool m_bPanelImageNewer = false;

 private:
  void add(const std::string& s) {
    std::lock_guard<std::mutex> oLock(m_oMutex);
    m_vCalls.push_back(s);
  }
  static inline RecordingSeams* s_po = nullptr;
  std::mutex m_oMutex;
  std::vector<std::string> m_vCalls;
};

// The device links start once a process, as on the board. A case that starts one runs its
// body in a child process of its own (a fork), so that the executable run whole, all cases in
// one process, starts each link afresh; the child's failures fail the case (and under
// ThreadSanitizer a race ends the child: support/SanitizerOptions.cpp).
template <class F>
void InOwnProcess(F&& fnBody) {
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(
      {
        ::testing::TestPartResultArray aFailures;
        {
          ::testing::ScopedFakeTestPartResultReporter oReporter(
              ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &aFailures);
          fnBody();
        }
        int nFailed = 0;
        for (int i = 0; i < aFailures.size(); ++i) {
          const ::testing::TestPartResult& rk = aFailures.GetTestPartResult(i);
          if (!rk.failed()) continue;
          ++nFailed;
          std::fprintf(stderr, "%s:%d: Failure\n%s\n", rk.file_name() ? rk.file_name() : "?", rk.line_number(),
                       rk.message());
        }
        std::fflush(nullptr);
        std::quick_exit(nFailed ? 1 : 0);  // past the statics, but what the kits register to go
      },
      ::testing::ExitedWithCode(0), "");
}

// A fresh folder as the board root for the test's process.
class TempBoard {
 public:
  TempBoard() {
    char sz[] = "/tmp/m52600-linkXXXXXX";
    m_sRoot = mkdtemp(sz) ? sz : "";
    app::setBoardRoot(m_sRoot.c_str());
  }
  ~TempBoard() {
    if (!m_sRoot.empty()) std::system(("rm -rf '" + m_sRoot + "'").c_str());
  }
  const std::string& root() const { return m_sRoot; }
  std::string path(const std::string& sAbsolute) const { return m_sRoot + sAbsolute; }
  // Writes a file (its folders made), executable when asked.
  void write(const std::string& sAbsolute, const std::string& sText, bool bExecutable = false) const {
    std::system(("mkdir -p \"$(dirname '" + path(sAbsolute) + "')\"").c_str());
    std::ofstream(path(sAbsolute)) << sText;
    if (bExecutable) chmod(path(sAbsolute).c_str(), 0755);
  }
  static bool exists(const std::string& sPath) { return access(sPath.c_str(), F_OK) == 0; }
  std::string read(const std::string& sAbsolute) const {
    std::ifstream oIn(path(sAbsolute));
    return std::string(std::istreambuf_iterator<char>(oIn), std::istreambuf_iterator<char>());
  }

 private:
  std::string m_sRoot;
};

// The UI messages that reached the first page, as the placeholder page logs them
// ("onSwitch(5,1)"), without the page's number.
class UiMessages {
 public:
  UiMessages() : m_oKit(0) { m_oKit.take(); }
  std::vector<std::string> take() {
    std::vector<std::string> v;
    for (const std::string& s : m_oKit.take()) {
      const size_t u = s.find(": on");
      if (u != std::string::npos && s.find("onTimer") == std::string::npos) v.push_back(s.substr(u + 2));
    }
    return v;
  }

 private:
  UiRootKit m_oKit;
};

}  // namespace test

// A case whose body starts a device link: see InOwnProcess.
#define LINK_TEST(suite, name)                                 \
  static void suite##_##name##_Body();                        \
  TEST(suite, name) { test::InOwnProcess(&suite##_##name##_Body); } \
  static void suite##_##name##_Body()

namespace test {

#ifdef M52600_SOURCE_DIR
// A board folder made by tools/make-board (fixture data, GPIO files, the tools' stand-ins);
// the stand-ins come first on PATH for the rest of the process.
class MadeBoard : public TempBoard {
 public:
  MadeBoard() {
    const std::string sLine = "M52600_EMULATOR='" M52600_EMULATOR "' '" M52600_SOURCE_DIR "/tools/make-board' '" + root() +
                              "' '" M52600_BUILD_DIR "' > /dev/null";
    m_bMade = std::system(sLine.c_str()) == 0;
    const char* pszPath = getenv("PATH");
    setenv("PATH", (root() + "/host/bin:" + (pszPath ? pszPath : "/usr/bin:/bin")).c_str(), 1);
  }
  bool made() const { return m_bMade; }
  // The stand-in's log lines (its arguments, one call a line).
  std::vector<std::string> calls(const std::string& sLog) const {
    std::vector<std::string> v;
    std::ifstream oIn(path(sLog));
    for (std::string s; std::getline(oIn, s);) v.push_back(s);
    return v;
  }

 private:
  bool m_bMade = false;
};
#endif

}  // namespace test

#include <chrono>
#include <thread>

#include "hostboard/PanelSimulator.h"
#include "services/PanelLink.h"

namespace test {

// The panel link started against the simulator on a board folder of its own (once per test
// process); frames() answers what arrived after the start-up frames.
class PanelRig {
 public:
  explicit PanelRig(int nBootMode = 0) : m_oPanel(m_oBoard.root(), Options(nBootMode)) {
    testing::internal::CaptureStdout();
    m_uWrittenBefore = panelWrittenByteCount();
    startPanelLink();
    // The link is ready 200 ms after its status request; a loaded machine may answer later, and
    // the tests start from the panel's boot mode.
    WaitUntil([&] { return isPanelReady() && getBootMode() == nBootMode; });
    // A later start in the process finds both from the start before: this start is over once
    // its last frame (analog command 0) reached this simulator, and the link's thread no longer
    // reads the seams the case will replace.
    m_oPanel.waitFor([](const hostboard::PanelModel& m) { return m.analogCommand0 >= 0; }, kDeadlineMs);
    m_sStartupOutput = testing::internal::GetCapturedStdout();
    // The start-up frames (three, or four in the boot modes that show the version) all count
    // as seen, however late the simulator reads them.
    waitForSentBytes();
    m_uSeen = m_oPanel.model().frames.size();
  }
  bool ready() const { return isPanelReady() && m_oPanel.ok(); }
  hostboard::PanelSimulator& panel() { return m_oPanel; }
  // The frames that arrived since the last call: once every byte sent before the call has
  // reached the simulator (a loaded machine may hold the link's threads or the simulator's for
  // long), and then the line has been quiet for 30 ms (for what other threads send meanwhile).
  std::vector<std::vector<uint8_t>> frames() {
    waitForSentBytes();
    size_t uCount = m_oPanel.model().frames.size();
    for (int nQuiet = 0; nQuiet < 6;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      const size_t uNow = m_oPanel.model().frames.size();
      nQuiet = uNow == uCount ? nQuiet + 1 : 0;
      uCount = uNow;
    }
    const hostboard::PanelModel tModel = m_oPanel.model();
    std::vector<std::vector<uint8_t>> v(tModel.frames.begin() + std::ptrdiff_t(m_uSeen), tModel.frames.end());
    m_uSeen = tModel.frames.size();
    return v;
  }
  // The same as text, one frame a string ("F0 01 0C 12 18").
  std::vector<std::string> hexFrames() {
    std::vector<std::string> v;
    for (const auto& f : frames()) v.push_back(hostboard::PanelSimulator::hex(f));
    return v;
  }

 private:
  static hostboard::PanelSimulator::Options Options(int nBootMode) {
    hostboard::PanelSimulator::Options t;
    t.bootMode = nBootMode;
    return t;
  }
  // Every byte queued so far written to the line, then read by the simulator (which sees all
  // the link writes after the rig's start); counts wrap.
  void waitForSentBytes() {
    const uint32_t uQueued = panelQueuedByteCount();
    EXPECT_TRUE(WaitUntil([&] { return int32_t(panelWrittenByteCount() - uQueued) >= 0; }))
        << "the link wrote every byte sent";
    const uint32_t uWritten = panelWrittenByteCount() - m_uWrittenBefore;
    EXPECT_TRUE(m_oPanel.waitFor([&](const hostboard::PanelModel& m) { return int32_t(m.bytesRead - uWritten) >= 0; },
                                 kDeadlineMs))
        << "the bytes the link sent reached the panel";
  }
  // A deadline no loaded machine reaches while the link works, short of ctest's.
  static constexpr int kDeadlineMs = 20000;
  template <class F>
  static bool WaitUntil(F&& fnDone) {
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeadlineMs);
    for (;;) {
      if (fnDone()) return true;
      if (std::chrono::steady_clock::now() > tEnd) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  TempBoard m_oBoard;
  hostboard::PanelSimulator m_oPanel;
  std::string m_sStartupOutput;
  size_t m_uSeen = 0;
  uint32_t m_uWrittenBefore = 0;
};

}  // namespace test
