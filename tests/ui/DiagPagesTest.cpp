// Diagnosis pages on the diagnosis root against the panel simulator: the main-board page's
// LEDs as checks pass and fail, the DC-jack page's battery counts, the auto power-off page's
// states up to the power-off, and the pause page's reports to the jig.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "support/app/LoggingPage.h"
#include "app/FrontTables.h"
#include "app/midi/SysExRouter.h"
#include "audio/AudioSinkKit.h"
#include "audio/AudioThread.h"
#include "hostboard/InstrumentRun.h"
#include "audio/AudioApi.h"
#include "audio/StereoBlock.h"
#include "services/DeviceTestKit.h"
#include "support/JigKit.h"
#include "services/JoystickCalibration.h"
#include "services/Pedal.h"
#include "services/Power.h"
#include "ui/FrontController.h"
#include "ui/FrontRecorder.h"
#include "ui/core/LcdModel.h"
#include "ui/core/LcdTextRenderer.h"
#include "ui/PageManager.h"
#include "ui/SwitchState.h"
#include "ui/diag/DiagPages.h"
#include "ui/diag/DiagSequence.h"
#include "ui/diag/JigSysEx.h"
#include "ui/diag/MainBoardChecks.h"
#include "ui/diag/TestSignalGenerator.h"
#include "support/app/FrontStandIns.h"

namespace {

namespace ui = m52600::ui;
namespace diag = m52600::ui::diag;
using Bytes = std::vector<uint8_t>;

// Shared by the whole test program: Capture fills it through the jig reply sink, the DiagBench
// constructor empties it once the first page has opened, and Codes() empties it on each call. An
// expectation therefore counts the replies since the last of these.
std::vector<Bytes> g_replies;
// Copies the bytes, so that a kept reply does not depend on the sender's buffer after the call.
void Capture(const uint8_t* bytes, int length) { g_replies.emplace_back(bytes, bytes + length); }

// The steps the pages reported to the jig so far, in order.
std::vector<int> ReportedSteps() {
  std::vector<int> steps;
  // Byte 6 is the message code and byte 7 its data: F0 41 22 00 01 4C 6D 01 F7 gives step 1, while
  // the same message with 6F names a test and is passed over. The size check keeps both indexes
  // inside short replies.
  for (const Bytes& r : g_replies)
    if (r.size() > 7 && r[6] == 0x6D) steps.push_back(r[7]);
  return steps;
}

// The diagnosis root with the diagnosis pages in a boot mode, the panel simulator on the line.
class DiagBench {
 public:
  // The comma expression runs prepare() before the rig is built, and so before the root in m_kit,
  // which must find the diagnosis page factory and the boot settings already in place.
  explicit DiagBench(int bootMode) : m_rig((prepare(bootMode), bootMode)), m_kit(1) {
    m_kit.take();
    m_rig.frames();
    // Cleared last, so that what the boot mode's first page reported while opening does not count
    // in the test's expectations.
    g_replies.clear();
  }
  // The body runs before the members are destroyed. With the sink already null, a page that goes
  // down with the root can no longer add to g_replies, and a later test finds the ordinary page
  // factory again.
  ~DiagBench() {
    test::installPageFactory(&m52600::ui::buildLoggingPage);
    diag::setJigReplySink(nullptr);
  }
  // Queues one message and has the root handle it before returning, so that a test can check the
  // page's state on its next line.
  void post(uint32_t kind, intptr_t param, intptr_t value = 0) {
    m_kit.post(kind, param, value);
    m_kit.take();
  }
  void page(int id) { post(ui_core::Message_PageChange, id); }
  // Two messages, press and release, each handled by itself. Tests for which the release matters,
  // such as a switch held down, post the halves separately.
  void press(int id) {
    post(ui_core::Message_Switch, id, ui::Switch_Pressed);
    post(ui_core::Message_Switch, id, ui::Switch_Released);
  }
  // Posts and handles the ticks one by one, so that no two merge. A tick stands for 50 ms: the
  // power-off test counts 70 of them as 3.5 s.
  void tick(int n = 1) {
    for (int i = 0; i < n; ++i) post(ui_core::Message_Tick, 0);
  }
  // Runs the rig's frames first, so that what the page has sent reaches the simulator, and returns
  // a copy. A model kept in a variable does not follow later changes; call again after each step.
  hostboard::PanelModel panel() {
    m_rig.frames();
    return m_rig.panel().model();
  }
  hostboard::PanelSimulator& simulator() { return m_rig.panel(); }
  // For input that does not come through post(), as when PanelHands works the simulator and the
  // link's receive thread fills the queue.
  void take() { m_kit.take(); }

