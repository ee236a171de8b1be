/*
 * Checks the tempo limits and the conversion between beats per minute and microseconds per quarter
 * note. The limits are static and shared by the whole process, so a case that moves them has to
 * put them back.
 */
#include "Varix/Kernel/SeqBase/Tempo.h"

#include <gtest/gtest.h>

#include "support/DiagnosticCapture.h"

TEST(Tempo, LimitsStartAt40And240AndTakeConfiguredValues) {
  EXPECT_EQ(BPM::GetLowerLimit(), 40);
  EXPECT_EQ(BPM::GetUpperLimit(), 240);
  BPM::SetLowerLimit(30);
  BPM::SetUpperLimit(250);
  EXPECT_EQ(BPM::GetLowerLimit(), 30);
  EXPECT_EQ(BPM::GetUpperLimit(), 250);
  BPM::ResetLimits();  // the other cases of this process expect the limits it started with
  EXPECT_EQ(BPM::GetLowerLimit(), 40);
  EXPECT_EQ(BPM::GetUpperLimit(), 240);
}

// The quotient of 60000000 and the tempo is truncated: 7 gives 8571428, not 8571429.
TEST(Tempo, ConvertsToMicrosPerQuarter) {
  struct {
    DWORD dwBpm, dwMicros;
  } const aCases[] = {{120, 500000}, {250, 240000}, {30, 2000000}, {7, 8571428}, {1, 60000000}};
  for (const auto& rCase : aCases) {
    DWORD dwMicros = 0;
    EXPECT_TRUE(BPM::ToMicrosPerQuarter(rCase.dwBpm, dwMicros));
    EXPECT_EQ(dwMicros, rCase.dwMicros);
    DWORD dwBpm = 0;
    EXPECT_TRUE(BPM::FromMicrosPerQuarter(500000, dwBpm));
    EXPECT_EQ(dwBpm, 120u);
  }
}

// A refused conversion must not touch the output, so a caller keeps its last valid tempo.
TEST(Tempo, ZeroIsRefusedAndResultKept) {
  DWORD dwValue = 500000;
  test::CaptureDiagnostics();
  EXPECT_FALSE(BPM::ToMicrosPerQuarter(0, dwValue));
  EXPECT_FALSE(BPM::FromMicrosPerQuarter(0, dwValue));
  EXPECT_EQ(test::CapturedDiagnostics(),
            "BPM::ToMicrosPerQuarter - Tempo 0 refused\n"
            "BPM::FromMicrosPerQuarter - Tempo 0 refused\n");
  EXPECT_EQ(dwValue, 500000u);
}

// Both values lie one step beyond the opposite default limit. The asserting call runs in a child
// process, so the limits here do not change.
TEST(TempoDeathTest, LowerAboveUpperAsserts) {
  EXPECT_DEATH(BPM::SetLowerLimit(241), "sm_wLowerLimit <= sm_wUpperLimit.*SetLowerLimit");
  EXPECT_DEATH(BPM::SetUpperLimit(39), "sm_wLowerLimit <= sm_wUpperLimit.*SetUpperLimit");
}
