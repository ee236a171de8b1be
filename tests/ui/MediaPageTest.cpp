// The media page through the UI root and the panel simulator: the texts and step marks of its
// five functions, and the presses made while an action runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ProgramSeams.h"
#include "support/app/LoggingPage.h"
#include "services/DeviceTestKit.h"
#include "services/SystemUpdate.h"
#include "ui/core/LcdModel.h"
#include "ui/core/LcdTextRenderer.h"
#include "ui/MediaPage.h"
#include "ui/PageManager.h"
#include "ui/PartHelpers.h"
#include "ui/core/PostMessage.h"
#include "ui/StylePage.h"
#include "ui/SwitchState.h"
#include "ui/UiTestKit.h"
#include "updatefix/UpdateFixture.h"
#include "support/app/FrontStandIns.h"
#include "app/FrontTables.h"
#include "support/app/SeamStandIns.h"

namespace {
namespace ui = m52600::ui;
using hostboard::PanelModel;

// kDial is no switch id but a marker in the step tables. It stays apart from 0, which means no
// input, and from -kMedia, which is -48 and means SHIFT+MEDIA.
constexpr int kMedia = 48, kShift = 46, kCategoryDown = 42, kCategoryUp = 43, kDial = -1;

// What the fake actions answer, and what they were asked.
struct Answers {
  // One answer serves all checks and one serves all runs until it is set again; 0 is success, and
  // the negative numbers select the error texts.
  int check = 0, run = 0;
  std::vector<std::string> calls;
  // Presses the player makes while a run step works.
  bool pressDuringRun = false;
} g_answers;

// The name is recorded before the answer is given, so a failing check still appears in calls.
int check(const char* what) {
  g_answers.calls.push_back(what);
  return g_answers.check;
}
int run(const char* what) {
  g_answers.calls.push_back(what);
  // Both presses are posted from inside the action, before it returns, and without releases. If
  // they took effect, CATEGORY > would change the function and MEDIA would leave the result
  // screen.
  if (g_answers.pressDuringRun) {
    ui::postSwitch(kCategoryUp, 1);
    ui::postSwitch(kMedia, 1);
  }
  return g_answers.run;
}

// Global because checkUpdate() takes no arguments and so has no Bench to ask for the path.
std::string g_systemBin;
// With answer 0 the real check reads the image file, which is where the 2.7 on the version screen
// comes from. Any other answer skips the file: -2 leads straight to "Not Found.".
int checkUpdate() {
  const int result = check("check update");
  return result == 0 ? api::systemUpdate::checkSystemBin(g_systemBin.c_str()) : result;
}

class Bench {
 public:
  Bench() : m_kit(0) {
    ui::resetPartHelpers();
    test::installStylePageEntries();
    test::useStylePages();
    // The entries are matched by position: a check and a run for backup and restore, one check
    // with two runs (all, current) for convert, then a pair each for format and update. Every fake
    // records its own name, so a swapped entry shows up in the calls a case expects.
    test::editSystemCalls([&](auto& c) { c.media = {[] { return check("check backup"); }, [] { return run("backup"); },
                             [] { return check("check restore"); }, [] { return run("restore"); },
                             [] { return check("check convert"); }, [] { return run("convert all"); },
                             [] { return run("convert current"); }, [] { return check("check format"); },
                             [] { return run("format"); }, &checkUpdate, [] { return run("update"); }}; });
    // A system image 2.7 for the version screen.
    updatefix::SystemBin image;
    image.program = {1, 2, 3};
    image.major = 2;
    image.minor = 7;
    // The process id keeps test programs running side by side from overwriting or removing each
    // other's image.
    g_systemBin = "/tmp/m52600-mediapage-" + std::to_string(getpid()) + ".bin";
    EXPECT_TRUE(updatefix::writeFile(g_systemBin, updatefix::encode(image)));
    m_kit.take();
  }
  // The system calls, the update state and the page factory are global and outlive the bench, so
  // they are put back for the tests that follow. The members are still alive while this body runs.
  ~Bench() {
    std::remove(g_systemBin.c_str());
    test::editSystemCalls([&](auto& c) { c.media = app::programSystemCalls().media; });
    api::systemUpdate::resetSystemUpdate();
    test::installPageFactory(&m52600::ui::buildLoggingPage);
  }
  // The media page afresh (from the style page), the answers at their start.
  void open() {
    // Asking for the page already shown would keep it, along with the step it had reached, so the
    // detour over the style page is what forces a new one. The answers are cleared in between; a
    // test must therefore set its own answers after open(), not before.
    post(ui_core::Message_PageChange, ui::PageId_Style, 0);
    g_answers = Answers();
    post(ui_core::Message_PageChange, ui::PageId_Media, 0);
  }
  // Each message gets its own take(), so a press goes through before its release is posted.
  void post(uint32_t kind, intptr_t param, intptr_t value) {
    m_kit.post(kind, param, value);
    m_kit.take();
  }
  void press(int id) {
    if (id == kDial) return;
    post(ui_core::Message_Switch, id, 1);
    post(ui_core::Message_Switch, id, 0);
  }
  // The delta travels as a seven-bit two's complement number: 1 stays 1, and -2 becomes 126.
  void dial(int delta) { post(ui_core::Message_Dial, 0, delta & 0x7F); }
  // SHIFT has to go down first and come up last. Pressed and released with nothing in between, it
  // would leave the page instead of going one screen back.
  void shiftMedia() {
    post(ui_core::Message_Switch, kShift, 1);
    press(kMedia);
    post(ui_core::Message_Switch, kShift, 0);
  }
  // The LCD is updated before the simulator runs its frames; the other way round, the model could
  // still hold the text from before the last input.
  PanelModel panel() {
    api::lcd::updateLcd();
    m_rig.frames();
    return m_rig.panel().model();
  }