 private:
  // Static, as it runs while the members after m_seams do not exist yet. The resets matter because
  // the page manager, the sequence and the jig state outlive a bench: without them a second bench
  // in the same process would start from the page and test where the first one stopped.
  static void prepare(int bootMode) {
    ui::setDiagnosisStartDelayMs(0);
    ui::resetPageManager();
    diag::resetDiagSequence();
    diag::resetJigState();
    test::installPageFactory(&ui::buildDiagnosisPage);
    diag::setJigReplySink(&Capture);
    // The id comes back as the second byte of every expected reply, F0 41 ...
    app::midi::setJigManufacturerId(0x41);
    (void)bootMode;
  }
  // The order of these three is the order of construction: the seams first, then the rig, whose
  // initializer calls prepare(), then the root. Destruction goes the other way, so the root goes
  // before the panel it talks to.
  test::RecordingSeams m_seams;
  test::PanelRig m_rig;
  test::UiRootKit m_kit;
};

// Imitates memory with a dead address line: both halves of the range show the same half of the
// file. With a size of 1 MiB, a word written at base + 0x10 is also read at base + 0x80010, which
// a check for distinct addresses must notice.
void* mapTwice(int fd, uint64_t offset, size_t size) {
  // Reserves the whole range first. MAP_FIXED replaces whatever lies at its address, so the two
  // mappings may only go where this call has made room.
  void* base = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // The file offset is the same in both rounds; only the address moves by half the size.
  for (size_t half : {size_t(0), size / 2})
    mmap(static_cast<char*>(base) + half, size / 2, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd, off_t(offset));
  return base;
}
// One munmap over the full range removes both halves, as they lie side by side.
void unmapRegion(void* address, size_t size) { munmap(address, size); }

LINK_TEST(DiagPagesTest, MainBoardPageLightsItsLedsAndTurnsOffThoseOfPassedChecks) {
  DiagBench bench(6);
  const std::string memory = app::boardPath("/dev/mem");
  { std::FILE* f = std::fopen(memory.c_str(), "wb"); ASSERT_NE(nullptr, f); std::fclose(f); }
  // The file must be as long as the region tested: touching a mapped page beyond a file's end
  // raises SIGBUS instead of failing the check.
  ASSERT_EQ(0, truncate(memory.c_str(), 1 << 20));
  // Kept for its map and unmap functions, which the second step uses on the same file.
  const diag::DdrRegion sound = diag::defaultDdrRegion();
  ASSERT_EQ(ui::PageId_DiagMainBoardInternalTest, ui::currentPage()) << "boot mode 6's first page";
  for (int led : {29, 17, 18, 19, 20, 21, 22, 23, 13}) EXPECT_EQ(127, bench.panel().ledLevel[led]) << led;

  // The failing case has to come first. LED 18 is lit from the start, so a failure shows as no
  // change, and the pass after it can still be seen turning the LED off.
  struct Step {
    const char* what;
    bool aliased;
    int led18;
  } const steps[] = {{"aliased memory fails", true, 127}, {"sound memory passes", false, 0}};
  for (const Step& s : steps) {
    // Map and unmap are swapped as a pair, so that a region is always released by the counterpart
    // of what mapped it.
    diag::setDdrRegion({"/dev/mem", 0, 1 << 20, s.aliased ? &mapTwice : sound.map, s.aliased ? &unmapRegion : sound.unmap});
    bench.press(12);  // UPPER 2: the DDR check
    bench.tick(3);
    const hostboard::PanelModel model = bench.panel();
    EXPECT_EQ(s.led18, model.ledLevel[18]) << s.what;
    // The other checks have not run, so their LEDs must stay lit: a result touches its own LED and
    // no other.
    for (int led : {17, 19, 20, 21, 22, 23}) EXPECT_EQ(127, model.ledLevel[led]) << s.what << " led " << led;
  }
  bench.page(ui::PageId_DiagResult);
  const hostboard::PanelModel left = bench.panel();
  // LED 18 is missing from this list because the passed check has turned it off already.
  for (int led : {29, 17, 19, 20, 21, 22, 23, 13}) EXPECT_EQ(0, left.ledLevel[led]) << "destructor, led " << led;
}

// Low means at most 3300 and high at least 8192. Each phase needs four such readings in a row, and
// one reading outside the limit starts its count again.
LINK_TEST(DiagPagesTest, DcJackPageCountsFourLowThenFourHighReadings) {
  DiagBench bench(6);
  bench.page(ui::PageId_DiagDcJackDetection);
  bench.post(ui_core::Message_DcJack, 0);  // unplugged: battery test
  // Three low readings, then 3301, one above the limit, which drops the count to 0. The three
  // after it bring it back to 3, so the page still waits.
  for (int level : {3300, 3300, 3300, 3301, 3300, 3300, 3300}) bench.post(ui_core::Message_Battery, level);
  EXPECT_EQ(ui::PageId_DiagDcJackDetection, ui::currentPage());
  bench.post(ui_core::Message_Battery, 3300);  // the fourth in a row: plug again
  bench.post(ui_core::Message_DcJack, 1);
  // 9000 counts like 8192, as the high phase has no upper limit here; three readings are still one
  // short.
  for (int level : {8192, 8192, 9000}) bench.post(ui_core::Message_Battery, level);
  EXPECT_EQ(ui::PageId_DiagDcJackDetection, ui::currentPage());
  // One below the limit after three good readings: the count starts again, and the next three are
  // not enough.
  bench.post(ui_core::Message_Battery, 8191);
  for (int level : {8192, 8192, 8192}) bench.post(ui_core::Message_Battery, level);
  EXPECT_EQ(ui::PageId_DiagDcJackDetection, ui::currentPage());
  // The fourth high reading in a row ends the test and opens the next page.
  bench.post(ui_core::Message_Battery, 8200);
  EXPECT_EQ(ui::PageId_DiagAudio, ui::currentPage());
}

LINK_TEST(DiagPagesTest, AutoPowerOffPageWaitsForTheAdapterThenPowersOff) {
  DiagBench bench(13);
  test::installSettablePower();
  // The adapter must be in before the page opens, or the first tick would already see it unplugged
  // and leave state 0.
  test::setPowerStandInState(true, 0);
  api::power::resetPowerState();
  bench.page(ui::PageId_DiagAutoPowerOff);
  EXPECT_EQ(0, ui::autoPowerOffPageState());
  bench.tick(5);
  EXPECT_EQ(0, ui::autoPowerOffPageState()) << "the adapter is in";
  test::setPowerStandInState(false, 0);
  bench.tick();
  EXPECT_EQ(1, ui::autoPowerOffPageState());
  EXPECT_EQ(127, bench.panel().ledLevel[29]);
  // The count of power-offs runs on through the process, so the test compares against its value
  // here and not against 0.
  const int runs = api::power::powerOffRuns();
  bench.press(24);  // OCTAVE +
  EXPECT_EQ(2, ui::autoPowerOffPageState());
  EXPECT_EQ(0, bench.panel().ledLevel[29]);
  // 70 ticks of 50 ms make the 3.5 s. After 69 nothing may have happened yet; the next single tick
  // must switch off.
  bench.tick(69);
  EXPECT_EQ(runs, api::power::powerOffRuns());
  bench.tick();
  EXPECT_EQ(runs + 1, api::power::powerOffRuns()) << "3.5 s after OFF!!";
  // Reports: step 1 at entry, step 2 on the unplug, 2 and 3 on OCTAVE +, each after the test.
  EXPECT_EQ((std::vector<int>{1, 2, 2, 3}), ReportedSteps());
  test::editFrontCalls([&](auto& c) { c.power = app::programFrontCalls().power; });
}

LINK_TEST(DiagPagesTest, PausePageReportsItsTestAndStepAndGoesOnWithOctaveUp) {
  DiagBench bench(11);
  diag::selectTest(7, -1);  // the default sequence's pause test
  bench.tick();
  ASSERT_EQ(ui::PageId_DiagKisPause, ui::currentPage());
  // The two replies differ in byte 6, 6F for the test and 6D for the step, and in the number after
  // it: test 7, step 1.
  const Bytes test = {0xF0, 0x41, 0x22, 0x00, 0x01, 0x4C, 0x6F, 0x07, 0xF7};
  const Bytes step = {0xF0, 0x41, 0x22, 0x00, 0x01, 0x4C, 0x6D, 0x01, 0xF7};
  EXPECT_EQ((std::vector<Bytes>{test, step}), g_replies);
  // A step asked for by the jig is reported again even if the page is already there: two more
  // messages make four.
  bench.post(ui_core::Message_JigStep, 1);
  EXPECT_EQ(4u, g_replies.size());
  bench.press(24);
  EXPECT_EQ(8, diag::currentTest());
}

}  // namespace

