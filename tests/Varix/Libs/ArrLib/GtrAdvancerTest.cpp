// Guitar look-ahead: due times of control notes and other events (advance, lateness,
// spread), queue order, the clock that nothing comes out before, and the pool balance.
#include "Varix/Libs/ArrLib/GtrAdvancer.h"

#include <gtest/gtest.h>

#include <string>

#include "Varix/Kernel/RTEvents/EventPool.h"
#include "Varix/Libs/ArrLib/GtrRandom.h"
#include "support/DecodedLists.h"
#include "support/TrackTestKit.h"
#include "stylefix/PatternStream.h"

using stylefix::CPatternStream;

namespace {

constexpr BYTE kSlowDownStrum = 29;  // script 9: 40 ticks early
constexpr BYTE kSlowUpStrum = 31;    // script 7: 30 ticks early
constexpr BYTE kFastDownStrum = 25;  // script 10: on the beat

// What came out of the queue: the clock after the take, the lateness and the list.
struct STaken {
  TTICK m_tTime;
  DWORD m_dwLateness;
  std::vector<stylefix::SExpectedEvent> m_atEvents;
};

class GtrAdvancer : public tracktest::PoolBalancedTest {
 protected:
  void SetUp() override {
    PoolBalancedTest::SetUp();
    CGtrRandom::Reset();
  }
  void ReleaseAll() override {
    m_poAdvancer.reset();
    m_poStream.reset();
  }
  // The look-ahead over the stream, rewound.
  CGtrAdvancer& Over(const CPatternStream& rkoStream, int nEarly, int nLate, BYTE byLayout = 0) {
    m_poAdvancer.reset();
    m_poStream = std::make_unique<test::CStreamDecoder>(rkoStream.Encode(), rkoStream.Length());
    m_poAdvancer = std::make_unique<CGtrAdvancer>();
    m_poAdvancer->SetDecoder(&m_poStream->Decoder());
    m_poAdvancer->SetJitter(nEarly, nLate);
    m_poAdvancer->SetDirectKeyLayout(byLayout);
    m_poAdvancer->Rewind();
    return *m_poAdvancer;
  }
  STaken Take() {
    STaken tTaken{};
    CLinkedEvent* poList = m_poAdvancer->ExtractHead(tTaken.m_dwLateness);
    tTaken.m_tTime = m_poAdvancer->GetTime();
    tTaken.m_atEvents = test::ToExpected(poList);
    CLinkedEvent::FreeList(poList);
    return tTaken;
  }
  std::vector<STaken> TakeAll() {
    std::vector<STaken> atTaken;
    while (!m_poAdvancer->IsFinished()) atTaken.push_back(Take());
    return atTaken;
  }

