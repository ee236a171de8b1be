/*
 * Checks that queue entries reach the current UI root only while it is ready, that an entry can
 * carry a whole pointer, and that the style-changing mark can be set and cleared.
 */
#include <gtest/gtest.h>

#include "Varix/Kernel/Utils/VarixTypes.h"
#include "ui/RecordingUiRoot.h"
#include "ui/PostMessage.h"

TEST(PostMessageTest, ReachesOnlyAReadyCurrentRoot) {
  ui_core::QueueEntry oBar;
  oBar.set(ui_core::Message_Bar, 0, 12);
  m52600::ui::postMessage(oBar);  // no root: dropped
  test::ui::RecordingUiRoot oRoot;
  oRoot.m_bReady = false;
  m52600::ui::setCurrentRoot(&oRoot);
  m52600::ui::postMessage(oBar);
  oRoot.m_bReady = true;
  m52600::ui::postMessage(oBar);
  // Detached before the root goes out of scope, so no dangling pointer stays behind. One entry is
  // expected from three posts.
  m52600::ui::setCurrentRoot(nullptr);
  ASSERT_EQ(1u, oRoot.m_vEntries.size());
  EXPECT_EQ(8u, oRoot.m_vEntries[0].kind);
  EXPECT_EQ(12u, oRoot.m_vEntries[0].value);
}

// The chord message carries the address of the recogniser's 32-bit chord word, full width.
TEST(PostMessageTest, PointerWordsHoldWholeHostPointers) {
  static DWORD s_dwChord = 0x05000300;
  ui_core::QueueEntry oEntry;
  oEntry.setPointer(ui_core::Message_Chord, &s_dwChord, nullptr);
  EXPECT_EQ(7u, oEntry.kind);
  EXPECT_EQ(s_dwChord, *reinterpret_cast<const DWORD*>(oEntry.param));
  EXPECT_EQ(0u, oEntry.value);
  // The kind keeps its low byte, so 0x10E becomes 0x0E, and the pointer set before is wiped.
  oEntry.setKind(0x10E);
  EXPECT_EQ(0x0Eu, oEntry.kind);
  EXPECT_EQ(0u, oEntry.param);
}

TEST(PostMessageTest, MarkStyleChangingSetsTheByteTheUiClears) {
  EXPECT_FALSE(m52600::ui::isStyleChanging());
  markStyleChanging();
  EXPECT_TRUE(m52600::ui::isStyleChanging());
  m52600::ui::clearStyleChanging();
  EXPECT_FALSE(m52600::ui::isStyleChanging());
}