namespace {

// Writes the level where sysfs would show it, below the test's board root, and makes the folder
// first because fopen does not. In these tests GPIO 23 is the phones jack and GPIO 115 the audio
// input, with 1 for plugged in.
void SetGpio(int gpio, int value) {
  const std::string dir = app::boardPath(("/sys/class/gpio/gpio" + std::to_string(gpio)).c_str());
  std::system(("mkdir -p '" + dir + "'").c_str());
  std::FILE* f = std::fopen((dir + "/value").c_str(), "w");
  std::fprintf(f, "%d\n", value);
  std::fclose(f);
}

// One block of a constant peak on each input channel into the level meter.
void Meter(int32_t left, int32_t right) {
  // The peaks sit at different places, and the right one is negative, so the readings come out as
  // expected only if the meter goes through the whole block and takes magnitudes.
  audio::SStereoBuffer block;
  block.left[3] = left;
  block.right[5] = -right;
  audio::updateLevelMeter(block.block());
}

// Walks the steps in order in one page: jack detection (1 to 4), phones levels (5 to 8), noise
// (9), unplugging (10 and 11), then the line output. Each block of readings relies on the step the
// block before it ended in, so lines cannot be moved or dropped singly.
LINK_TEST(DiagPagesTest, AudioPageFollowsTheDetectorsAndTheLevelWindowsStepByStep) {
  DiagBench bench(13);
  // Phones out and audio input in before the page opens. That is what step 1 waits for, so the
  // first tick passes it.
  SetGpio(23, 0);
  SetGpio(115, 1);
  bench.page(ui::PageId_DiagAudio);
  TestSignalGenerator& tone = initTestSignalGenerator();
  EXPECT_TRUE(tone.isRunning());
  EXPECT_FLOAT_EQ(0.0f, tone.leftGain()) << "volume 0 until a level step";
  EXPECT_FALSE(api::audio::isAudioInThruEnabled());
  bench.tick();  // phones already out: step 1
  SetGpio(23, 1);
  bench.tick();  // phones in: step 2
  SetGpio(115, 0);
  bench.tick();  // audio in out: step 3
  SetGpio(115, 1);
  bench.tick();  // in: step 4
  bench.tick(6);
  EXPECT_EQ(127, bench.panel().ledLevel[29]) << "settled: OCTAVE + goes on";
  bench.press(24);
  EXPECT_EQ(0, bench.panel().ledLevel[29]);
  EXPECT_FLOAT_EQ(0.5f, tone.leftGain()) << "HP L => L: left only";
  EXPECT_FLOAT_EQ(0.0f, tone.rightGain());

  // Step 5: two settling ticks, then six good readings in a row; a bad one restarts.
  struct Reading {
    int32_t left, right;
  };
  // The window for a level step is 0x400000 to 0x600000, both ends included; low5 and high5 miss
  // it by one on either side.
  const Reading good5 = {0x500000, 0}, low5 = {0x3FFFFF, 0}, high5 = {0x600001, 0};
  // Settling ticks: these readings are ignored, so silence here neither counts nor restarts
  // anything.
  for (int i = 0; i < 2; ++i) { Meter(0, 0); bench.tick(); }
  // Five good, one too low, five good, one too high: the run never reaches six, although ten
  // readings are good in all.
  for (const Reading& r : {good5, good5, good5, good5, good5, low5, good5, good5, good5, good5, good5, high5}) {
    Meter(r.left, r.right);
    bench.tick();
  }
  EXPECT_FLOAT_EQ(0.5f, tone.leftGain()) << "still step 5";
  // No settling is needed again after a bad reading; six good ones in a row are enough.
  for (int i = 0; i < 6; ++i) { Meter(good5.left, 0); bench.tick(); }
  EXPECT_FLOAT_EQ(0.0f, tone.leftGain()) << "step 6: right only";
  EXPECT_FLOAT_EQ(0.5f, tone.rightGain());
  // Step 6: the left input silent (at most 0x2000) six times after settling.
  for (int i = 0; i < 2; ++i) bench.tick();
  // 0x2000 is the largest left level that still passes as silent. The loud right input does not
  // matter in this step.
  for (int i = 0; i < 6; ++i) { Meter(0x2000, 0x500000); bench.tick(); }
  // Step 7: the right input in its window.
  for (int i = 0; i < 2; ++i) bench.tick();
  // 0x400000 is the floor of the window, here on the right channel.
  for (int i = 0; i < 6; ++i) { Meter(0, 0x400000); bench.tick(); }
  // Step 8: left tone, the right input silent.
  EXPECT_FLOAT_EQ(0.5f, tone.leftGain());
  for (int i = 0; i < 2; ++i) bench.tick();
  for (int i = 0; i < 6; ++i) { Meter(0x500000, 0x100); bench.tick(); }
  // Step 9: noise below 0x400 on both, no settling.
  EXPECT_FLOAT_EQ(0.0f, tone.leftGain());
  // Five quiet readings, one short of passing. The 0x400 that follows is the first level that is
  // too loud, so the run must begin again and takes six more.
  for (int i = 0; i < 5; ++i) { Meter(0x3FF, 0x3FF); bench.tick(); }
  Meter(0x400, 0);
  bench.tick();
  for (int i = 0; i < 6; ++i) { Meter(0x10, 0x10); bench.tick(); }
  // Step 10: phones out for three ticks; 11: audio in out for three ticks, then LED 29.
  SetGpio(23, 0);
  SetGpio(115, 0);
  // Both jacks are already out, so the six ticks divide into three for the phones and three for
  // the audio input.
  bench.tick(6);
  EXPECT_EQ(127, bench.panel().ledLevel[29]) << "step 12 waits for OCTAVE +";
  // The audio input goes back in before the line steps, whose levels are measured on it.
  SetGpio(115, 1);
  bench.tick();
  bench.press(24);
  EXPECT_EQ(0, bench.panel().ledLevel[29]);
  EXPECT_FLOAT_EQ(0.5f, tone.leftGain()) << "LINE L => L";
  bench.page(ui::PageId_DiagResult);
  EXPECT_FALSE(tone.isRunning()) << "the tone stops with the page";
  EXPECT_TRUE(api::audio::isAudioInThruEnabled());
}

}  // namespace

