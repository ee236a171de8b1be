/*
 * Runs the system pages as the user meets them: error popup, version, pedal calibration, factory
 * reset, song deletion, demo songs and settings. Bench posts switch, dial and tick messages to a
 * real UI root on the test's thread and reads the LCD and LEDs back from a panel simulator, while
 * BoardFiles supplies the files the program expects. Expected texts are drawn by the LCD text
 * renderer and compared column by column. The rows of a table share one Bench, so files, settings
 * and songs carry over, and in several tables the order of the rows matters.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/app/LoggingPage.h"
#include "app/BoardRoot.h"
#include "app/hub/MidiApi.h"
#include "app/sequencer/DemoSongs.h"
#include "app/sequencer/SequencerApi.h"
#include "app/state/AppState.h"
#include "app/tempo/GlobalTempo.h"
#include "hostboard/KeyScannerSimulator.h"
#include "services/DeviceTestKit.h"
#include "services/KeyScannerLink.h"
#include "services/Pedal.h"
#include "Utility/FileUtil.h"
#include "support/FileFaults.h"
#include "services/SettingItems.h"
#include "services/SettingsStore.h"
#include "services/Version.h"
#include "ui/core/LcdModel.h"
#include "ui/core/LcdTextRenderer.h"
#include "ui/PageManager.h"
#include "ui/PanelMode.h"
#include "ui/PartHelpers.h"
#include "ui/core/PostMessage.h"
#include "ui/SongPage.h"
#include "ui/StylePage.h"
#include "ui/SwitchState.h"
#include "ui/SystemCalls.h"
#include "ui/SystemPages.h"
#include "ui/UiRoots.h"
#include "ui/UiRuntime.h"
#include "ui/UiTestKit.h"
#include "support/app/FrontStandIns.h"
#include "app/FrontTables.h"
#include "support/app/SeamStandIns.h"

namespace {
using hostboard::PanelModel;
namespace ui = m52600::ui;

// Switch numbers as they are sent in Message_Switch. The digit keys have no names here; the tuning
// test writes them as 30 plus the digit.
enum : int { kStyle = 0, kSong = 1, kSetting = 2, kStartStop = 8, kSynchro = 9, kMinus = 40, kPlus = 41, kCategoryDown = 42, kCategoryUp = 43, kShift = 46, kMedia = 48 };
// Positions in the panel model's ledLevel and ledBlink arrays.
constexpr int kLedStartStop = 13, kLedSynchro = 14;

// A format 0 file of one quarter note at 480 ticks per quarter: an encoder of the test's own.
std::string tinySmf() {
  const unsigned char kaTrack[] = {0x00, 0x90, 0x3C, 0x64, 0x83, 0x60, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00};
  // The length 21 is given because the text contains zero bytes, at the first of which a plain C
  // string would end.
  std::string s("MThd\0\0\0\6\0\0\0\1\x01\xE0MTrk\0\0\0", 21);
  // Completes the four-byte track length, whose first three bytes are the zeros at the end of the
  // text above; the track must therefore stay shorter than 256 bytes.
  s += char(sizeof kaTrack);
  s.append(reinterpret_cast<const char*>(kaTrack), sizeof kaTrack);
  return s;
}

// Takes a path as the device knows it and writes the file below the test's board root, creating
// its folders first. An existing file is replaced, which lets a table row restore a file that the
// previous row removed or changed. The stream is a temporary, so the file is closed when the
// statement ends.
void writeBoardFile(const std::string& rksBoardPath, const std::string& rksText) {
  const std::string sPath = app::boardPath(rksBoardPath.c_str());
  std::system(("mkdir -p \"$(dirname '" + sPath + "')\"").c_str());
  std::ofstream(sPath, std::ios::binary) << rksText;
}

// The board files the UI's start-up reads: three demo songs, one user song and the version
// files; the preset folder is the working directory, as in the program, so that the song list
// the pages write ("./recordedFiles.csv") lands in the test's board folder.
struct BoardFiles {
  // The files come first, since the version files are read a few lines further down and the UI
  // root is started after this object is complete.
  BoardFiles() {
    writeBoardFile("/home/root/tmp/demoSongList.csv",
                   "Alpha:/home/root/tmp/demo/a.mid\nBravo:/home/root/tmp/demo/b.mid\nCharlie:/home/root/tmp/demo/c.mid\n");
    for (const char* psz : {"a", "b", "c"}) writeBoardFile(std::string("/home/root/tmp/demo/") + psz + ".mid", tinySmf());
    writeBoardFile("/home/root/tmp/rec/UserSong_1", tinySmf());
    writeBoardFile("/VERSION", "rootfs 7\n");
    app::enterPresetFolder();
    readVersionFiles();
    ::pedal::resetPedal();
    ui::resetSystemPages();
    resetAppState();
    api::midi::init();
    ui::resetPartHelpers();
    ui::resetStylePages();
    test::installStylePageEntries();
    test::useStylePages();
  }
  // Undoes what a test may have replaced, such as the set list functions of the version page test,
  // so that the tests after it find the program's own system page calls again.
  ~BoardFiles() {
    test::installPageFactory(&m52600::ui::buildLoggingPage);
    test::editSystemCalls([&](auto& c) { c.systemPages = app::programSystemCalls().systemPages; });
  }
};

// The normal UI root on the test's thread against the panel simulator in the given boot mode;
// the device seams are the recorders but for the pedal, which is the real one.
class Bench {
 public:
  // Copies the installed service functions, changes the pedal entry and installs the copy, which
  // keeps the recorders for everything else. Start-up messages are then handled and drawn before
  // the test's first step.
  explicit Bench(int nBootMode = 0) : m_rig(nBootMode), m_kit(0) {
    services::ServicePeers tPeers = services::servicePeers();
    services::LinkPeers& t = tPeers.links;
    t.pedalDataInput = &api::pedal::dataInput;
    services::installServicePeers(tPeers);
    m_kit.take();
    m_rig.frames();
  }
  // Posts a message and handles it before returning, so a test can check the result on its next
  // line.
  void post(uint32_t kind, intptr_t param, intptr_t value) {
    m_kit.post(kind, param, value);
    m_kit.take();
  }
  void page(int id) { post(ui_core::Message_PageChange, id, 0); }
  // A full press with its release. Tests that hold a switch, such as SHIFT, or that check what the
  // press alone does, post the two halves themselves.
  void press(int id) {
    post(ui_core::Message_Switch, id, ui::Switch_Pressed);
    post(ui_core::Message_Switch, id, ui::Switch_Released);
  }
  // The raw value is a seven-bit signed turn: 1 is one step to the right, 127 is 127 - 128 = -1
  // and 0x41 is 65 - 128 = -63.
  void dial(int raw) { post(ui_core::Message_Dial, 0, raw); }
  // A tick stands for 50 ms of the pages' time without any real waiting: 600 ms are 12 ticks and
  // 1.5 s are 30.
  void tick(int n = 1) {
    for (int i = 0; i < n; ++i) post(ui_core::Message_Tick, 0, 0);
  }
  // Sends the LCD contents out and lets the simulator process its frames before the model is
  // copied; otherwise the copy could still show the previous picture.
  PanelModel panel() {
    api::lcd::updateLcd();
    m_rig.frames();
    return m_rig.panel().model();
  }
  std::string root() const { return app::boardRoot(); }

 private:
  // The order of these members counts. They are built from top to bottom, so the UI root starts
  // when the board files exist, and destroyed from bottom to top, so the root is gone before
  // BoardFiles puts the page functions back.
  test::RecordingSeams m_seams;
  test::PanelRig m_rig;
  BoardFiles m_files;
  test::UiRootKit m_kit;
};

std::vector<uint8_t> line(const uint8_t* pk) { return {pk, pk + kLcdLineColumns}; }
// The buffer starts as a whole blank line, so columns beside the text are compared too and remains
// of a longer, earlier text make the comparison fail.
std::vector<uint8_t> rendered(const char* text, int align, int font = 1) {
  std::vector<uint8_t> v(kLcdLineColumns, 0);
  api::lcd::renderText(text, v.data(), kLcdLineColumns, font, align);
  return v;
}
// The upper and lower lines as the panel shows them, against texts centred or left-aligned.
#define EXPECT_LINES(bench, upper, lower, lowerAlign, font)                                \
  do {                                                                                     \
    const PanelModel tModel = (bench).panel();                                             \
    if ((upper) != nullptr) {                                                              \
      EXPECT_EQ(rendered(upper, 1, font), line(tModel.upperLine)) << (upper);              \
    }                                                                                      \
    if ((lower) != nullptr) {                                                              \
      EXPECT_EQ(rendered(lower, lowerAlign, font), line(tModel.lowerLine)) << (lower);     \
    }                                                                                      \
  } while (0)

// The page the normal UI root shows, when it is one of the class; else null.
template <class Page>
Page* currentPage() {
  auto* poRoot = dynamic_cast<ui::NormalOperationUi*>(ui::currentRoot());
  return poRoot ? dynamic_cast<Page*>(poRoot->controller().page()) : nullptr;
}

// A file that does not exist reads as an empty string, just like an empty one, which is why the
// tests use access() where existence is the question.
std::string readBoard(const std::string& rksBoardPath) {
  std::ifstream oIn(app::boardPath(rksBoardPath.c_str()));
  return std::string(std::istreambuf_iterator<char>(oIn), std::istreambuf_iterator<char>());
}

LINK_TEST(SystemPagesTest, ErrorPopupAndVersionPageShowTheirTextsAndLeave) {
  Bench bench;
  ASSERT_EQ(ui::PageId_Style, ui::currentPage());
  ui::showErrorPopup("Song Max");
  // The popup's page is not checked until a tick has been handled after the request.
  bench.tick();
  ASSERT_EQ(ui::PageId_ShowError, ui::currentPage());
  EXPECT_LINES(bench, "Error  !", "Song Max", 1, 1);
  bench.post(ui_core::Message_Switch, kMinus, ui::Switch_Pressed);
  EXPECT_EQ(ui::PageId_Style, ui::currentPage());  // the page shown before it

  int nStage3 = 0;
  // Lambdas can use a static without capturing it, so both replacements below stay captureless and
  // still reach the test's counter.
  static int* s_pnStage3 = &nStage3;
  ui::SystemPageCalls tSeams = app::programSystemCalls().systemPages;
  // Pending until it has been applied once. Of the two activation messages below, the second must
  // therefore leave the counter at 1.
  tSeams.isSetListStage3Pending = [] { return *s_pnStage3 == 0; };
  tSeams.applySetListStage3 = [] { ++*s_pnStage3; };
  test::editSystemCalls([&](auto& c) { c.systemPages = tSeams; });
  bench.page(ui::PageId_ShowVersion);
  EXPECT_LINES(bench, "TM-62", "1.4", 1, 1);
  bench.post(ui_core::Message_StyleActivated, 0, 0);
  bench.post(ui_core::Message_StyleActivated, 0, 0);
  EXPECT_EQ(1, nStage3);
  // The version page ignores an ordinary switch, which would have closed the error popup, and
  // leaves on SHIFT.
  bench.press(kMinus);
  EXPECT_EQ(ui::PageId_ShowVersion, ui::currentPage());
  bench.post(ui_core::Message_Switch, kShift, ui::Switch_Pressed);
  EXPECT_EQ(ui::PageId_Style, ui::currentPage());
}

// Pedal data through the key-scanner simulator while the calibration page runs in boot mode 9.
LINK_TEST(SystemPagesTest, PedalCalibrationEndToEndInItsBootMode) {
  Bench bench(9);
  hostboard::KeyScannerSimulator::Options tOptions;
  // The simulator takes pedal positions shifted left by six bits, while the program's raw reading
  // is the unshifted number: 90 here, sent as 5760.
  tOptions.pedal = 90 << 6;
  hostboard::KeyScannerSimulator oScanner(bench.root(), tOptions);
  ASSERT_TRUE(oScanner.ok()) << oScanner.error();
  std::thread oThread(&keyScannerThread);
  // The scanner thread needs an unknown time to come up, so this polls for about two seconds
  // before the test gives up.
  for (int i = 0; i < 2000 && !isKeyScannerReady(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(isKeyScannerReady());
  const char kFile[] = "/home/root/tmp/pedalCalibration.json";
  // Moves the simulated pedal and waits, for about two seconds at most, until the reading has come
  // through the scanner thread. Without the wait the next switch press could overtake the reading
  // it is meant to follow.
  const auto pedalTo = [&](int nRaw) {
    oScanner.pedal(nRaw << 6);
    for (int i = 0; i < 400 && api::pedal::getRawData() != nRaw; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(nRaw, api::pedal::getRawData());
  };

  bench.page(ui::PageId_PedalCalibration);
  // Opening the page asks the scanner for pedal data, and the test goes on once exactly one such
  // request has arrived.
  ASSERT_TRUE(oScanner.waitFor([](const hostboard::KeyScannerLog& t) { return t.pedalRequests == 1; }, 2000));
  EXPECT_LINES(bench, "Pedal Calib.", "Start", 1, 1);
  EXPECT_NE(0, bench.panel().ledBlink[kLedStartStop]);

  // The step number is 0 at Start, 1 during both measurements and 2 when completed, so the lower
  // line is what tells the minimum from the maximum.
  struct SStep {
    std::vector<int> m_vPedal;  // readings before the switch
    int m_nSwitch;
    const char* m_pszLower;
    int m_nStep;
  };
  struct SCase {
    const char* m_pszName;
    std::vector<SStep> m_vSteps;
    const char* m_pszFile;  // afterwards; null: no file
  };
  // The row that writes the file has to be last, since the two before it expect that none exists.
  // Its readings are out of order on purpose of the check: from 60, 30, 50 the minimum is 30, and
  // from 200, 230, 210 the maximum is 230, so neither the first nor the last reading is taken.
  const SCase kaCases[] = {
      {"MEDIA cancels: Start again, no file",
       {{{}, kStartStop, "Measuring Min", 1}, {{40}, kMedia, "Start", 0}, {{}, kStartStop, "Measuring Min", 1},
        {{}, kMedia, "Start", 0}},
       nullptr},
      {"no pedal data: Measuring Min again, no file",
       {{{}, kStartStop, "Measuring Min", 1}, {{}, kStartStop, "Measuring Max", 1}, {{}, kStartStop, "Measuring Min", 1},
        {{}, kMedia, "Start", 0}},
       nullptr},
      {"min, then max: the file written",
       {{{}, kStartStop, "Measuring Min", 1}, {{60, 30, 50}, kStartStop, "Measuring Max", 1},
        {{200, 230, 210}, kStartStop, "Completed", 2}, {{}, kStartStop, "Completed", 2}},
       R"({"pedal":{"max":230,"min":30}})"},
  };
  for (const SCase& rk : kaCases) {
    SCOPED_TRACE(rk.m_pszName);
    testing::internal::CaptureStdout();
    for (const SStep& rkStep : rk.m_vSteps) {
      for (int n : rkStep.m_vPedal) pedalTo(n);
      bench.press(rkStep.m_nSwitch);
      EXPECT_LINES(bench, "Pedal Calib.", rkStep.m_pszLower, 1, 1);
      EXPECT_EQ(rkStep.m_nStep, ui::pedalCalibrationStep());
    }
    testing::internal::GetCapturedStdout();
    if (rk.m_pszFile) EXPECT_EQ(rk.m_pszFile, readBoard(kFile));
    else EXPECT_NE(0, access(app::boardPath(kFile).c_str(), F_OK));
  }
  const PanelModel tModel = bench.panel();
  EXPECT_EQ(0, tModel.ledBlink[kLedStartStop]);
  EXPECT_EQ(0, tModel.ledLevel[kLedStartStop]);
  // The thread has to be told to stop before the join, which would otherwise wait for ever, and
  // both come before the simulator and the bench are destroyed.
  stopKeyScannerThread();
  oThread.join();
}

// The real reset of the user data: a user song, a preset set list and the settings file; a set
// list that cannot be written (a medium without room for it) is a failed step.
LINK_TEST(SystemPagesTest, FactoryResetReportsCompletedOnlyWithoutAFailedStep) {
  Bench bench(8);
  // More than 2000 characters, so that it cannot fit under the 1024-byte file limit of the failing
  // row, while the short user set list is written before that limit applies.
  const std::string kPreset = "{\"preset\":1,\"name\":\"" + std::string(2000, 'p') + "\"}";
  struct SCase {
    bool m_bWriteFails;
    std::vector<int> m_vDial;
    const char* m_pszAsked;  // after the dial
    const char* m_pszEnd;    // after START/STOP and a tick
  };
  const SCase kaCases[] = {
      {false, {0x41}, "No", "No"},     // bit 6: a turn to the left; START/STOP does nothing
      {false, {1, 127}, "No", "No"},   // turned back
      {true, {1}, "Yes", "Error."},    // the set list could not be put back
      {false, {1}, "Yes", "Completed"},
  };
  for (const SCase& rk : kaCases) {
    SCOPED_TRACE(rk.m_pszEnd);
    writeBoardFile("/home/root/tmp/rec/UserSong_3", tinySmf());
    writeBoardFile("/home/root/tmp/Preset_SetList/SetListData_01.json", kPreset);
    writeBoardFile("/home/root/tmp/SetList/SetListData_01.json", "{\"user\":1}");
    // A medium with room for the printed lines but not for the preset set list.
    std::unique_ptr<test::CFileSizeLimit> full(rk.m_bWriteFails ? new test::CFileSizeLimit(1024) : nullptr);
    // Leaving for the style page and coming back opens the reset page afresh, so each row begins
    // with "No" whatever the row before it ended on.
    bench.page(ui::PageId_Style);
    bench.page(ui::PageId_FactoryReset);
    EXPECT_LINES(bench, "Factory Preload", "No", 1, 0);
    EXPECT_EQ(64, bench.panel().ledLevel[kLedStartStop]);
    for (int n : rk.m_vDial) bench.dial(n);
    // A null text leaves that line of the display unchecked.
    EXPECT_LINES(bench, nullptr, rk.m_pszAsked, 1, 0);
    testing::internal::CaptureStdout();
    bench.press(kStartStop);
    bench.tick();
    testing::internal::GetCapturedStdout();
    // Lifts the file size limit before the results are checked, so that it covers the reset alone.
    full.reset();
    EXPECT_LINES(bench, nullptr, rk.m_pszEnd, 1, 0);
    const bool bRan = rk.m_pszEnd != std::string("No");
    EXPECT_EQ(bRan ? 2 : 0, ui::factoryResetState());
    // The failing row expects the user song to be gone as well: a step that fails does not keep
    // the others from being carried out. Only the set list tells the two outcomes apart, with the
    // user's text still there after the failure and the preset in its place after a success.
    EXPECT_EQ(bRan, access(app::boardPath("/home/root/tmp/rec/UserSong_3").c_str(), F_OK) != 0);
    EXPECT_EQ(bRan && !rk.m_bWriteFails ? kPreset : "{\"user\":1}", readBoard("/home/root/tmp/SetList/SetListData_01.json"));
  }
}

LINK_TEST(SystemPagesTest, DeleteQuestionStartsOnNoAndDeletesOnYes) {
  Bench bench;
  ASSERT_EQ(1, ui::userSongCount());
  const std::string sSong = app::boardPath("/home/root/tmp/rec/UserSong_1");
  struct SCase {
    const char* m_pszName;
    std::vector<int> m_vInputs;  // > 0 a switch pressed, 0 a dial turn right, -1 a turn left
    const char* m_pszLower;
    bool m_bDeleted;
  };
  // The row that deletes must be last, because the board has a single user song and each row
  // selects it again.
  const SCase kaCases[] = {
      {"SYNCHRO on No cancels", {kSynchro}, nullptr, false},
      {"right and left again", {0, -1}, "Delete ?      No", false},
      {"+ then -", {kPlus, kMinus, kPlus}, "Delete ?    Yes", false},
      {"right, then SYNCHRO deletes", {0, kSynchro}, "Completed  !", true},
  };
  for (const SCase& rk : kaCases) {
    SCOPED_TRACE(rk.m_pszName);
    // User songs follow the demo songs in the common numbering: with demos at 0, 1 and 2, index 3
    // is the first user song.
    ASSERT_TRUE(ui::selectSong(ui::demoSongCount()));
    bench.page(ui::PageId_SongDelete);
    ASSERT_EQ(ui::PageId_SongDelete, ui::currentPage());
    EXPECT_LINES(bench, nullptr, "Delete ?      No", 0, 1);
    EXPECT_EQ(127, bench.panel().ledLevel[kLedSynchro]);
    for (int n : rk.m_vInputs) {
      if (n > 0) bench.press(n);
      else bench.dial(n == 0 ? 1 : 127);
    }
    if (rk.m_pszLower) EXPECT_LINES(bench, nullptr, rk.m_pszLower, rk.m_bDeleted ? 1 : 0, 1);
    EXPECT_EQ(rk.m_bDeleted, access(sSong.c_str(), F_OK) != 0);
    if (!rk.m_bDeleted) {
      // The first row has already left the page, as SYNCHRO on "No" goes back to the song page;
      // rows that only moved the choice leave through SONG here.
      if (ui::currentPage() == ui::PageId_SongDelete) bench.press(kSong);
      EXPECT_EQ(ui::PageId_Song, ui::currentPage());
      continue;
    }
    // Together with the single tick below this makes 30 ticks, and the page must still be there
    // after 29.
    bench.tick(29);
    EXPECT_EQ(ui::PageId_SongDelete, ui::currentPage());
    bench.tick();
    EXPECT_EQ(ui::PageId_Song, ui::currentPage());  // 1.5 s after "Completed  !"
    EXPECT_EQ(0, ui::userSongCount());
  }
}

LINK_TEST(SystemPagesTest, DemoPageStartsEachSongSixHundredMillisecondsAfterItsSelection) {
  Bench bench;
  ASSERT_EQ(3, getDemoSongCount());
  // SHIFT + SONG opens the demo page.
  bench.post(ui_core::Message_Switch, kShift, ui::Switch_Pressed);
  // SONG is pressed and released while SHIFT is still down; the page has to stay open through both
  // releases.
  bench.post(ui_core::Message_Switch, kSong, ui::Switch_Pressed);
  bench.post(ui_core::Message_Switch, kSong, ui::Switch_Released);
  bench.post(ui_core::Message_Switch, kShift, ui::Switch_Released);
  ASSERT_EQ(ui::PageId_DemoSong, ui::currentPage());
  EXPECT_TRUE(isDemoMode());
  EXPECT_LINES(bench, "[ Demo Song ]", "Alpha", 1, 1);
  struct SStep {
    int m_nDial;   // raw delta; 0: none
    int m_nTicks;  // then
    int m_nIndex;
    const char* m_pszName;
    bool m_bStartPending;
  };
  // The last two rows rely on wrapping in both directions. From song 1, a turn of -63 gives -62,
  // which has to come out as 1 again, although the remainder operator alone would give -2. The
  // turn of +63 also ends on the same song, yet it is given 12 ticks, after which no start is
  // pending.
  const SStep kaSteps[] = {
      {0, 12, 0, "Alpha", false},     // the first song started 600 ms after the page opened
      {1, 11, 1, "Bravo", true},      // not started yet
      {1, 11, 2, "Charlie", true},    // each turn starts the wait again
      {0, 1, 2, "Charlie", false},    // started at the 12th tick after the last turn
      {63, 12, 2, "Charlie", false},  // +63 over three songs: 2 + 63 = 65, modulo 3
      {127, 0, 1, "Bravo", true},     // -1
      {0x41, 0, 1, "Bravo", true},    // -63: a whole number of turns
  };
  for (const SStep& rk : kaSteps) {
    SCOPED_TRACE(rk.m_pszName);
    // Zero stands for a step without a turn, so no dial message is sent for it.
    if (rk.m_nDial) bench.dial(rk.m_nDial);
    bench.tick(rk.m_nTicks);
    EXPECT_EQ(rk.m_nIndex, getDemoSongIndex());
    EXPECT_EQ(rk.m_bStartPending, currentPage<ui::DemoSongPage>()->isStartPending());
    EXPECT_LINES(bench, "[ Demo Song ]", rk.m_pszName, 1, 1);
  }
  bench.post(ui_core::Message_PlaybackEnded, 0, 0);
  EXPECT_EQ(2, getDemoSongIndex());
  bench.post(ui_core::Message_PlaybackEnded, 0, 0);
  EXPECT_EQ(0, getDemoSongIndex());  // wrapping after the last
  bench.post(ui_core::Message_Switch, kStyle, ui::Switch_Pressed);
  EXPECT_EQ(ui::PageId_Style, ui::currentPage());
  EXPECT_FALSE(isDemoMode());
}

// An empty list must not leave the user on a page with nothing to play: the page gives way to the
// style page and demo mode stays off.
LINK_TEST(SystemPagesTest, DemoPageWithoutSongsReturnsToTheMainModePage) {
  Bench bench;
  writeBoardFile("/home/root/tmp/demoSongList.csv", "\n");
  // Reads the list again after the file has changed, since the three songs from the bench's
  // start-up would still be counted.
  loadDemoSongList();
  ASSERT_EQ(0, getDemoSongCount());
  bench.page(ui::PageId_DemoSong);
  EXPECT_FALSE(isDemoMode());
  EXPECT_EQ(ui::PageId_Style, ui::currentPage());
}

// The item the setting page shows (-1 when another page is shown).
int settingItem() {
  const ui::SettingBasePage* pkPage = currentPage<ui::SettingBasePage>();
  return pkPage ? pkPage->item() : -1;
}

LINK_TEST(SystemPagesTest, SettingPageWalksTheVisibleItems) {
  Bench bench;
  struct SCase {
    const char* m_pszName;
    int m_nUpperScale, m_nPedal, m_nStyleScale;  // settings bytes 11, 6 and 12
    int m_nAfterEight, m_nBackFromTwentyOne;
  };
  // Items 9 to 20 are reached when the style scale is the user scale (10), or when the upper scale
  // is and the pedal is not on 3. Where they are hidden, one step up from 8 lands on 21 and one
  // step down from 21 lands on 8; where they are shown, the neighbours are 9 and 20.
  const SCase kaCases[] = {
      {"no user scale: the tuning items hidden", 0, 1, 0, 21, 8},
      {"upper user scale with the quarter-tone pedal: hidden", 10, 3, 0, 21, 8},
      {"upper user scale", 10, 1, 0, 9, 20},
      {"style user scale, quarter-tone pedal or not", 0, 3, 10, 9, 20},
  };
  for (const SCase& rk : kaCases) {
    SCOPED_TRACE(rk.m_pszName);
    settingDataValues.set(11, rk.m_nUpperScale);
    settingDataValues.set(6, rk.m_nPedal);
    settingDataValues.set(12, rk.m_nStyleScale);
    // Opening the page again through the style page puts it back on item 0, although the row
    // before ended on the last item.
    bench.page(ui::PageId_Style);
    bench.page(ui::PageId_Setting);
    ASSERT_EQ(0, settingItem());
    EXPECT_EQ(ui::PanelMode_PageValue, ui::panelMode());
    bench.press(kCategoryDown);  // nothing below item 0
    EXPECT_EQ(0, settingItem());
    for (int i = 0; i < 8; ++i) bench.press(kCategoryUp);
    ASSERT_EQ(8, settingItem());
    bench.press(kCategoryUp);
    EXPECT_EQ(rk.m_nAfterEight, settingItem());
    // SETTING held turns the dial into item steps.
    bench.post(ui_core::Message_Switch, kSetting, ui::Switch_Pressed);
    // The distance is 0 when the tuning items are hidden and 12 when they are shown (from 9 to
    // 21), so the raw dial value never stands for a left turn.
    bench.dial(21 - settingItem());
    bench.post(ui_core::Message_Switch, kSetting, ui::Switch_Released);
    ASSERT_EQ(21, settingItem());
    bench.press(kCategoryDown);
    EXPECT_EQ(rk.m_nBackFromTwentyOne, settingItem());
    bench.post(ui_core::Message_Switch, kSetting, ui::Switch_Pressed);
    // 63 is the largest turn to the right that a raw value can carry, far past the end from item
    // 21.
    bench.dial(63);
    bench.post(ui_core::Message_Switch, kSetting, ui::Switch_Released);
    EXPECT_EQ(26, settingItem());  // clamped at the last item
  }
}

LINK_TEST(SystemPagesTest, SettingPageShiftTapLeavesUnlessShiftWasUsed) {
  Bench bench;
  struct SCase {
    const char* m_pszName;
    int m_nFrom;                  // the main mode's page
    std::vector<int> m_vBetween;  // with SHIFT held: > 0 a switch pressed and released, 0 a dial turn
    int m_nPage;                  // after the SHIFT release
    int m_nTempoChange;
  };
  // What counts as using SHIFT is a switch pressed while it is held. The dial does change the
  // tempo, but the release afterwards still leaves the page.
  const SCase kaCases[] = {
      {"a tap returns to the style page", ui::PageId_Style, {}, ui::PageId_Style, 0},
      {"and to the song page", ui::PageId_Song, {}, ui::PageId_Song, 0},
      {"SHIFT + dial changes the tempo and still returns", ui::PageId_Style, {0}, ui::PageId_Style, 1},
      {"a switch pressed with SHIFT keeps the page", ui::PageId_Style, {kCategoryUp}, ui::PageId_Setting, 0},
  };
  for (const SCase& rk : kaCases) {
    SCOPED_TRACE(rk.m_pszName);
    // The main mode's page is opened first because it is where the SHIFT tap has to return to.
    bench.page(rk.m_nFrom);
    ASSERT_EQ(rk.m_nFrom, ui::currentPage());
    bench.page(ui::PageId_Setting);
    // Read anew in each row, since the row with the dial leaves the tempo one higher.
    const int nTempo = api::globalTempo::get();
    bench.post(ui_core::Message_Switch, kShift, ui::Switch_Pressed);
    for (int n : rk.m_vBetween) {
      if (n > 0) bench.press(n);
      else bench.dial(1);
    }
    bench.post(ui_core::Message_Switch, kShift, ui::Switch_Released);
    EXPECT_EQ(rk.m_nPage, ui::currentPage());
    EXPECT_EQ(nTempo + rk.m_nTempoChange, api::globalTempo::get());
  }
  // The SHIFT-used mark went with the SHIFT release: the next tap leaves.
  bench.post(ui_core::Message_Switch, kShift, ui::Switch_Pressed);
  bench.post(ui_core::Message_Switch, kShift, ui::Switch_Released);
  EXPECT_EQ(ui::PageId_Style, ui::currentPage());
}

LINK_TEST(SystemPagesTest, MasterTuningIsTypedAsAFrequencyWithTheFirstDigitAFour) {
  Bench bench;
  bench.page(ui::PageId_Setting);
  for (int i = 0; i < 4; ++i) bench.press(kCategoryUp);
  ASSERT_EQ(4, settingItem());
  // The item number is not the position of its value in the settings, so the byte is looked up.
  const int nByte = settingItemByte(4);
  const int nBefore = settingDataValues.getSigned(nByte);
  // The keys 9, 4 and 2 give 442, because the first digit is taken as 4 whatever is pressed.
  // Nothing is stored until the third digit completes the number.
  bench.press(30 + 9);  // counted as 4
  bench.press(30 + 4);
  EXPECT_EQ(nBefore, settingDataValues.getSigned(nByte));  // not complete yet
  EXPECT_EQ(2, ui::digitEntryCount());
  bench.press(30 + 2);
  const int nCents = settingDataValues.getSigned(nByte);
  // hzToCents counts from the low end of the range, so the item's minimum is added to get the
  // signed value that is stored.
  EXPECT_EQ(ui::hzToCents(442) + settingItemMin(4), nCents);
  // In tenths of a hertz, so 4420 is 442.0 Hz. The value is kept in whole cents, and one cent is
  // about 0.26 Hz at this pitch, so the typed frequency can be met only approximately; hence the
  // margin of 0.3 Hz.
  EXPECT_NEAR(4420, masterTuneTenthsHz(nCents), 3);
  EXPECT_EQ(0, ui::digitEntryCount());
  // Another switch abandons a started entry; the value stays.
  bench.press(30 + 1);
  bench.press(kCategoryDown);
  EXPECT_EQ(0, ui::digitEntryCount());
  EXPECT_EQ(nCents, settingDataValues.getSigned(nByte));
}

}  // namespace
