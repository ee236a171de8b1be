// The diagnosis test sequences through the diagnosis root with logging pages: the first
// page of each boot mode, selectTest / nextTest / step rules, the CATEGORY navigation and the
// page ids the controller refuses. Jig requests from another thread meet operator presses
// without a race.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "services/PanelLink.h"
#include "ui/FrontController.h"
#include "ui/PageManager.h"
#include "ui/UiRuntime.h"
#include "ui/UiTestKit.h"
#include "ui/diag/DiagSequence.h"

namespace {

using Calls = std::vector<std::string>;
namespace diag = m52600::ui::diag;

// The diagnosis root in a boot mode, with its start-up calls taken.
class DiagRoot {
 public:
  // The comma operator runs prepare() before the kit is built, because the kit opens the boot
  // mode's first page at once; the kit itself receives the 1. Taking the log here keeps the
  // start-up lines out of a test's first take().
  explicit DiagRoot(int bootMode) : m_kit((prepare(bootMode), 1)) { m_start = m_kit.take(); }
  Calls take() { return m_kit.take(); }
  const Calls& start() const { return m_start; }
  void press(int id, int state = 1) { m_kit.post(ui_core::Message_Switch, id, state); }
  void post(uint32_t kind, intptr_t param, intptr_t value = 0) { m_kit.post(kind, param, value); }