namespace {

// Builds the expected columns with the program's own renderer. The tests thus check which text and
// font reached the panel, not the shape of the characters.
std::vector<uint8_t> Rendered(const char* text, int font = 1) {
  std::vector<uint8_t> v(kLcdLineColumns, 0);
  api::lcd::renderText(text, v.data(), kLcdLineColumns, font, 1);
  return v;
}
std::vector<uint8_t> Line(const uint8_t* p) { return {p, p + kLcdLineColumns}; }

// The identifier is split over two files, the high word in CFG1 and the low word in CFG0. The page
// shows the high word on the upper line, so swapped files would swap the two lines.
void WriteId(uint32_t high, uint32_t low) {
  const std::string dir = app::boardPath("/sys/fsl_otp");
  std::system(("mkdir -p '" + dir + "'").c_str());
  for (const auto& [file, word] : {std::pair{"/HW_OCOTP_CFG1", high}, std::pair{"/HW_OCOTP_CFG0", low}}) {
    std::FILE* f = std::fopen((dir + file).c_str(), "w");
    std::fprintf(f, "0x%08x\n", word);
    std::fclose(f);
  }
}

// Hands out the replies as code and data, such as "6E 01", and empties the list. Call it once per
// step: a second call in a row returns nothing.
std::vector<std::string> Codes() {
  const std::vector<std::string> v = jigkit::codesAndData(g_replies);
  g_replies.clear();
  return v;
}

LINK_TEST(DiagPagesTest, InternalTestStartsReportsItemOneAndShowsAFailureUntilRestarted) {
  DiagBench bench(13);
  ASSERT_EQ(ui::PageId_DiagInternalTest, ui::currentPage());
  // Needed before each look at the text lines, so that the panel holds the text of this moment;
  // LED levels are read without it.
  api::lcd::updateLcd();
  hostboard::PanelModel model = bench.panel();
  EXPECT_EQ(Rendered("Check"), Line(model.upperLine));
  EXPECT_EQ(Rendered("Silk&Color"), Line(model.lowerLine));
  EXPECT_EQ(127, model.ledLevel[29]);
  EXPECT_TRUE(diag::isInternalTestIdle());
  bench.press(24);
  // 6E carries the item and 6C its result, whose last byte is 00 for a pass and 01 for a failure,
  // as the two expectations here show.
  EXPECT_EQ((std::vector<std::string>{"6E 01", "6C 01 00"}), Codes()) << "item 1 passed by the operator";
  EXPECT_FALSE(diag::isInternalTestIdle());
  // An identifier of all zeros is the case the check refuses.
  WriteId(0, 0);
  // The jig calls item 13 directly; 13 comes back as 0D in the report.
  bench.post(ui_core::Message_JigValue, 13, 1);
  EXPECT_EQ((std::vector<std::string>{"6E 0D", "6C 01 01"}), Codes());
  api::lcd::updateLcd();
  model = bench.panel();
  EXPECT_EQ(Rendered("Unique ID: 1"), Line(model.upperLine));
  EXPECT_EQ(Rendered(""), Line(model.lowerLine));
  bench.press(24);  // nothing waits: no item follows a failure
  EXPECT_EQ(std::vector<std::string>{}, Codes());
  bench.press(23);  // OCTAVE -: the restart
  api::lcd::updateLcd();
  EXPECT_EQ(Rendered("Check"), Line(bench.panel().upperLine));
  EXPECT_TRUE(diag::isInternalTestIdle());
}

LINK_TEST(DiagPagesTest, InternalTestUniqueIdPassLightsOctaveUpWhichOpensTheFirstTest) {
  DiagBench bench(11);
  bench.page(ui::PageId_DiagInternalTest);
  bench.press(24);  // the panel check is done; now the USB memory is awaited
  WriteId(0xA5123456, 0x89ABCDEF);
  // The jig may call the item although the page is waiting for something else.
  bench.post(ui_core::Message_JigValue, 13, 1);
  api::lcd::updateLcd();
  hostboard::PanelModel model = bench.panel();
  EXPECT_EQ(Rendered("a5123456"), Line(model.upperLine));
  EXPECT_EQ(Rendered("89abcdef"), Line(model.lowerLine));
  EXPECT_EQ(127, model.ledLevel[29]);
  bench.press(24);
  EXPECT_EQ(1, diag::currentTest());
  EXPECT_EQ(ui::PageId_DiagPanelAllLed, ui::currentPage()) << "test 1 of the default sequence";
}

}  // namespace

namespace {

LINK_TEST(DiagPagesTest, AllLedPageShowsRedThenGreenAndTheJigReachesAllOff) {
  DiagBench bench(5);
  ASSERT_EQ(ui::PageId_DiagPanelAllLed, ui::currentPage()) << "boot mode 5's first page";
  api::lcd::updateLcd();
  EXPECT_EQ(Rendered("Red", 0), Line(bench.panel().lowerLine));
  // Red to green is a step inside the page. On green the same switch leaves the page, so OCTAVE +
  // by itself does not lead to all off.
  bench.press(24);
  api::lcd::updateLcd();
  EXPECT_EQ(Rendered("Green", 0), Line(bench.panel().lowerLine));
  EXPECT_EQ((std::vector<std::string>{"6F 7F", "6D 02"}), Codes()) << "no test yet: -1 & 0x7F";
  // All off is step 3, reached here through the jig; OCTAVE - then leads back from it to green.
  bench.post(ui_core::Message_JigStep, 3);
  api::lcd::updateLcd();
  EXPECT_EQ(Rendered("All Off", 0), Line(bench.panel().lowerLine));
  EXPECT_EQ(std::vector<std::string>{}, Codes()) << "all off reports nothing";
  bench.press(23);
  EXPECT_EQ((std::vector<std::string>{"6F 7F", "6D 02"}), Codes()) << "back to green";
  // No test was selected, so the current test is -1 and going on makes it 0.
  bench.press(24);  // green: OCTAVE + goes on to the next test
  EXPECT_EQ(0, diag::currentTest());
}

LINK_TEST(DiagPagesTest, UsbCurrentPagePromptsAndReportsStepOne) {
  DiagBench bench(13);
  diag::selectTest(10, -1);
  bench.tick();
  ASSERT_EQ(ui::PageId_DiagUsbToDeviceCurrent, ui::currentPage());
  api::lcd::updateLcd();
  hostboard::PanelModel model = bench.panel();
  EXPECT_EQ(127, model.ledLevel[29]);
  // Test 10 is sent as 0A. The jig's request for step 1 below must bring the same pair again.
  EXPECT_EQ((std::vector<std::string>{"6F 0A", "6D 01"}), Codes());
  bench.post(ui_core::Message_JigStep, 1);
  EXPECT_EQ((std::vector<std::string>{"6F 0A", "6D 01"}), Codes());
  bench.press(24);
  EXPECT_EQ(11, diag::currentTest());
  EXPECT_EQ(0, bench.panel().ledLevel[29]) << "the destructor";
}

}  // namespace

namespace {

// The same page in two roles: in boot mode 13 it is one test of a sequence, moved on by OCTAVE +,
// with a fixed volume; in boot mode 8 it is the first page, the slider sets the volume and only
// the jig changes the tone.
LINK_TEST(DiagPagesTest, SpeakerPageStepsThroughItsThreeTonesAndTheSliderSetsTheVolumeInBootMode8) {
  struct Case {
    int mode;
    bool switchesAct;
  } const cases[] = {{13, true}, {8, false}};
  for (const Case& c : cases) {
    DiagBench bench(c.mode);
    if (c.mode != 8) {
      diag::selectTest(9, -1);  // boot mode 13's speaker test
      bench.tick();
    }
    ASSERT_EQ(ui::PageId_DiagSpeaker, ui::currentPage()) << c.mode;
    TestSignalGenerator& tone = initTestSignalGenerator();
    EXPECT_TRUE(diag::isOutputGainOn());
    EXPECT_TRUE(tone.isRunning());
    // The phase grows by 2 per cycle, hence 2 × 500 / 44100 a sample, about 0.0227.
    EXPECT_FLOAT_EQ(2.0f * 500 / 44100, tone.phaseIncrement()) << "left, 500 Hz";
    EXPECT_FLOAT_EQ(0.0f, tone.rightGain());
    bench.post(ui_core::Message_Analog, 0, 255);
    // The gain is the volume over 100: 63 gives 0.63. In boot mode 13 the slider message must
    // leave the 0.12 alone.
    EXPECT_FLOAT_EQ(c.switchesAct ? 0.12f : 0.63f, tone.leftGain()) << "slider 255: volume 63 in boot mode 8";
    bench.press(24);
    if (!c.switchesAct) {
      EXPECT_FLOAT_EQ(2.0f * 500 / 44100, tone.phaseIncrement()) << "no switch acts in boot mode 8";
      bench.post(ui_core::Message_JigStep, 3);
      EXPECT_FLOAT_EQ(2.0f * 160 / 44100, tone.phaseIncrement()) << "the jig still steps";
      // What follows steps with OCTAVE +, which does nothing in this mode.
      continue;
    }
    EXPECT_FLOAT_EQ(2.0f * 400 / 44100, tone.phaseIncrement()) << "right, 400 Hz";
    EXPECT_FLOAT_EQ(0.0f, tone.leftGain());
    bench.press(24);
    EXPECT_FLOAT_EQ(2.0f * 160 / 44100, tone.phaseIncrement()) << "both, 160 Hz";
    EXPECT_FLOAT_EQ(tone.leftGain(), tone.rightGain());
    EXPECT_EQ((std::vector<int>{1, 2, 3}), ReportedSteps());
    bench.press(24);
    EXPECT_EQ(10, diag::currentTest());
    EXPECT_FALSE(diag::isOutputGainOn()) << "the page has gone";
    EXPECT_FALSE(tone.isRunning());
  }
}

}  // namespace