  std::unique_ptr<test::CStreamDecoder> m_poStream;
  std::unique_ptr<CGtrAdvancer> m_poAdvancer;
};

// ---- Due times of single events

struct STimingCase {
  const char* m_pszName;
  BYTE m_byLayout;
  bool m_bNoteOn;  // else a note-off, or a controller when m_byKey is 0
  BYTE m_byKey;
  TTICK m_tTick;
  int m_nEarly, m_nLate;
  TTICK m_tFirst, m_tLast;  // the due time lies in [first, last]
  DWORD m_dwLateness;
};

class AdvancerTiming : public GtrAdvancer, public ::testing::WithParamInterface<STimingCase> {};

TEST_P(AdvancerTiming, EventIsDueItsScriptsAdvanceEarlierWithinTheSpread) {
  const STimingCase& c = GetParam();
  CPatternStream oStream(1536);
  if (c.m_byKey == 0) {
    oStream.Control(c.m_tTick, 7, 100);
  } else if (c.m_bNoteOn) {
    oStream.NoteOn(c.m_tTick, c.m_byKey, 100);
  } else {
    oStream.NoteOff(c.m_tTick, c.m_byKey);
  }
  const DWORD dwStateBefore = CGtrRandom::GetState();
  Over(oStream, c.m_nEarly, c.m_nLate, c.m_byLayout);
  const STaken tTaken = Take();
  EXPECT_GE(tTaken.m_tTime, c.m_tFirst);
  EXPECT_LE(tTaken.m_tTime, c.m_tLast);
  EXPECT_EQ(tTaken.m_dwLateness, c.m_dwLateness);
  // Without spread, and for a late start, the random state stays untouched.
  const bool bSpread = c.m_nEarly + c.m_nLate != 0 && c.m_dwLateness == 0;
  EXPECT_EQ(bSpread, CGtrRandom::GetState() != dwStateBefore);
  EXPECT_EQ(m_poAdvancer->GetHeadClass(), EC_META);  // the end of track is all that is left
}

INSTANTIATE_TEST_SUITE_P(
    Events, AdvancerTiming,
    ::testing::Values(
        STimingCase{"SlowDownStrumOnTheBeat", 0, true, kSlowDownStrum, 384, 15, 8, 329, 351, 0},
        STimingCase{"SlowDownStrumTooSoonIsLate", 0, true, kSlowDownStrum, 10, 15, 8, 0, 0, 30},
        STimingCase{"SlowUpStrumWithoutSpread", 0, true, kSlowUpStrum, 384, 0, 0, 354, 354, 0},
        // Key 41 reaches the slow down strum through the zero layout's key offset (-12).
        STimingCase{"ZeroLayoutKeyOffset", 0, true, 41, 100, 0, 0, 60, 60, 0},
        STimingCase{"DirectLayoutKeyHasNoStrum", 1, true, 41, 100, 0, 0, 100, 100, 0},
        STimingCase{"SlowStrumNoteOffHasNoScript", 0, false, kSlowDownStrum, 384, 0, 0, 384, 384, 0},
        STimingCase{"FastStrumOnlySpread", 0, true, kFastDownStrum, 384, 15, 8, 369, 391, 0},
        STimingCase{"ControllerNeverBeforeZero", 0, false, 0, 5, 15, 8, 0, 12, 0},
        STimingCase{"SpreadFromTheOwner", 0, false, 0, 200, 15, 7, 185, 206, 0}),
    [](const ::testing::TestParamInfo<STimingCase>& info) { return std::string(info.param.m_pszName); });

TEST_F(GtrAdvancer, SpreadFollowsTheSharedRandomState) {
  CGtrRandom::Reset(12345);
  const DWORD dwExpected = 12345u * 214013u + 2531011u;
  TTICK tTime = 384;
  CLinkedEvent* poEvent = CEventPool::GetNewEvent();
  poEvent->SetChnMsg(EVSC_NOTEON, 0, kSlowDownStrum, 100);
  CGtrAdvancer oAdvancer;
  EXPECT_EQ(oAdvancer.ComputeAdvance(tTime, *poEvent), 0u);
  EXPECT_EQ(tTime, 384u - 40u + ((dwExpected >> 16) % 23u) - 15u);
  EXPECT_EQ(CGtrRandom::GetState(), dwExpected);
  CLinkedEvent::FreeList(poEvent);
}

TEST_F(GtrAdvancer, MetaListGoesThroughWholeAtItsOwnTime) {
  CPatternStream oStream(384);
  oStream.NoteOn(384, kFastDownStrum, 100);  // a channel list at the same tick, before the meta list
  Over(oStream, 15, 8);
  const std::vector<STaken> atTaken = TakeAll();
  ASSERT_EQ(atTaken.size(), 2u);
  EXPECT_EQ(atTaken[1].m_tTime, 384u);
  ASSERT_EQ(atTaken[1].m_atEvents.size(), 1u);
  EXPECT_EQ(atTaken[1].m_atEvents[0].byMetaType, 0x2F);
}

// ---- Order

TEST_F(GtrAdvancer, ChannelListIsSplitAndEqualTimesComeOutFirstInFirstOut) {
  CPatternStream oStream(1536);
  oStream.Control(50, 7, 100).Control(50, 10, 64).Control(50, 11, 127);
  Over(oStream, 0, 0);
  const std::vector<STaken> atTaken = TakeAll();
  ASSERT_EQ(atTaken.size(), 4u);  // and the end of track
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(atTaken[i].m_tTime, 50u);
    ASSERT_EQ(atTaken[i].m_atEvents.size(), 1u);
  }
  EXPECT_EQ(atTaken[0].m_atEvents[0].byData1, 7);
  EXPECT_EQ(atTaken[1].m_atEvents[0].byData1, 10);
  EXPECT_EQ(atTaken[2].m_atEvents[0].byData1, 11);
}

TEST_F(GtrAdvancer, LateEventComesOutBeforeAnOnTimeOneOfTheSameTime) {
  CPatternStream oStream(1536);
  oStream.Control(0, 7, 100).NoteOn(10, kSlowDownStrum, 100);  // due at 0, 30 late
  Over(oStream, 0, 0);
  const std::vector<STaken> atTaken = TakeAll();
  ASSERT_EQ(atTaken.size(), 3u);  // and the end of track
  EXPECT_EQ(atTaken[0].m_dwLateness, 30u);
  EXPECT_EQ(atTaken[0].m_atEvents[0].byData1, kSlowDownStrum);
  EXPECT_EQ(atTaken[1].m_dwLateness, 0u);
  EXPECT_EQ(atTaken[1].m_atEvents[0].byCode, EVSC_CTRL_CHANGE);
}