 private:
  // The order of the members matters: the UI root comes up after the seams and the panel rig, and
  // is destroyed before them.
  test::RecordingSeams m_seams;
  test::PanelRig m_rig;
  test::UiRootKit m_kit;
};

// The panel model holds pixel columns, not characters, so the expected text is drawn by the same
// renderer and the columns are compared. Columns the text doesn't reach stay 0.
std::vector<uint8_t> rendered(const char* text) {
  std::vector<uint8_t> line(kLcdLineColumns, 0);
  api::lcd::renderText(text, line.data(), kLcdLineColumns, 1, 1);
  return line;
}

// The lower number field as text: "ST1", "---", or blanks when cleared.
std::string step(const PanelModel& m) {
  std::string s;
  // The top bits of a code are masked off and control codes become blanks: 0xD3 gives 0x53, an
  // 'S', while a cleared field of zeros gives spaces and so equals kClear.
  for (uint16_t code : m.lower) s += (code & 0x7F) >= 32 ? char(code & 0x7F) : ' ';
  return s;
}

void expectScreen(Bench& bench, const char* title, const char* value, const char* mark) {
  // The panel is read once, so title, value and mark are all judged on the same picture.
  const PanelModel m = bench.panel();
  EXPECT_EQ(rendered(title), std::vector<uint8_t>(m.upperLine, m.upperLine + kLcdLineColumns)) << "title " << title;
  EXPECT_EQ(rendered(value), std::vector<uint8_t>(m.lowerLine, m.lowerLine + kLcdLineColumns)) << "value " << value;
  EXPECT_EQ(mark, step(m)) << value;
}

// One step: an input (a switch pressed and released, kDial with a delta, or SHIFT+MEDIA as
// -kMedia) and the screen after it.
struct Step {
  // delta counts only with kDial. Input 0 presses nothing and just checks the screen as it stands.
  int input, delta;
  const char* title;
  const char* value;
  const char* mark;
};

void play(Bench& bench, const std::vector<Step>& steps) {
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.value) + " after input " + std::to_string(s.input));
    // The two negative markers must be sorted out before press(), which would post -48 as a switch
    // id.
    if (s.input == kDial) bench.dial(s.delta);
    else if (s.input == -kMedia) bench.shiftMedia();
    else if (s.input) bench.press(s.input);
    expectScreen(bench, s.title, s.value, s.mark);
  }
}

const char* const kClear = "   ";