namespace {

LINK_TEST(DiagPagesTest, PedalPageNeedsTheFullTravelHeldForItsReadings) {
  // 192 and more is up, 64 and less is down, and the three phases need four, six and six readings
  // in a row. The failing rows miss a limit by one: 191 spoils the fourth up reading, and 65 the
  // sixth down reading.
  struct Case {
    const char* what;
    std::vector<int> readings;
    bool passes;
  } const cases[] = {
      {"up four, down six, up six", {255, 200, 192, 192, 0, 10, 64, 64, 30, 0, 192, 192, 192, 192, 192, 255}, true},
      {"the fourth up reading at 191", {192, 192, 192, 191, 0, 0, 0, 0, 0, 0, 192, 192, 192, 192, 192, 192}, false},
      {"only five down", {192, 192, 192, 192, 0, 0, 0, 0, 0, 65, 192, 192, 192, 192, 192, 192}, false},
  };
  for (const Case& c : cases) {
    DiagBench bench(13);
    diag::selectTest(7, -1);  // boot mode 13's pedal test
    bench.tick();
    ASSERT_EQ(ui::PageId_DiagPedal, ui::currentPage());
    for (int raw : c.readings) {
      api::pedal::dataInput(raw);
      // The page takes a reading every second tick, so two ticks per value make each count exactly
      // once; with one or three the runs in the table would no longer fit.
      bench.tick(2);  // a reading every second tick
    }
    EXPECT_EQ(c.passes ? 8 : 7, diag::currentTest()) << c.what;
  }
}

}  // namespace

namespace {

LINK_TEST(DiagPagesTest, KeyTestTakesEachKeyFromTheTopInItsWindowAndEndsOnTheBottomKeysRelease) {
  DiagBench bench(13);
  diag::selectTest(8, -1);  // boot mode 13's key test
  bench.tick();
  ASSERT_EQ(ui::PageId_DiagKeyScanner, ui::currentPage());
  // Packs the event as the keyboard sends it: status in the low byte, then key, then velocity. C 7
  // pressed at 45 is 0x90 | 96 << 8 | 45 << 16 = 0x2D6090.
  auto note = [&](int midi, bool on, int velocity = 64) {
    bench.post(ui_core::Message_KeyboardNote, 0, (on ? 0x90 : 0x80) | midi << 8 | velocity << 16);
  };
  EXPECT_STREQ("C 7", diag::diagKeyName(diag::keyTestPromptKey()));
  // The rows build on each other: a key pressed in one row stays down until the row that releases
  // it. A key elsewhere that is still held, D 2, blocks the prompted key; the direct neighbour A#6
  // does not.
  struct Step {
    const char* what;
    int midi;
    bool on;
    int velocity;
    const char* prompt;  // after the step
  } const steps[] = {
      {"C 7 below the window", 96, true, 44, "C 7"},
      {"", 96, false, 0, "C 7"},
      {"C 7 at the window's floor", 96, true, 45, "B 6"},
      {"", 96, false, 0, "B 6"},
      {"D 2 held", 38, true, 64, "B 6"},
      {"B 6 with D 2 down", 95, true, 64, "B 6"},
      {"", 95, false, 0, "B 6"},
      {"", 38, false, 0, "B 6"},
      {"A#6 held, its neighbour", 94, true, 64, "B 6"},
      {"B 6 beside A#6", 95, true, 64, "A#6"},
      {"B 6 released", 95, false, 0, "A#6"},
  };
  for (const Step& s : steps) {
    note(s.midi, s.on, s.velocity);
    EXPECT_STREQ(s.prompt, diag::diagKeyName(diag::keyTestPromptKey())) << s.what;
  }
  // A#6 is still down from the table. It has to come up first, so that the loop can press it
  // afresh as the prompted key.
  note(94, false);
  // Goes down to 37, C#2, and leaves the bottom key 36 for the separate press and release below.
  for (int midi = 94; midi > 36; --midi) {
    note(midi, true);
    note(midi, false);
  }
  note(36, true);
  EXPECT_FALSE(diag::isKeyTestDone()) << "not on the press of C 2";
  EXPECT_EQ(8, diag::currentTest());
  note(36, false);
  EXPECT_TRUE(diag::isKeyTestDone());
  EXPECT_EQ(9, diag::currentTest());
}

}  // namespace

namespace {

LINK_TEST(DiagPagesTest, LcdPageShowsThePatternsInTurnThenWaitsForOctaveUp) {
  DiagBench bench(13);
  diag::selectTest(6, -1);  // boot mode 13's LCD test
  bench.tick();
  ASSERT_EQ(ui::PageId_DiagPanelLcd, ui::currentPage());
  bench.press(24);
  bench.press(24);  // step 3: the patterns
  EXPECT_EQ((std::vector<int>{1, 2, 3}), ReportedSteps());
  EXPECT_EQ(0, bench.panel().ledLevel[29]);
  // Eight patterns of four ticks each are 32 ticks. The LED lights four ticks later, so a press in
  // between must be ignored.
  bench.tick(4 * 8);
  EXPECT_EQ(0, bench.panel().ledLevel[29]) << "eight patterns: 0, 2, 4, 6, 7, 8, 9, 10";
  bench.press(24);
  EXPECT_EQ(6, diag::currentTest()) << "not before the patterns are done";
  bench.tick(4);
  EXPECT_EQ(127, bench.panel().ledLevel[29]);
  bench.press(24);
  EXPECT_EQ(7, diag::currentTest());
}

}  // namespace