 private:
  // Static, since it runs while m_kit is still unbuilt. The sequence and the page manager outlive
  // a DiagRoot, so without the resets a case would begin with the test, step or page left by the
  // one before.
  static void prepare(int bootMode) {
    m52600::ui::setDiagnosisStartDelayMs(0);
    m52600::ui::resetPageManager();
    diag::resetDiagSequence();
    setBootMode(bootMode);
  }
  test::UiRootKit m_kit;
  Calls m_start;
};

std::string built(int page) { return "page " + std::to_string(page) + ": built"; }

TEST(DiagSequence, EachBootModeOpensItsFirstPage) {
  const std::pair<int, int> cases[] = {{5, 21}, {6, 15}, {8, 20}, {9, 10}, {10, 26},
                                       {11, 14}, {12, 34}, {1, 29}, {13, 29}};
  for (const auto& [mode, page] : cases) {
    DiagRoot root(mode);
    EXPECT_EQ(Calls{built(page)}, root.start()) << "boot mode " << mode;
    EXPECT_EQ(-1, diag::currentTest()) << "a first page leaves the sequence alone";
  }
}

// A valid pair replaces the page, then hands it the step: (3, 1) in mode 13 destroys page 29,
// builds page 22 and sends onJigStep(1). Step -1 opens the page with no step call and leaves the
// step at 0, while step 0 is refused outright.
TEST(DiagSequence, SelectTestOpensTheTestsPageAndSetsTheStep) {
  struct Case {
    int mode, test, step;
    Calls calls;
    int currentTest, currentStep;
  } const cases[] = {
      {13, 3, 1, {"page 29: destroyed", built(22), "page 22: onJigStep(1)"}, 3, 1},
      {13, 5, -1, {"page 29: destroyed", built(25)}, 5, 0},
      {13, 12, 4, {"page 29: onJigStep(4)"}, -1, 4},  // the count: flag and step only
      {13, 13, 1, {}, -1, -1},
      {13, 0, 1, {}, -1, -1},
      {13, 2, 0, {}, -1, -1},
      {1, 2, 1, {"page 29: destroyed", built(19), "page 19: onJigStep(1)"}, 2, 1},
      {6, 10, 2, {"page 15: destroyed", built(32), "page 32: onJigStep(2)"}, 10, 2},
      {6, -4, 2, {"page 15: onJigStep(2)"}, -1, 2},
  };
  for (const Case& c : cases) {
    DiagRoot root(c.mode);
    diag::selectTest(c.test, c.step);
    EXPECT_EQ(c.calls, root.take()) << c.mode << " " << c.test << "," << c.step;
    EXPECT_EQ(c.currentTest, diag::currentTest());
    EXPECT_EQ(c.currentStep, diag::currentStep());
    // The jig flag goes up together with a visible effect; a refused pair such as (13, 1) or (2,
    // 0) leaves it down, with test and step still at -1.
    EXPECT_EQ(!c.calls.empty(), diag::isTestSelectedByJig());
  }
}

// Mode 1 has five tests, 0 to 4, and begins at -1, before the first of them.
TEST(DiagSequence, TestsAndStepsMoveWithinTheirBounds) {
  DiagRoot root(1);
  diag::nextStep();
  diag::previousTest();
  EXPECT_EQ(Calls{}, root.take()) << "nothing before the first test";
  diag::nextTest();
  EXPECT_EQ((Calls{"page 29: destroyed", built(21)}), root.take());
  // The first call is refused at step 0, the next three give steps 1, 2 and 1, and the last is
  // refused at 1, so five calls leave three lines.
  diag::previousStep();
  diag::nextStep();
  diag::nextStep();
  diag::previousStep();
  diag::previousStep();
  EXPECT_EQ((Calls{"page 21: onJigStep(1)", "page 21: onJigStep(2)", "page 21: onJigStep(1)"}), root.take());
  EXPECT_EQ(1, diag::currentStep()) << "never below 1";
  for (int i = 0; i < 6; ++i) diag::nextTest();
  EXPECT_EQ(4, diag::currentTest()) << "no wrap past the fifth test";
  EXPECT_EQ(0, diag::currentStep());
  for (int i = 0; i < 6; ++i) diag::previousTest();
  EXPECT_EQ(0, diag::currentTest());
}

// Switch 43 moves forward and 42 back, on state 1 alone; states 2, 3 and 0 move nothing. Forward
// from 6 gives 8, back from 8 gives 6. In the row starting at 0, selectTest(0, 1) is refused, so
// page 29 is still open and 43 opens test 1 from there.
TEST(DiagSequence, CategoryButtonsStepThroughTests1To10SkippingTest7) {
  struct Case {
    int mode, from, id, state;
    int toTest;   // after the press
    int page;     // built, -1: none
  } const cases[] = {
      {13, 6, 43, 1, 8, 19}, {13, 8, 42, 1, 6, 27}, {13, 9, 43, 1, 10, 31},  {13, 10, 43, 1, 10, -1},
      {13, 1, 42, 1, 1, -1}, {13, 0, 43, 1, 1, 17}, {11, 5, 43, 1, 6, 18},   {1, 4, 43, 1, 4, -1},
      {13, 6, 43, 2, 6, -1}, {13, 6, 43, 3, 6, -1}, {13, 6, 43, 0, 6, -1},   {5, 3, 43, 1, 3, -1},
      {6, 3, 43, 1, 3, -1},  {13, 3, 43, 1, 3, -1},  // test 3 is page 22, which keeps its switches
  };
  for (const Case& c : cases) {
    DiagRoot root(c.mode);
    diag::selectTest(c.from, 1);
    root.take();
    const int before = diag::currentStep();
    root.press(c.id, c.state);
    const Calls calls = root.take();
    const std::string what = std::to_string(c.mode) + ": " + std::to_string(c.from) + " switch " +
                             std::to_string(c.id) + "," + std::to_string(c.state);
    EXPECT_EQ(c.toTest, diag::currentTest()) << what;
    const bool pageBuilt = std::find(calls.begin(), calls.end(), c.page < 0 ? "" : built(c.page)) != calls.end();
    EXPECT_EQ(c.page >= 0, pageBuilt) << what;
    // The press still reaches the page it was made on.
    EXPECT_NE(std::string::npos, calls.empty() ? std::string::npos : calls.front().find("onSwitch(" + std::to_string(c.id)))
        << what;
    // Test 4 is the last in mode 1, so moving on asks for 5, the count: the page stays and
    // receives the step after the press itself.
    if (c.mode == 1 && c.id == 43 && c.state == 1) {
      EXPECT_EQ(1, diag::currentStep()) << "selectTest(5, 1): the step only";
      EXPECT_EQ(calls.back(), "page 32: onJigStep(1)");
    } else if (c.page < 0) {
      EXPECT_EQ(before, diag::currentStep()) << what;
    }
  }
}

TEST(DiagSequence, TheWaitAndInternalTestPagesNavigateByTheirOwnRules) {
  {
    DiagRoot root(11);  // page 14: > opens the internal test, < nothing
    root.press(42);
    root.press(43);
    const Calls calls = root.take();
    EXPECT_EQ((Calls{"page 14: onSwitch(42,1)", "page 14: onSwitch(43,1)", "page 14: destroyed", built(29)}), calls);
  }
  // In mode 13 switch 43 opens test 1 even while the internal test is not idle; modes 1 and 11
  // open it when it is idle.
  struct Case {
    int mode;
    bool idle;
    bool opensTest1;
  } const cases[] = {{13, false, true}, {11, false, false}, {11, true, true}, {1, true, true}, {1, false, false}};
  for (const Case& c : cases) {
    DiagRoot root(c.mode);
    m52600::ui::PageId page = m52600::ui::PageId_DiagInternalTest;
    root.post(ui_core::Message_PageChange, page);
    root.take();
    diag::setInternalTestIdle(c.idle);
    root.press(42);
    root.press(43);
    root.take();
    EXPECT_EQ(c.opensTest1 ? 1 : -1, diag::currentTest()) << c.mode << " idle " << c.idle;
  }
}

// The single "destroyed" line shows that the six refused ids did not tear down page 29 before
// being turned away.
TEST(DiagSequence, TheControllerRefusesPageIdsOutsideItsPages) {
  DiagRoot root(13);
  for (int id : {36, 35, 37, -1, -30, 1000})
    root.post(ui_core::Message_PageChange, id);
  root.post(ui_core::Message_PageChange, 34);
  EXPECT_EQ((Calls{"page 29: destroyed", built(34)}), root.take());
}

// The jig asks for tests 1 to 11 and steps 1 to 3. How the threads interleave decides where the
// sequence ends, so the final checks are bounds, with 12 the test count of mode 13.
TEST(DiagSequence, JigRequestsOnAnotherThreadMeetOperatorPresses) {
  DiagRoot root(13);
  std::thread jig([] {
    for (int i = 0; i < 2000; ++i) {
      diag::selectTest(1 + i % 11, 1 + i % 3);
      diag::nextStep();
      diag::nextTest();
      diag::previousStep();
    }
  });
  for (int i = 0; i < 400; ++i) {
    root.press(i % 2 ? 43 : 42);
    root.press(i % 2 ? 43 : 42, 0);
    root.take();
  }
  // Joined before the last take(), so no request can arrive after the log is drained and the
  // values are read.
  jig.join();
  root.take();
  EXPECT_GE(diag::currentTest(), 0);
  EXPECT_LT(diag::currentTest(), 12);
  EXPECT_GE(diag::currentStep(), 0);
}

}  // namespace
