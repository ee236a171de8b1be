/*
 * Runs a sequence of set and clear commands through one event filter, then checks the answers and
 * which events it stops.
 */
#include <gtest/gtest.h>

#include "Varix/Kernel/RTEvents/MidiEventFilter.h"

struct SFilterStep {
  BYTE m_byCode, m_byValue, m_byFlag;
  int m_nAnswer;
};

TEST(MidiEventFilterTest, AnswersAndBitsFollowTheCommandTable) {
  CMidiEventFilter oFilter;
  // The steps share one filter, so their order matters. Value 255 addresses the controllers as a
  // whole: clearing it leaves single controller bits alone, and 33 is still filtered below.
  const SFilterStep aSteps[] = {
      {EVSC_NOTEON, 0, 1, 1},   // note-on also stops note-off
      {EVSC_NOTEON, 0, 1, 0},   // already set
      {EVSC_CTRL_CHANGE, 7, 1, 0},
      {EVSC_CTRL_CHANGE, 7, 0, 1},  // answers the controller bit's previous state
      {EVSC_CTRL_CHANGE, 1, 1, 0},  // 1 and its LSB 33
      {EVSC_CTRL_CHANGE, 255, 1, 1},
      {EVSC_CTRL_CHANGE, 255, 0, 0},
      {40, 0, 1, 0},                 // out-of-range code: refused
      {EVSC_CTRL_CHANGE, 200, 1, 0}, // out-of-range controller: refused
  };
  for (const SFilterStep& ro : aSteps)
    EXPECT_EQ(ro.m_nAnswer, oFilter.ApplyFilter(ro.m_byCode, ro.m_byValue, ro.m_byFlag)) << int(ro.m_byCode);
  EXPECT_TRUE(oFilter.IsFiltered(EVSC_NOTEOFF, 60));
  EXPECT_TRUE(oFilter.IsFiltered(EVSC_CTRL_CHANGE, 33));
  EXPECT_FALSE(oFilter.IsFiltered(EVSC_CTRL_CHANGE, 7));
  EXPECT_FALSE(oFilter.IsFiltered(EVSC_PRG_CHANGE, 0));
  // Bits 0 and 1 are note-off and note-on; filtering single controllers sets no bit here.
  EXPECT_EQ(DWORD(0x3), oFilter.GetCodeMask());
  oFilter.ApplyFilter(EVSC_CTRL_CHANGE, 255, 1);
  EXPECT_TRUE(oFilter.IsFiltered(EVSC_MODE_MSG, 123));
}