namespace {

// The operator's hands on the panel simulator: each switch press, release and dial turn
// travels the panel line and the link's receive thread to the UI queue, and is handled by the
// root before the call returns (the controller resets the auto power-off count for each).
std::atomic<int> g_panelInputs{0};
class PanelHands {
 public:
  explicit PanelHands(DiagBench& bench) : m_bench(bench) {
    // Starts from the program's own calls and replaces one of them. The new call counts the input
    // and then does the real reset, so the page behaves as it does without the counter.
    ui::PowerCalls seam = app::programFrontCalls().power;
    seam.resetAutoPowerOffCounter = [] {
      g_panelInputs.fetch_add(1);
      api::power::resetAutoPowerOffCounter();
    };
    test::editFrontCalls([&](auto& c) { c.power = seam; });
  }
  // Must run before the next test, or inputs there would go on counting through this seam.
  ~PanelHands() { test::editFrontCalls([&](auto& c) { c.power = app::programFrontCalls().power; }); }
  void press(int id) {
    play(2, [&] {
      m_bench.simulator().pressSwitch(id, true);
      m_bench.simulator().pressSwitch(id, false);
    });
  }
  void turn(int delta) {
    // One dial message whatever the delta, so one input to wait for; a press and its release above
    // are two.
    play(1, [&] { m_bench.simulator().turnDial(0, delta); });
  }

 private:
  template <class Play>
  void play(int inputs, Play&& fn) {
    // Read before the input is played. If it were read afterwards, an input already handled would
    // be part of the base, and the wait would run out.
    const int until = g_panelInputs.load() + inputs;
    fn();
    // The input arrives from another thread at a time of its own, so this polls: at most 5000
    // rounds of at least 1 ms, about 5 s, before it gives up.
    for (int i = 0; i < 5000 && g_panelInputs.load() < until; ++i) {
      m_bench.take();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Fails on too few inputs and on too many. A failure here returns from play() only, so the
    // test itself goes on.
    ASSERT_EQ(until, g_panelInputs.load()) << "the panel's input reached the page";
  }
  DiagBench& m_bench;
};

// The measure field's three characters and its minus flag, as "-024".
std::string Measure(const hostboard::PanelModel& model) {
  // The minus sign is a flag and not one of the three characters, so -24 arrives as flag bit 0
  // plus "024". The mask keeps the 7-bit character of each 16-bit cell.
  std::string s = (model.measureFlags & 1) ? "-" : "";
  for (uint16_t c : model.measure) s += char(c & 0x7F);
  return s;
}

LINK_TEST(DiagPagesTest, EncoderPageTakesTheDialUpToPlus24ThenDownToMinus24) {
  DiagBench bench(13);
  PanelHands hands(bench);
  bench.page(ui::PageId_DiagPanelEncoder);  // no sequence lists it: only its id opens it
  ASSERT_EQ(ui::PageId_DiagPanelEncoder, ui::currentPage());
  api::lcd::updateLcd();
  hostboard::PanelModel model = bench.panel();
  EXPECT_EQ(Rendered("Encoder"), Line(model.upperLine));
  EXPECT_EQ(Rendered("ZeroPosition"), Line(model.lowerLine));
  EXPECT_EQ(127, model.ledLevel[29]) << "set the dial to its zero, then OCTAVE +";

  hands.turn(7);  // before the start the turns count for nothing
  hands.press(24);
  api::lcd::updateLcd();
  model = bench.panel();
  EXPECT_EQ(0, model.ledLevel[29]);
  // The cursors show the direction asked for: 8 on the way up, 4 on the way down.
  EXPECT_EQ(8, model.cursors);
  EXPECT_EQ("000", Measure(model));
  // The bar has its centre at column 32 and its end marks 24 columns to each side, at 8 and 56:
  // one column for a step of the dial.
  std::vector<uint8_t> zero(kLcdLineColumns, 0);
  zero[8] = zero[56] = 0x81;
  zero[32] = 0xFF;
  EXPECT_EQ(zero, Line(model.lowerLine)) << "the bar at the centre";

  // The rows run on from one another. The LED lights at exactly 24, not beyond, so +25 has to be
  // turned back by one. The delta 64 + 34 = 98 is -30 in 7-bit two's complement (98 - 128), and +6
  // from there gives -24.
  struct Turn {
    const char* what;
    int delta;  // one dial message
    bool octaveUp;  // then OCTAVE +
    int led29, cursors;
    const char* measure;
  } const turns[] = {
      {"+25", 25, false, 0, 8, "025"},
      {"back one: +24", -1, false, 127, 8, "024"},
      {"+23", -1, false, 0, 8, "023"},
      {"OCTAVE + at +23 does nothing", 0, true, 0, 8, "023"},
      {"+24 again", 1, false, 127, 8, "024"},
      {"OCTAVE + at +24: down from 0", 0, true, 0, 4, "000"},
      {"-30 at once", 64 + 34, false, 0, 4, "-030"},
      {"+6: -24", 6, false, 127, 4, "-024"},
  };
  for (const Turn& t : turns) {
    if (t.delta != 0) hands.turn(t.delta);
    if (t.octaveUp) hands.press(24);
    api::lcd::updateLcd();
    model = bench.panel();
    EXPECT_EQ(t.led29, model.ledLevel[29]) << t.what;
    EXPECT_EQ(t.cursors, model.cursors) << t.what;
    EXPECT_EQ(t.measure, Measure(model)) << t.what;
  }
  // Checked before the last press, to show that reaching -24 does not go on by itself.
  EXPECT_EQ(-1, diag::currentTest());
  hands.press(24);  // at -24: the next test
  api::lcd::updateLcd();
  model = bench.panel();
  EXPECT_EQ(0, model.cursors);
  EXPECT_EQ(0, diag::currentTest());
  EXPECT_EQ(ui::PageId_DiagPanelAllLed, ui::currentPage()) << "test 0 of boot mode 13";
}

}  // namespace

namespace {

// A capture file's tone: 441 Hz, 100 frames a cycle, so that its samples reach the peak
// exactly, with that peak on each input channel (0: silence).
std::vector<int32_t> CaptureTone(int32_t left, int32_t right, int seconds) {
  // Two words a frame, left then right. At 44100 frames a second, 100 frames a cycle are 441 Hz;
  // frame 25 of a cycle has sine 1 and frame 75 has -1, so the exact peak occurs in every cycle.
  std::vector<int32_t> words(size_t(2 * 44100 * seconds));
  for (size_t i = 0; i < words.size() / 2; ++i) {
    const double s = std::sin(2 * M_PI * double(i % 100) / 100);
    words[2 * i] = int32_t(std::lround(left * s));
    words[2 * i + 1] = int32_t(std::lround(right * s));
  }
  return words;
}

// The audio page on the program's audio thread in the diagnosis path: the host sound card
// captures a file holding a tone at a known level, the thread's level meter takes its peaks,
// and the page's ticks read them. A level step passes after two settling ticks and six good
// readings, a noise step after six; a level outside the window keeps the page on its prompt.
// Meanwhile the page's 1 kHz test tone plays at half scale on one side of both outputs, and
// nothing of the input passes through.
LINK_TEST(DiagPagesTest, AudioPageMeasuresACaptureFileThroughTheAudioThreadAndPlaysItsToneOnOneSide) {
  DiagBench bench(13);
  struct Case {
    const char* what;
    int step;
    int32_t left, right;  // the capture's peaks
    bool passes;
    const char *prompt, *next;
    int toneChannel;  // 0 left, 1 right, -1 none
  } const cases[] = {
      {"at the window's floor", 5, 0x400000, 0, true, "HP L => L", "HP R => L", 0},
      {"just below the window", 5, 0x3FFFFF, 0, false, "HP L => L", "HP R => L", 0},
      {"at the window's ceiling", 5, 0x600000, 0x300000, true, "HP L => L", "HP R => L", 0},
      {"just above the window", 5, 0x600001, 0, false, "HP L => L", "HP R => L", 0},
      {"on the right input only", 5, 0, 0x500000, false, "HP L => L", "HP R => L", 0},
      {"the left input quiet enough", 6, 0x2000, 0x500000, true, "HP R => L", "HP R => R", 1},
      {"crosstalk on the left input", 6, 0x2001, 0x500000, false, "HP R => L", "HP R => R", 1},
      {"the right input in its window", 7, 0x1000, 0x500000, true, "HP R => R", "HP L => R", 1},
      {"the right input quiet enough", 8, 0x500000, 0x2000, true, "HP L => R", "HP Noise", 0},
      {"noise below 0x400 on both", 9, 0x3FF, 0x3FF, true, "HP Noise", "Unplug Phones", -1},
      {"noise at 0x400 on the right", 9, 0x100, 0x400, false, "HP Noise", "Unplug Phones", -1},
      {"the line's left input", 13, 0x500000, 0, true, "LINE L => L", "LINE R => L", 0},
      {"the line's right input at the ceiling", 15, 0, 0x600000, true, "LINE R => R", "LINE L => R", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.prompt) + ", " + c.what);
    // A sound board, capture file and thread of its own for each case, so that neither the input's
    // level nor the recorded output of another case gets in.
    sinkkit::CSinkBoard sound;
    // Ten seconds are far more than the case uses: at most 12 ticks of 50 ms after the start.
    const std::vector<int32_t> capture = CaptureTone(c.left, c.right, 10);
    sound.writeCapture(capture);
    audio::SAudioThreadOptions options;
    options.engine.boardRoot = sound.root();
    options.specialBootMode = true;
    options.testSignal = &renderTestSignal;
    options.testPatternActive = &isTestPatternActive;
    options.diagnosisOutputGainOn = &diag::isOutputGainOn;
    audio::CAudioThread thread(options);
    // Declared after the thread, so it is destroyed first, while the thread object still exists.
    sinkkit::CRunning running(thread);
    ASSERT_TRUE(running.waitReady());
    ASSERT_TRUE(thread.hasCapture() && thread.hasPlayback(0) && thread.hasPlayback(1));
    running.waitPeriods(20);

    // Going through another page gives each case a new audio page, which starts at its first step
    // and not where the last case stopped.
    bench.page(ui::PageId_DiagResult);
    bench.page(ui::PageId_DiagAudio);
    for (int i = 0; i < c.step; ++i) bench.press(27);  // SET LIST 2: the next step
    bench.press(41);  // "+ (10Key)": the meter forgets the peaks of the case before
    const std::string outputs[2] = {sound.root() + "/var/audio/pcm-0-0.wav", sound.root() + "/var/audio/pcm-1-0.wav"};
    // The margin of 2048 frames, about 46 ms, leaves out what was played before the step's tone
    // took effect.
    const uint64_t from = hostboard::framesWritten(outputs[0]) + 2048;  // the tone's new side
    // Steps 9 and 17 are the noise steps, which have no settling ticks: six readings decide there,
    // against 2 + 6 = 8 in a level step.
    const bool level = c.step != 9 && c.step != 17;
    const int deciding = level ? 8 : 6;  // the tick of the sixth good reading
    uint64_t to = 0;
    // A passing case needs one tick more, as the new prompt is sent on the tick after the
    // decision. A failing case gets four more, to show that the prompt really stays.
    for (int tick = 1; tick <= deciding + (c.passes ? 1 : 4); ++tick) {
      // The argument is a total count of periods, not a number to wait for, hence the current
      // count plus 35.
      running.waitPeriods(thread.periods() + 35);  // 50 ms of audio
      // Frozen before the deciding tick is handled: after it the next step may move the tone to
      // the other side, and these frames would spoil the measurement.
      if (tick <= deciding) to = hostboard::framesWritten(outputs[0]);
      // The tick sends what changed up to the last tick, then the page reads the meter.
      bench.tick();
      if (tick == 1 || tick >= deciding) {
        const bool moved = tick > deciding && c.passes;
        EXPECT_EQ(Rendered(moved ? c.next : c.prompt, 0), Line(bench.panel().lowerLine)) << "tick " << tick;
      }
    }

    // Both devices: the tone on its side, the other side and the input's tone nowhere.
    ASSERT_GT(to, from + 8192);
    for (const std::string& output : outputs) {
      std::vector<int32_t> words = hostboard::readSamples(output, from);
      // Drops the frames after the deciding tick; two words a frame, hence the factor.
      words.resize(size_t(2 * (to - from)));
      SCOPED_TRACE(output);
      for (int channel : {0, 1}) {
        if (channel == c.toneChannel) {
          // 8388608 is 2 to the power of 23, full scale for 24-bit samples. Half of it is 4194304,
          // with 0.2 percent of full scale allowed either way.
          EXPECT_NEAR(0.5 * 8388608, sinkkit::Peak(words, 0, channel), 8388608 * 0.002) << "the tone's side";
          EXPECT_NEAR(1000.0, sinkkit::Pitch(words, 0, words.size() / 2, channel), 2.0);
        } else {
          // Exactly 0, so that even a trace of the captured 441 Hz tone passing through would
          // show.
          EXPECT_EQ(0, sinkkit::Peak(words, 0, channel)) << "channel " << channel;
        }
      }
    }
  }
}

}  // namespace

