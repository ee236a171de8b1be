/*
 * Posts messages to a UI root built in the test's own thread and compares the page calls they
 * cause, as text, with the expected ones. UiRootKit attaches the log and builds the root; post
 * only queues an entry, and take handles the queue, then returns and empties the log. A first take
 * therefore removes the line of the page being built, and later ones see only their own messages.
 * The root, the call tables and the page factory are shared by the process, so tests that replace
 * a table or the factory put the old one back.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "support/app/LoggingPage.h"
#include "services/PanelLink.h"
#include "ui/FrontController.h"
#include "ui/MediaPage.h"
#include "ui/PageManager.h"
#include "ui/SystemCalls.h"
#include "ui/UiTestKit.h"
#include "support/app/FrontStandIns.h"

using Calls = std::vector<std::string>;

namespace {
struct KindCase {
  int kind;
  intptr_t param;
  intptr_t value;
  const char* normal;     // the first page's call, or "" when dropped
  const char* diagnosis;  // the same in the diagnosis root
};

// Kind 3 packs its value from the low byte up: 0x00403C90 is status 0x90, note 0x3C = 60 and
// velocity 0x40 = 64. The rows with two empty strings must be dropped in both roots.
const KindCase kKinds[] = {
    {0, 0, 0, "onTimer", "onTimer"},
    {1, 12, 1, "onSwitch(12,1)", "onSwitch(12,1)"},
    {2, 1, 8191, "onAnalog(1,8191)", "onAnalog(1,8191)"},
    {3, 0, 0x00403C90, "onKeyboardNote(60,1,64)", "onKeyboardNote(60,1,64)"},
    {4, 0, -3, "onDial(0,-3)", "onDial(0,-3)"},
    {5, 1, 0, "onDcJack(1)", "onDcJack(1)"},
    {6, 9000, 0, "onBattery(9000)", "onBattery(9000)"},
    {8, 1, 5, "onBarHead(1,5)", ""},  // the song player's, with the style stopped
    {9, 1, 3, "onBeat(1,3)", ""},
    {10, 4, 1, "onArrangerStatus(4,1)", ""},
    {12, 0, 0, "onStyleActivated", ""},
    {13, 3, 0, "onZoneActivity(3)", ""},
    {14, 0, 0, "onPlaybackEnded", ""},
    {15, 123, 0, "onDigitValue(123)", ""},
    {18, 2, 0, "onUsbMediaState(2)", ""},
    {19, 4, 0, "", "onJigStep(4)"},
    {20, 2, 7, "", "onJigValue(2,7)"},
    {22, 0, 0, "", ""},
    {127, 0, 0, "", ""},
    {-128, 0, 0, "", ""},
};

std::string onFirstPage(bool diagnosis, const char* call) {
  if (!*call) return "";
  return std::string(diagnosis ? "page 14: " : "page 0: ") + call;
}
}  // namespace

// Kinds 7, 11, 16 and 17 change more than one call; they have tests of their own below.
TEST(UiRuntimeTest, EachKindReachesItsOperationOrIsDropped) {
  m52600::ui::setDiagnosisStartDelayMs(0);
  setBootMode(11);  // the diagnosis root's first page is the one that waits for the start
  for (int diagnosis = 0; diagnosis < 2; ++diagnosis) {
    test::UiRootKit kit(diagnosis);
    kit.take();
    for (const KindCase& c : kKinds) {
      // The cast turns the kind -128 into a very large unsigned number, which has to be dropped
      // like 127.
      kit.post(uint32_t(c.kind), c.param, c.value);
      const Calls calls = kit.take();
      const std::string expected = onFirstPage(diagnosis, diagnosis ? c.diagnosis : c.normal);
      SCOPED_TRACE("kind " + std::to_string(c.kind) + (diagnosis ? " diagnosis" : " normal"));
      // A dropped kind must leave no entry at all; Calls{expected} with an empty string would
      // demand one empty entry.
      if (expected.empty()) EXPECT_TRUE(calls.empty());
      else EXPECT_EQ(Calls{expected}, calls);
    }
  }
}

TEST(UiRuntimeTest, NotesUnpackStatusNoteAndVelocity) {
  test::UiRootKit kit(0);
  kit.take();
  ui_core::QueueEntry entry;
  entry.setNote(ui_core::Message_KeyboardNote, 0x90, 61, 0);  // velocity 0 is still a note on
  m52600::ui::postMessage(entry);
  entry.setNote(ui_core::Message_KeyboardNote, 0x80, 61, 64);
  m52600::ui::postMessage(entry);
  // Both notes wait in the queue and come out in posting order. The outer parentheses keep the
  // commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ((Calls{"page 0: onKeyboardNote(61,1,0)", "page 0: onKeyboardNote(61,0,64)"}), kit.take());
}

TEST(UiRuntimeTest, SuspendDropsEverythingUntilResume) {
  test::UiRootKit kit(0);
  kit.take();
  kit.post(ui_core::Message_Resume, 0, 0);  // without a suspension: nothing changes
  kit.post(ui_core::Message_Suspend, 0, 0);
  kit.post(ui_core::Message_Tick, 0, 0);
  kit.post(ui_core::Message_Switch, 3, 1);
  kit.post(ui_core::Message_PageChange, 1, 0);
  kit.post(ui_core::Message_Resume, 0, 0);
  kit.post(ui_core::Message_Switch, 3, 0);
  // Only the switch after the resume arrives: what came during the suspension is lost, not held
  // back, and the page change with it.
  EXPECT_EQ(Calls{"page 0: onSwitch(3,0)"}, kit.take());
  EXPECT_EQ(0, m52600::ui::currentPage());
}

TEST(UiRuntimeTest, DiagnosisDropsSuspendAndChord) {
  m52600::ui::setDiagnosisStartDelayMs(0);
  setBootMode(11);  // the page that waits for the start
  test::UiRootKit kit(1);
  kit.take();
  // The entry carries the address of the word, not its value, so the word has to outlive the
  // message.
  static std::atomic<uint32_t> s_chord{0x01000300};
  ui_core::QueueEntry entry;
  entry.setPointer(ui_core::Message_Chord, &s_chord, nullptr);
  m52600::ui::postMessage(entry);
  kit.post(ui_core::Message_Suspend, 0, 0);
  kit.post(ui_core::Message_Switch, 3, 1);  // not suspended: the diagnosis root has no suspension
  EXPECT_EQ(Calls{"page 14: onSwitch(3,1)"}, kit.take());
}

namespace {
std::vector<std::string>* g_ensembleLog = nullptr;
// A plain function pointer cannot capture the test's vector, so the log goes through a global that
// is null outside the test.
void recordEnsemble(const application::chord::ChordData& chord) {
  if (g_ensembleLog) g_ensembleLog->push_back("ensemble root " + std::to_string(chord.root));
}
// requestMediaPage opens its page at state 2 and does nothing at 0.
int usbReady() { return 2; }
int usbAbsent() { return 0; }
}  // namespace

// The chord word is read when the message is handled, so a change after the post shows.
TEST(UiRuntimeTest, ChordIsReadAtDispatchAndGoesToTheEnsembleFirst) {
  test::UiRootKit kit(0);
  kit.take();
  Calls ensemble;
  g_ensembleLog = &ensemble;
  const m52600::ui::SystemCalls saved = m52600::ui::systemCalls();
  test::editSystemCalls([](auto& c) { c.ensembleChordChange = &recordEnsemble; });
  static std::atomic<uint32_t> s_chord{0x00000300};
  ui_core::QueueEntry entry;
  entry.setPointer(ui_core::Message_Chord, &s_chord, nullptr);
  m52600::ui::postMessage(entry);
  s_chord.store(0x05020705);  // type 5, bass 2, root 7, tension fields 1, 1, 0
  // A read at the post would have given root 3, from the 0x0300 stored then.
  EXPECT_EQ(Calls{"page 0: onChord(7,2,5,1,1,0)"}, kit.take());
  EXPECT_EQ(Calls{"ensemble root 7"}, ensemble);
  m52600::ui::installSystemCalls(saved);
  g_ensembleLog = nullptr;
}

TEST(UiRuntimeTest, PostsBeforeTheRootIsReadyAreDropped) {
  Calls log;
  m52600::ui::setUiCallLog(&log);
  m52600::ui::postSwitch(1, 1);  // no root yet
  m52600::ui::createInterface(7);  // no such root
  EXPECT_EQ(nullptr, m52600::ui::currentRoot());
  m52600::ui::setUiCallLog(nullptr);
  test::UiRootKit kit(0);
  // Had the early switch been kept, onSwitch(1,1) would follow the built line here.
  EXPECT_EQ(Calls{"page 0: built"}, kit.take());
}

namespace {
// A first page that posts while the root is being built: the root is not current yet.
m52600::ui::ProductController* postingFactory(int id) {
  m52600::ui::postSwitch(9, 1);
  return new m52600::ui::LoggingPage(id);
}
}  // namespace

TEST(UiRuntimeTest, APostFromTheFirstPagesConstructorIsDropped) {
  test::installPageFactory(&postingFactory);
  test::UiRootKit kit(0, true);
  // The page is already built, so the normal factory can return before the check.
  test::installPageFactory(&m52600::ui::buildLoggingPage);
  EXPECT_EQ(Calls{"page 33: built"}, kit.take());
}

TEST(UiRuntimeTest, PageChangeAndHelpers) {
  test::UiRootKit kit(0);
  kit.take();
  const m52600::ui::FrontCalls saved = m52600::ui::frontCalls();
  test::editFrontCalls([](auto& c) { c.usbMedia.getUsbMediaState = &usbAbsent; });
  m52600::ui::requestMediaPage(5);  // USB media not ready: nothing
  EXPECT_TRUE(kit.take().empty());
  test::editFrontCalls([](auto& c) { c.usbMedia.getUsbMediaState = &usbReady; });
  m52600::ui::requestMediaPage(5);
  // The old page goes before the new one is built.
  EXPECT_EQ((Calls{"page 0: destroyed", "page 5: built"}), kit.take());
  m52600::ui::installFrontCalls(saved);
  m52600::ui::showErrorPopup("0123456789012345678901234567890123456789");
  // The 40 characters are cut to 31.
  EXPECT_EQ("0123456789012345678901234567890", m52600::ui::popupText());
  EXPECT_EQ((Calls{"page 5: destroyed", "page 36: built"}), kit.take());
  m52600::ui::postDigitValue(42);
  EXPECT_EQ(Calls{"page 36: onDigitValue(42)"}, kit.take());
}

TEST(UiRuntimeTest, StyleChangingByte) {
  EXPECT_FALSE(m52600::ui::isStyleChanging());
  markStyleChanging();
  EXPECT_TRUE(m52600::ui::isStyleChanging());
  m52600::ui::clearStyleChanging();
  EXPECT_FALSE(m52600::ui::isStyleChanging());
}