// A dense guitar pattern: strums of every advance, notes and controllers on a 16-tick grid.
CPatternStream DensePattern() {
  CPatternStream oStream(1536);
  const BYTE abyKeys[] = {kSlowDownStrum, kFastDownStrum, kSlowUpStrum, 24, 27, 30};
  for (TTICK t = 0; t < 1536; t += 16) {
    const BYTE byKey = abyKeys[(t / 16) % 6];
    oStream.NoteOn(t, byKey, 100).NoteOff(t + 8, byKey);
    if (t % 64 == 0) oStream.Control(t, 1, static_cast<uint8_t>(t % 128));
  }
  return oStream;
}

struct SClockCase {
  const char* m_pszName;
  int m_nEarly, m_nLate;
  int m_nWidenAfter;  // the spread becomes 60 / 30 after this many takes (-1: never)
};

class AdvancerClock : public GtrAdvancer, public ::testing::WithParamInterface<SClockCase> {};

TEST_P(AdvancerClock, NothingComesOutBeforeTheClock) {
  const SClockCase& c = GetParam();
  const CPatternStream oStream = DensePattern();
  Over(oStream, c.m_nEarly, c.m_nLate);
  TTICK tClock = 0;
  int nTaken = 0;
  int nEvents = 0;
  while (!m_poAdvancer->IsFinished()) {
    ASSERT_GE(m_poAdvancer->GetHeadTime(), tClock) << "take " << nTaken;
    ASSERT_EQ(m_poAdvancer->TicksToHead(), m_poAdvancer->GetHeadTime() - tClock);
    const STaken tTaken = Take();
    tClock = tTaken.m_tTime;
    nEvents += static_cast<int>(tTaken.m_atEvents.size());
    if (++nTaken == c.m_nWidenAfter) m_poAdvancer->SetJitter(60, 30);
  }
  // Every note-on, note-off and controller, and the end of track.
  EXPECT_EQ(nEvents, 96 * 2 + 24 + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Spreads, AdvancerClock,
    ::testing::Values(SClockCase{"NoSpread", 0, 0, -1}, SClockCase{"DefaultSpread", 15, 8, -1},
                      SClockCase{"WideSpread", 60, 30, -1},
                      // Events read with the narrow window before the spread widened.
                      SClockCase{"SpreadWidenedWhilePlaying", 0, 0, 5}),
    [](const ::testing::TestParamInfo<SClockCase>& info) { return std::string(info.param.m_pszName); });

// ---- Queue and pool

TEST_F(GtrAdvancer, EmptyQueueAnswersItsFixedValues) {
  CGtrAdvancer oAdvancer;
  EXPECT_TRUE(oAdvancer.IsFinished());
  EXPECT_EQ(oAdvancer.GetHeadTime(), TTICK_MAX);
  EXPECT_EQ(oAdvancer.GetHeadEvents(), nullptr);
  EXPECT_EQ(oAdvancer.TicksToHead(), TTICK_MAX);
  EXPECT_EQ(oAdvancer.GetHeadClass(), EC_INVALID);
  EXPECT_EQ(oAdvancer.GetQueue().GetCapacity(), 0);
}

TEST_F(GtrAdvancer, WindowKeepsTheQueueShort) {
  Over(DensePattern(), 15, 8);
  // Head at 0: the next 40 + 15 ticks are read, a few lists, not the pattern.
  EXPECT_LE(m_poAdvancer->GetQueueSize(), 16);
  EXPECT_GE(m_poAdvancer->GetQueueSize(), 8);
}

TEST_F(GtrAdvancer, RewindReturnsEveryQueuedEventBeforeRefilling) {
  Over(DensePattern(), 15, 8);
  const int nQueuedEvents = Taken();
  ASSERT_GT(nQueuedEvents, 0);
  Take();
  Take();
  m_poAdvancer->Rewind();
  EXPECT_EQ(Taken(), nQueuedEvents);  // the same window again, nothing lost
  EXPECT_EQ(m_poAdvancer->GetTime(), 0u);
}

TEST(GtrAdvancerDeathTest, RewindRequiresADecoder) {
  EXPECT_DEATH(
      {
        CGtrAdvancer oAdvancer;
        oAdvancer.Rewind();
      },
      "mp_decoder");
}

TEST(GtrAdvancerDeathTest, HeadOfAnEmptyQueueCannotBeTaken) {
  EXPECT_DEATH(
      {
        CGtrAdvancer oAdvancer;
        DWORD dwLateness = 0;
        oAdvancer.ExtractHead(dwLateness);
      },
      "Size");
}

}  // namespace