namespace {

LINK_TEST(DiagPagesTest, SwitchTestTakesEveryRowInTurnAndRefusesOtherSwitches) {
  DiagBench bench(13);
  diag::selectTest(3, -1);  // boot mode 13's switch test
  bench.tick();
  ASSERT_EQ(ui::PageId_DiagPanelSwitches, ui::currentPage());
  EXPECT_EQ(0, ui::diagSwitchRow());
  EXPECT_EQ(127, bench.panel().ledLevel[0]) << "STYLE's LED";
  // A wrong switch, ids outside the table and a release while another is down do not advance.
  for (int id : {-1, 50, 127, -128}) bench.post(ui_core::Message_Switch, id, 1);
  bench.press(5);
  EXPECT_EQ(0, ui::diagSwitchRow());
  // The simulator counts flashes and does not reset them, so the test compares whole lists against
  // a snapshot.
  const auto flashes = [&bench] {
    const hostboard::PanelModel m = bench.panel();
    return std::vector<int>(m.ledFlashes, m.ledFlashes + 36);
  };
  const std::vector<int> before = flashes();
  bench.post(ui_core::Message_Switch, 7, ui::Switch_Pressed);
  // STYLE is the switch asked for, but it is refused as long as another one is down.
  bench.press(0);
  EXPECT_EQ(0, ui::diagSwitchRow()) << "INTRO is still down";
  std::vector<int> flashed = before;
  // Three wrong events: INTRO's press, then STYLE's press and release while INTRO is held. INTRO's
  // own release adds none, as the unchanged list further down shows.
  for (int& n : flashed) n += 3;
  EXPECT_EQ(flashed, flashes()) << "every LED flashes for INTRO's press and STYLE's press and release";
  bench.post(ui_core::Message_Switch, 7, ui::Switch_Released);
  bench.press(0);
  EXPECT_EQ(1, ui::diagSwitchRow());
  EXPECT_EQ(flashed, flashes()) << "the right switch alone flashes nothing";
  g_replies.clear();
  for (int row = 1; row < ui::kDiagSwitchRows; ++row) {
    const ui::DiagSwitchLedRow& r = ui::diagSwitchLedRow(row);
    if (row == 4) {
      EXPECT_EQ(80, bench.panel().ledLevel[25]) << "GRAND PIANO has no LED: the mark";
    }
    bench.press(r.switchId);
    // The last row leaves the page, so there is no next row to compare.
    if (row < ui::kDiagSwitchRows - 1) {
      EXPECT_EQ(row + 1, ui::diagSwitchRow()) << r.name;
    }
  }
  EXPECT_EQ(4, diag::currentTest()) << "OCTAVE +, the last row, goes on";
  // Two messages for each new row and two for the next page. With rows up to 54 that is 53 × 2 + 2
  // = 108.
  EXPECT_EQ(size_t(2 * (ui::kDiagSwitchRows - 2) + 2), g_replies.size())
      << "test and step for rows 2..54, then the slider page's step 1";
}

}  // namespace

