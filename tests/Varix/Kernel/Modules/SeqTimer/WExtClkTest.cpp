// The clocks: internal rate truncation, external MIDI clock following and limits, the
// virtual clock's steps, and time that never runs backwards.
#include "Varix/Kernel/Modules/SeqTimer/WExtClk.h"

#include <gtest/gtest.h>

namespace {

// Replaces the time source of a clock with a field, so that tests set the milliseconds by hand.
template <class TClock>
class CTimedClock : public TClock {
 public:
  DWORD Now() const override { return m_dwNow; }
  DWORD m_dwNow = 0;
};

// At 384 ticks per beat the exact result would be 768. The truncated rate, 6291 << 3 = 50328 in
// 1/65536 ticks per ms, gives 50328 * 1000 / 65536 = 767.9, cut to 767.
TEST(InternalClock, RateIsTruncatedSoASecondAt120BpmIs767Ticks) {
  CTimedClock<CInternalClock> oClock;
  oClock.m_dwNow = 5000;
  oClock.Reset();
  oClock.m_dwNow = 6000;
  EXPECT_EQ(767, oClock.Advance());
}

TEST(InternalClock, TempoSetsTheRate) {
  struct SCase {
    DWORD m_dwMicros;
    DWORD m_dwRate;
  };
  // For 240000 microseconds per beat, 384 ticks in 240 ms make 104857.6 units; dropping the low
  // three bits leaves 13107 << 3 = 104856.
  for (SCase oCase : {SCase{500000, 6291u << 3}, SCase{240000, 13107u << 3}, SCase{2000000, 1572u << 3}}) {
    CInternalClock oClock;
    oClock.SetTempo(oCase.m_dwMicros);
    EXPECT_EQ(oCase.m_dwRate, oClock.GetRate());
    EXPECT_EQ(oCase.m_dwMicros, oClock.GetTempo());
  }
}

TEST(InternalClock, ZeroTempoIsRefused) {
  CInternalClock oClock;
  oClock.SetTempo(600000);
  oClock.SetTempo(0);
  EXPECT_EQ(600000u, oClock.GetTempo());
  EXPECT_EQ(CInternalClock::RateOf(600000), oClock.GetRate());
}

TEST(InternalClock, AnEarlierReadingCountsAsTheLastOne) {
  CTimedClock<CInternalClock> oClock;
  oClock.m_dwNow = 1000;
  oClock.Reset();
  oClock.m_dwNow = 1500;
  const WORD wAt1500 = oClock.Advance();
  oClock.m_dwNow = 1400;
  EXPECT_EQ(wAt1500, oClock.Advance());
  oClock.m_dwNow = 1500;
  EXPECT_EQ(wAt1500, oClock.Advance());
  oClock.m_dwNow = 2000;
  // A full second since Reset gives 767 again. Had the reading of 1400 become the new base, 100 ms
  // would have been counted twice.
  EXPECT_EQ(767, oClock.Advance());
}

class ExternalClock : public ::testing::Test {
 protected:
  void SetUp() override {
    m_oClock.m_dwNow = 1000;
    m_oClock.Reset();
  }
  // Sends clocks at even spacing, continuing from the last stamp. That stamp starts at the Reset
  // time, so even the first interval is exact.
  void ClocksEvery(DWORD dwInterval, int nCount) {
    for (int i = 0; i < nCount; ++i) {
      m_dwLastF8 += dwInterval;
      m_oClock.F8Notify(m_dwLastF8);
    }
  }
  CTimedClock<CExternalClock> m_oClock;
  DWORD m_dwLastF8 = 1000;
};

TEST_F(ExternalClock, MovesAtTheLastIntervalsSpeedUpTo15TicksPastTheClock) {
  ClocksEvery(20, 2);
  EXPECT_EQ(26214, m_oClock.GetRate());
  m_oClock.m_dwNow = m_dwLastF8 + 10;
  // Two clocks are worth 16 ticks each; 10 ms at 26214/32768 ticks per ms add 7.99, cut to 7.
  EXPECT_EQ(32 + 7, m_oClock.Advance());
  m_oClock.m_dwNow = m_dwLastF8 + 40;
  // 40 ms would add 31 ticks, but the 16th belongs to the next clock, so it stops at 15.
  EXPECT_EQ(32 + 15, m_oClock.Advance());
}

TEST_F(ExternalClock, IntervalsAreLimitedTo10To82Ms) {
  ClocksEvery(20, 1);
  ClocksEvery(5, 1);
  // The interval of 5 ms counts as 10: 16 * 32768 / 10 = 52428.
  EXPECT_EQ(52428, m_oClock.GetRate());
  ClocksEvery(200, 1);
  EXPECT_EQ(16u * 32768u / 82u, m_oClock.GetRate());
}

TEST_F(ExternalClock, TempoFollowsTheLast15Intervals) {
  // Sixteen clocks replace the whole window of 15 intervals. Their 300 ms, times 24 clocks per
  // beat, average to 480 ms per beat.
  ClocksEvery(20, 16);
  EXPECT_EQ(480000u, m_oClock.GetTempo());
  // Limited to 250 BPM and about 30 BPM.
  ClocksEvery(5, 16);
  EXPECT_EQ(240000u, m_oClock.GetTempo());
  ClocksEvery(100, 16);
  EXPECT_EQ(1245u * 24000u / 15u, m_oClock.GetTempo());
}

TEST_F(ExternalClock, AnEarlierTimeStampCountsAsTheLastClock) {
  ClocksEvery(20, 3);
  m_oClock.F8Notify(m_dwLastF8 - 30);
  m_oClock.m_dwNow = m_dwLastF8 + 5;
  // The early clock still adds its 16 ticks, at the fastest rate, and no burst follows.
  EXPECT_EQ(64 + 7, m_oClock.Advance());
}

TEST_F(ExternalClock, LongSilenceHoldsAt15Ticks) {
  ClocksEvery(20, 1);
  m_oClock.m_dwNow = m_dwLastF8 + 100000;
  EXPECT_EQ(16 + 15, m_oClock.Advance());
  EXPECT_EQ(16 + 15, m_oClock.Advance());
}

TEST(VirtualClock, StepsOneTickTowardsItsTarget) {
  CVirtualClock oClock;
  // The target comes first, then the start: the clock runs from 0 to 3 and stays there.
  oClock.Set(3, 0, 500000);
  EXPECT_EQ(1, oClock.Advance());
  EXPECT_EQ(2, oClock.Advance());
  EXPECT_EQ(3, oClock.Advance());
  EXPECT_EQ(3, oClock.Advance());
  EXPECT_TRUE(oClock.IsAtTarget());
}

}  // namespace
