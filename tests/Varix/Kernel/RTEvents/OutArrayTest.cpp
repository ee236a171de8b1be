// Outputs of a router: enabled first, moved by enable, disable and removal; tracks kept
// in ascending priority inside an output.
#include <gtest/gtest.h>

#include <vector>

#include "Varix/Kernel/RTEvents/OutArray.h"
#include "Varix/Kernel/RTEvents/TrackBase.h"
#include "support/TrackTestKit.h"

namespace {

class OutArrayTest : public tracktest::PoolBalancedTest {};

// Receivers are only compared by address here.
CRTRouter* Receiver(int i) {
  // Sixteen bytes give sixteen distinct addresses, so i must be 0 to 15.
  static BYTE s_abyFakes[16];
  return reinterpret_cast<CRTRouter*>(&s_abyFakes[i]);
}

// Lists the receivers in slot order, disabled ones as negative numbers. Receiver 0 could not show
// its sign, so the tests that use this number from 1.
std::vector<int> Order(const COutputArray& roArray) {
  std::vector<int> v;
  for (unsigned u = 0; u < roArray.GetNumOutputs(); ++u)
    for (int i = 0; i < 16; ++i)
      if (roArray.GetAt(u).GetReceiver() == Receiver(i)) v.push_back(roArray.IsEnabled(&roArray.GetAt(u)) ? i : -i);
  return v;
}

TEST_F(OutArrayTest, EnableDisableAndRemoveKeepEnabledOutputsFirst) {
  COutputArray oArray(2);
  for (int i = 1; i <= 3; ++i) oArray.Add(Receiver(i), nullptr, TRUE);
  oArray.Add(Receiver(4), nullptr, FALSE);
  CProgrammableOutput* po = oArray.Find(Receiver(1));
  // Starting from 1, 2, 3 enabled and 4 disabled, the last enabled output, 3, swaps with 1 and the
  // boundary drops by one. Output 1 changes slots, so the caller's pointer is updated too, as the
  // check on po shows.
  oArray.Disable(po);
  EXPECT_EQ(Order(oArray), (std::vector<int>{3, 2, -1, -4}));
  EXPECT_EQ(po, oArray.Find(Receiver(1)));

  CProgrammableOutput* po4 = oArray.Find(Receiver(4));
  oArray.Enable(po4);
  EXPECT_EQ(Order(oArray), (std::vector<int>{3, 2, 4, -1}));

  // Output 4 fills slot 0 and the disabled 1 then fills the slot that 4 left, so no gap opens at
  // the boundary.
  oArray.Remove(oArray.Find(Receiver(3)));  // enabled: the last enabled takes its place
  EXPECT_EQ(Order(oArray), (std::vector<int>{4, 2, -1}));
  oArray.Remove(oArray.Find(Receiver(1)));  // disabled: the last output takes its place
  EXPECT_EQ(Order(oArray), (std::vector<int>{4, 2}));
  EXPECT_EQ(oArray.Find(Receiver(1)), nullptr);
}

TEST_F(OutArrayTest, GrowingKeepsOutputsTheirTracksAndTheEnabledBoundary) {
  COutputArray oArray(1);
  CTrackBase oTrack(0);
  for (int i = 1; i <= 4; ++i) oArray.Add(Receiver(i), nullptr, i % 2 ? TRUE : FALSE)->AddTrack(&oTrack);
  // An enabled output goes in at the boundary and the first disabled one moves to the end: 2 makes
  // room for 5 and keeps its track, while 5 does not inherit it.
  oArray.Add(Receiver(5), nullptr, TRUE);
  EXPECT_EQ(Order(oArray), (std::vector<int>{1, 3, 5, -4, -2}));
  EXPECT_TRUE(oArray.Find(Receiver(2))->HasTrack(&oTrack));
  EXPECT_FALSE(oArray.Find(Receiver(5))->HasTrack(&oTrack));
}

TEST_F(OutArrayTest, TracksAreOrderedByPriorityAndEqualOnesByLinking) {
  CTrackBase oT0(0), oT1(1), oT2(2), oT3(3);
  oT0.SetPriority(5);
  oT1.SetPriority(2);
  oT2.SetPriority(5);
  oT3.SetPriority(1);
  CProgrammableOutput oOutput;
  oOutput.Init(4, nullptr, Receiver(0));
  for (CTrackBase* po : {&oT0, &oT1, &oT2, &oT3}) EXPECT_TRUE(oOutput.AddTrack(po));
  EXPECT_FALSE(oOutput.AddTrack(&oT1));  // at most once
  oT0.SetPriority(0);                    // a changed priority leaves linked tracks in place
  std::vector<CTrackBase*> v(oOutput.GetTracks(), oOutput.GetTracks() + 4);
  EXPECT_EQ(v, (std::vector<CTrackBase*>{&oT3, &oT1, &oT0, &oT2}));
  // The track list ends with a null entry, so four tracks take five entries, and a removal moves
  // the terminator down by one.
  EXPECT_EQ(oOutput.GetTracks()[4], nullptr);
  oOutput.RemoveTrack(&oT1);
  EXPECT_EQ(oOutput.GetTracks()[1], &oT0);
  EXPECT_EQ(oOutput.GetTracks()[3], nullptr);
  EXPECT_DEATH(oOutput.RemoveTrack(&oT1), "FALSE");
  oOutput.FreeTracks();
}

TEST_F(OutArrayTest, OutputsOutsideTheArrayAreRefused) {
  COutputArray oArray(1);
  oArray.Add(Receiver(1), nullptr, TRUE);
  CProgrammableOutput oStray;
  EXPECT_DEATH(oArray.Remove(&oStray), "pkoOutput >= m_paoOutputs");
}

}  // namespace