namespace {

// X's two ends count only while Y rests near its centre; then X centred lights the go-on LED
// and OCTAVE + moves to Y's ends.
LINK_TEST(DiagPagesTest, JoystickPageTakesTheEndsOfXOnlyWithYNearItsCentre) {
  // Y from 4096 to 12288 lets X's ends count, both limits included, and so does exactly 0; 3000
  // and 12289 do not.
  struct {
    int y;
    int stepAfterXEnds;
  } const cases[] = {{8192, 1}, {4096, 1}, {12288, 1}, {0, 1}, {3000, 0}, {12289, 0}};
  for (const auto& c : cases) {
    DiagBench bench(13);
    bench.page(ui::PageId_DiagPanelJoystick);
    ASSERT_EQ(ui::PageId_DiagPanelJoystick, ui::currentPage());
    const auto move = [&](int id, int value) {
      bench.post(ui_core::Message_Analog, id, value);
      // Three ticks after each value give the page time to take it before the next one replaces
      // it: both ends of X must be seen.
      bench.tick(3);
    };
    bench.tick(3);  // started
    // Y has to be set first, as it is judged while X's ends come in.
    move(2, c.y);
    move(1, 16383);
    move(1, 0);
    EXPECT_EQ(c.stepAfterXEnds, ui::DiagJoystickTestPage::joystickStep(false)) << "Y at " << c.y;
    if (c.stepAfterXEnds != 1) continue;
    move(1, 8191);
    // This page wants X's centre at 8192 or above, so 8191 is a miss by one. The calibration page
    // below accepts 8000.
    EXPECT_EQ(0, bench.panel().ledLevel[29]) << "one below the centre";
    move(1, 8192);
    EXPECT_EQ(127, bench.panel().ledLevel[29]) << "X centred";
    bench.press(24);
    EXPECT_EQ(2, ui::DiagJoystickTestPage::joystickStep(false));
  }
}

LINK_TEST(DiagPagesTest, JoystickCalibrationInBootMode10ShowsCalibOkOnlyOnceStored) {
  DiagBench bench(10);
  ASSERT_EQ(ui::PageId_DiagPanelJoystickCalibration, ui::currentPage()) << "boot mode 10's first page";
  std::system(("mkdir -p '" + app::boardPath("/home/root/tmp") + "'").c_str());
  bench.tick(3);  // started
  bench.press(24);
  api::lcd::updateLcd();
  EXPECT_NE(Rendered("Calib. OK"), Line(bench.panel().lowerLine)) << "no data: nothing to store";
  const auto move = [&](int id, int value) {
    bench.post(ui_core::Message_Analog, id, value);
    bench.tick(3);
  };
  // The ends need not be 0 and 16383: 100 and 16000 are far enough out for the calibration page.
  move(1, 100);
  move(1, 16000);  // both X ends: the X centre step
  EXPECT_EQ(1, ui::DiagJoystickTestPage::joystickStep(true));
  move(1, 8000);
  EXPECT_EQ(127, bench.panel().ledLevel[29]) << "X centred";
  bench.press(24);
  EXPECT_EQ(2, ui::DiagJoystickTestPage::joystickStep(true));
  move(2, 100);
  move(2, 16000);
  EXPECT_EQ(3, ui::DiagJoystickTestPage::joystickStep(true));
  move(2, 8192);
  // The press after the last centre stores the data. The same switch did nothing of the kind at
  // the start, when there was none.
  bench.press(24);
  api::lcd::updateLcd();
  EXPECT_EQ(Rendered("Calib. OK"), Line(bench.panel().lowerLine));
  EXPECT_EQ(2, joystickCalibrationState()) << "finished and stored";
}

}  // namespace

namespace {

LINK_TEST(DiagPagesTest, MasterVolumePageTakesTheSliderDownUpDownThenTheDialBothWays) {
  DiagBench bench(13);
  diag::selectTest(4, -1);  // boot mode 13's slider test
  bench.tick();  // the first tick asks the panel for the slider's value again
  ASSERT_EQ(ui::PageId_DiagPanelMasterVolume, ui::currentPage());
  // Keeps what is printed during the slider steps out of the test's log; the text is thrown away
  // and not checked.
  testing::internal::CaptureStdout();
  // Only the true ends count: 128 is not down, 200 is not up and 3 is not down again. The states
  // advance at 0, 255 and 0.
  const std::pair<int, int> slider[] = {{128, 0}, {0, 1}, {200, 1}, {255, 2}, {3, 2}, {0, 3}};
  for (const auto& [value, state] : slider) {
    bench.post(ui_core::Message_Analog, 0, value);
    bench.tick();
    EXPECT_EQ(state, ui::DiagPanelMasterVolumePage::state()) << "slider " << value;
  }
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(127, bench.panel().ledLevel[29]);
  bench.press(24);
  EXPECT_EQ(4, ui::DiagPanelMasterVolumePage::state());
  // The refused press must not clear the count: 23 steps, OCTAVE +, then one more step make the
  // 24.
  for (int i = 0; i < 23; ++i) bench.post(ui_core::Message_Dial, 0, 1);
  bench.press(24);
  EXPECT_EQ(4, ui::DiagPanelMasterVolumePage::state()) << "23 steps are not 24";
  bench.post(ui_core::Message_Dial, 0, 1);
  EXPECT_EQ(127, bench.panel().ledLevel[29]);
  bench.press(24);
  EXPECT_EQ(5, ui::DiagPanelMasterVolumePage::state());
  // 128 - 24 = 104 stands for -24, so a single message covers the whole way down.
  bench.post(ui_core::Message_Dial, 0, 128 - 24);  // -24 as one 7-bit two's-complement delta
  bench.press(24);
  EXPECT_EQ(5, diag::currentTest()) << "the next test";
}

}  // namespace
