// Dispatch, flush and receipt between routers wired as the start-up configuration wires
// them: remapping, order, fan-out, loops, inhibited connections, pending and activity.
#include "support/RouterTestKit.h"

#include "Varix/Kernel/RTEvents/TrackBase.h"

using namespace routertest;

namespace {

// MidiIn -> GenMan -> MidiOut as built in: channel 6 goes to the translator, which answers
// on its one track, received as channel 6 of MIDI out.
const std::vector<SRouterSpec> kChain = {{"MidiIn", 16, 0}, {"GenMan", 1, 1}, {"MidiOut", 0, 16}};
const std::vector<SLinkRow> kChainRows = {{"MidiIn", "GenMan", {{5, 0}}}, {"GenMan", "MidiOut", {{0, 5}}}};

class RTRouterTest : public RouterTest {};

TEST_F(RTRouterTest, EventsReachTheChainRemappedAndReSentWithinOneFlush) {
  Start(kChain, kChainRows);
  Rec("GenMan").m_bRelay = true;
  Put("MidiIn", {On(5, 60), On(0, 48), Cc(5, 7, 90)});
  R("MidiIn")->Flush();

  EXPECT_EQ(Rec("GenMan").All(), (Msgs{On(0, 60), Cc(0, 7, 90)}));
  EXPECT_EQ(Rec("MidiOut").All(), (Msgs{On(5, 60), Cc(5, 7, 90)}));
  // The origin travels along: MIDI out sees MIDI in as the source of the re-sent events.
  EXPECT_EQ(Rec("MidiOut").m_vSourceIdx, (std::vector<unsigned>{R("MidiIn")->GetRouterIdx()}));
  EXPECT_EQ(Api().GetRcvTrackNumber(R("MidiIn"), R("GenMan"), 5), 0);
  EXPECT_EQ(Api().GetRcvTrackNumber(R("MidiIn"), R("GenMan"), 4), CRTRouter::UNASSIGNED_TRACK);
  // The note on track 0 had no output: dropped, and only the activity flag remembers it.
  EXPECT_TRUE(Api().TestAndResetActivityFlag(R("MidiIn"), 0));
  EXPECT_FALSE(Api().TestAndResetActivityFlag(R("MidiIn"), 0));
  EXPECT_FALSE(Api().TestAndResetActivityFlag(R("MidiIn"), 1));
}

TEST_F(RTRouterTest, FlushWithNothingPendingSendsNothing) {
  Start(kChain, kChainRows);
  R("MidiIn")->Flush();
  EXPECT_TRUE(Receipts().empty());
  EXPECT_FALSE(Api().TestAndResetActivityFlag(R("MidiIn"), 5));
}

TEST_F(RTRouterTest, TracksOfAnOutputGoInPriorityOrderAndOutputsInOutputOrder) {
  Start({{"Src", 3, 0}, {"X", 0, 3}, {"Y", 0, 3}});
  const BYTE abyPriorities[] = {9, 1, 5};
  Api().SetTracksPriority(R("Src"), abyPriorities);
  Wire({{"Src", "X", {{0, 0}, {1, 1}, {2, 2}}}, {"Src", "Y", {{0, 0}}}});
  Put("Src", {On(0, 60), On(2, 62), On(1, 61), On(0, 63)});
  R("Src")->Flush();
  // Simultaneous events of different tracks arrive by priority; one track keeps its order.
  EXPECT_EQ(Rec("X").All(), (Msgs{On(1, 61), On(2, 62), On(0, 60), On(0, 63)}));
  // A track linked to two outputs: each receiver gets its own copy, the events go back once.
  EXPECT_EQ(Rec("Y").All(), (Msgs{On(0, 60), On(0, 63)}));
  EXPECT_EQ(Receipts(), (std::vector<std::string>{"X:4", "Y:2"}));
}

TEST_F(RTRouterTest, NothingLoopsBackToTheRouterItCameFrom) {
  Start({{"A", 1, 1}, {"B", 1, 1}}, {{"A", "B", {{0, 0}}}, {"B", "A", {{0, 0}}}});
  Rec("B").m_bRelay = true;
  Rec("A").m_bRelay = true;
  Put("A", {On(0, 60)});
  R("A")->Flush();
  EXPECT_EQ(Receipts(), (std::vector<std::string>{"B:1"}));
  // B's own events do reach A, and A's relay does not return them to B.
  ClearRecords();
  Put("B", {Off(0, 61)});
  R("B")->Flush();
  EXPECT_EQ(Receipts(), (std::vector<std::string>{"A:1"}));
}

TEST_F(RTRouterTest, InhibitedConnectionBlocksForwardedEventsButNotTheRoutersOwn) {
  Start({{"A", 1, 0}, {"B", 1, 1}, {"C", 0, 1}}, {{"A", "B", {{0, 0}}}, {"B", "C", {{0, 0}}}});
  Rec("B").m_bRelay = true;
  EXPECT_FALSE(Api().InhibitConnection(R("A"), R("C"), true));
  Put("A", {On(0, 60)});
  R("A")->Flush();
  EXPECT_EQ(Receipts(), (std::vector<std::string>{"B:1"}));

  Put("B", {On(0, 70)});
  R("B")->Flush();
  EXPECT_EQ(Rec("C").All(), (Msgs{On(0, 70)}));

  EXPECT_TRUE(Api().InhibitConnection(R("A"), R("C"), false));
  Put("A", {Off(0, 60)});
  R("A")->Flush();
  EXPECT_EQ(Rec("C").All(), (Msgs{On(0, 70), Off(0, 60)}));
}

TEST_F(RTRouterTest, RoutedEventsComingBackIntoAFlushingRouterStopTheEngine) {
  Start({{"A", 1, 1}, {"B", 1, 1}}, {{"A", "B", {{0, 0}}}, {"B", "A", {{0, 0}}}});
  Rec("B").m_bRelay = true;
  Api().InhibitConnection(R("A"), R("A"), false);
  Put("A", {On(0, 60)});
  EXPECT_DEATH(R("A")->Flush(), "!m_byFlushing");
  Api().InhibitConnection(R("A"), R("A"), true);
  R("A")->Flush();
}

}  // namespace