LINK_TEST(MediaPageTest, EachFunctionLeadsThroughItsScreens) {
  Bench bench;
  const char* B = "[SetListBackUp]";
  struct Case {
    const char* name;
    int function;  // CATEGORY > presses from the backup
    // The same number can give different texts: for song convert, a run result of -1 reads
    // "UserSong Only!" after Current but "Not Available!" after ALL.
    int checkResult, runResult;
    std::vector<Step> steps;
    // The exact calls in order, so an extra or early call fails too. Each visit to the version
    // screen costs one "check update" and the install one more: the case that goes back and
    // returns makes two visits, hence three checks before "update".
    std::vector<std::string> calls;
  };
  // MEDIA on Cancel stays where it is and calls nothing; only Yes leads on. A failing check ends
  // in the outcome without the run.
  const Case cases[] = {
      {"backup: Cancel first, the dial to Yes, then the backup",
       0, 0, 0,
       {{0, 0, B, "Enter  [ MEDIA ]", kClear},
        {kMedia, 0, B, "Cancel  [ < ]", "ST1"},
        {kMedia, 0, B, "Cancel  [ < ]", "ST1"},
        {kDial, 1, B, "Yes  [ MEDIA ]", "ST1"},
        {kMedia, 0, B, "Completed  !", "---"},
        {kMedia, 0, B, "Enter  [ MEDIA ]", kClear}},
       {"check backup", "backup"}},
      {"backup: a failing check shows the outcome at once", 0, -2, 0,
       {{kMedia, 0, B, "Cancel  [ < ]", "ST1"}, {kDial, 1, B, "Yes  [ MEDIA ]", "ST1"}, {kMedia, 0, B, "Error.", "---"}},
       {"check backup"}},
      {"backup: SHIFT+MEDIA on the confirmation goes back", 0, 0, 0,
       {{kMedia, 0, B, "Cancel  [ < ]", "ST1"}, {-kMedia, 0, B, "Enter  [ MEDIA ]", kClear}}, {}},
      {"restore fails", 1, 0, -14,
       {{0, 0, "[SetLstRestore]", "Enter  [ MEDIA ]", kClear},
        {kMedia, 0, "[SetLstRestore]", "Cancel  [ < ]", "ST1"},
        {kDial, 5, "[SetLstRestore]", "Yes  [ MEDIA ]", "ST1"},
        {kMedia, 0, "[SetLstRestore]", "Error", "---"}},
       {"check restore", "restore"}},
      {"song convert: Current with no user song", 2, 0, -1,
       {{kMedia, 0, "[ Song Convert ]", "Current [MEDIA]", "ST1"},
        {kMedia, 0, "[ Song Convert ]", "Cancel  [ < ]", "ST2"},
        {-kMedia, 0, "[ Song Convert ]", "Current [MEDIA]", "ST1"},
        {kMedia, 0, "[ Song Convert ]", "Cancel  [ < ]", "ST2"},
        {kDial, 1, "[ Song Convert ]", "Yes  [ MEDIA ]", "ST2"},
        {kMedia, 0, "[ Song Convert ]", "UserSong Only!", "---"}},
       {"check convert", "convert current"}},
      {"song convert: ALL with no song at all", 2, 0, -1,
       {{kMedia, 0, "[ Song Convert ]", "Current [MEDIA]", "ST1"},
        {kDial, 1, "[ Song Convert ]", "ALL  [ MEDIA ]", "ST1"},
        {kMedia, 0, "[ Song Convert ]", "Cancel  [ < ]", "ST2"},
        {kDial, 1, "[ Song Convert ]", "Yes  [ MEDIA ]", "ST2"},
        {kMedia, 0, "[ Song Convert ]", "Not Available!", "---"}},
       {"check convert", "convert all"}},
      {"song convert: a song without its file", 2, 0, -2,
       {{kMedia, 0, "[ Song Convert ]", "Current [MEDIA]", "ST1"},
        {kMedia, 0, "[ Song Convert ]", "Cancel  [ < ]", "ST2"},
        {kDial, 1, "[ Song Convert ]", "Yes  [ MEDIA ]", "ST2"},
        {kMedia, 0, "[ Song Convert ]", "Song Not Found", "---"}},
       {"check convert", "convert current"}},
      {"song convert: another failure", 2, 0, -14,
       {{kMedia, 0, "[ Song Convert ]", "Current [MEDIA]", "ST1"},
        {kMedia, 0, "[ Song Convert ]", "Cancel  [ < ]", "ST2"},
        {kDial, 1, "[ Song Convert ]", "Yes  [ MEDIA ]", "ST2"},
        {kMedia, 0, "[ Song Convert ]", "Unknown Error.", "---"}},
       {"check convert", "convert current"}},
      {"media format asks twice", 3, 0, 0,
       {{kMedia, 0, "[ Media Format ]", "Cancel  [ < ]", "ST1"},
        {kMedia, 0, "[ Media Format ]", "Cancel  [ < ]", "ST1"},
        {kDial, 1, "[ Media Format ]", "Yes  [ MEDIA ]", "ST1"},
        {kMedia, 0, "Are You Sure?", "Cancel  [ < ]", "ST2"},
        {kDial, 1, "Are You Sure?", "Yes  [ MEDIA ]", "ST2"},
        {kMedia, 0, "[ Media Format ]", "Completed  !", "---"}},
       {"check format", "format"}},
      {"system update: the version, then the install", 4, 0, 0,
       {{0, 0, "[SystemUpdate]", "Enter  [ MEDIA ]", kClear},
        {kMedia, 0, "[SystemUpdate]", "Cancel  [ < ]", "ST1"},
        {kDial, 1, "[SystemUpdate]", "Yes  [ MEDIA ]", "ST1"},
        {kMedia, 0, "New Version", "2.7   [ MEDIA ]", "ST2"},
        {-kMedia, 0, "[SystemUpdate]", "Yes  [ MEDIA ]", "ST1"},
        {kMedia, 0, "New Version", "2.7   [ MEDIA ]", "ST2"},
        {kMedia, 0, "Are You Sure?", "Cancel  [ < ]", "ST3"},
        {kDial, 1, "Are You Sure?", "Yes  [ MEDIA ]", "ST3"},
        {kMedia, 0, "Update OK", "Please Reboot.", "---"},
        // Input stays suspended: nothing changes any more.
        {kMedia, 0, "Update OK", "Please Reboot.", "---"},
        {kCategoryDown, 0, "Update OK", "Please Reboot.", "---"}},
       {"check update", "check update", "check update", "update"}},
      {"system update: no file", 4, -2, 0,
       {{kMedia, 0, "[SystemUpdate]", "Cancel  [ < ]", "ST1"},
        {kDial, 1, "[SystemUpdate]", "Yes  [ MEDIA ]", "ST1"},
        {kMedia, 0, "[SystemUpdate]", "Not Found.", "---"},
        {kMedia, 0, "[SystemUpdate]", "Enter  [ MEDIA ]", kClear}},
       {"check update"}},
      {"system update: an install that fails", 4, 0, -22,
       {{kMedia, 0, "[SystemUpdate]", "Cancel  [ < ]", "ST1"},
        {kDial, 1, "[SystemUpdate]", "Yes  [ MEDIA ]", "ST1"},
        {kMedia, 0, "New Version", "2.7   [ MEDIA ]", "ST2"},
        {kMedia, 0, "Are You Sure?", "Cancel  [ < ]", "ST3"},
        {kDial, 1, "Are You Sure?", "Yes  [ MEDIA ]", "ST3"},
        {kMedia, 0, "[SystemUpdate]", "Invalid file.", "---"},
        {kMedia, 0, "[SystemUpdate]", "Enter  [ MEDIA ]", kClear}},
       {"check update", "check update", "update"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bench.open();
    for (int i = 0; i < c.function; ++i) bench.press(kCategoryUp);
    g_answers.check = c.checkResult;
    g_answers.run = c.runResult;
    play(bench, c.steps);
    EXPECT_EQ(c.calls, g_answers.calls);
    // A successful update leaves input suspended, and without this the next case's presses would
    // be ignored. The tick after it brings a take() before the next page change.
    ui::resumeInput();
    bench.post(ui_core::Message_Tick, 0, 0);
  }
}

LINK_TEST(MediaPageTest, PressesDuringAnActionAreDroppedAndCategoryKeysChangeOrRestartTheFunction) {
  Bench bench;
  bench.open();
  // Set after open(), which would clear it.
  g_answers.pressDuringRun = true;
  play(bench, {{kMedia, 0, "[SetListBackUp]", "Cancel  [ < ]", "ST1"},
               {kDial, 1, "[SetListBackUp]", "Yes  [ MEDIA ]", "ST1"},
               {kMedia, 0, "[SetListBackUp]", "Completed  !", "---"}});
  EXPECT_EQ((std::vector<std::string>{"check backup", "backup"}), g_answers.calls);
  ASSERT_EQ(ui::PageId_Media, ui::currentPage());

  // CATEGORY > on the last function's entry stays there; on a confirmation it restarts it.
  for (int i = 0; i < 6; ++i) bench.press(kCategoryUp);
  expectScreen(bench, "[SystemUpdate]", "Enter  [ MEDIA ]", kClear);
  bench.press(kMedia);
  bench.press(kCategoryUp);
  expectScreen(bench, "[SystemUpdate]", "Enter  [ MEDIA ]", kClear);
  bench.press(kCategoryDown);
  expectScreen(bench, "[ Media Format ]", "Enter  [ MEDIA ]", kClear);
  // MEDIA held with the dial picks the function.
  bench.post(ui_core::Message_Switch, kMedia, 1);
  // Two back from Media Format is the restore. The entry screen afterwards also shows that
  // releasing MEDIA did not open the confirmation once the dial had been used.
  bench.dial(-2);
  bench.post(ui_core::Message_Switch, kMedia, 0);
  expectScreen(bench, "[SetLstRestore]", "Enter  [ MEDIA ]", kClear);

  // SHIFT alone leaves to the main mode's page; SHIFT + dial stays.
  bench.post(ui_core::Message_Switch, kShift, 1);
  // The dial turn uses up SHIFT, so its release no longer leaves the page.
  bench.dial(1);
  bench.post(ui_core::Message_Switch, kShift, 0);
  EXPECT_EQ(ui::PageId_Media, ui::currentPage());
  bench.post(ui_core::Message_Switch, kShift, 1);
  bench.post(ui_core::Message_Switch, kShift, 0);
  EXPECT_EQ(ui::PageId_Style, ui::currentPage());

  // The stick pulled: back to the page before.
  bench.open();
  bench.post(ui_core::Message_UsbMedia, 0, 0);
  EXPECT_EQ(ui::PageId_Style, ui::currentPage());
}

}  // namespace
