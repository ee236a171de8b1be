// Wiring changes keep receivers consistent: a newly visible track sends its held state, a
// track that stops being visible sends what it had pending, then its release state.
#include "support/RouterTestKit.h"

#include "Varix/Kernel/RTEvents/TrackBase.h"

using namespace routertest;

namespace {

// Drives wiring changes on a sender that already holds state and compares what the receivers
// recorded, message by message. StartUnwired has to run first, because Connect and Link look the
// routers up by the names it registers. A connection alone carries nothing: a track becomes
// visible to a receiver once it is both linked and enabled, so the tests vary the two separately.
// ClearRecords marks the point after which receipts count.
class RTRouterPrgTest : public RouterTest {
 protected:
  // Src's track 0 holds a note, sustain, pressure and bend and a sound before any wiring.
  void StartUnwired(std::vector<SRouterSpec> vReceivers = {{"X", 0, 2}}) {
    vReceivers.insert(vReceivers.begin(), SRouterSpec{"Src", 2, 0});
    Start(vReceivers);
    Put("Src", {On(0, 60), Cc(0, 64, 127), Press(0, 30), Bend(0, 0, 80), SndOn(0, 5)});
    // With no output wired this flush drops the pending events, while the tracks keep the traced
    // state. What a test records later therefore comes from the wiring change and not from these
    // five messages.
    R("Src")->Flush();
  }
  void Connect(const char* pszTo, bool bEnabled = true) {
    Api().Connect(R("Src"), R(pszTo), bEnabled ? CRTRouterApi::eOutputEnabled : CRTRouterApi::eOutputDisabled);
  }
  void Link(const char* pszTo, BYTE byTrack) { Api().Link(R("Src"), R(pszTo), byTrack, byTrack); }
};

// The held sound 5 is missing here because sounds are not struck again when a track becomes
// visible. The release list below does end it.
const Msgs kHeld = {On(0, 60), Cc(0, 64, 127), Press(0, 30), Bend(0, 0, 80)};
const Msgs kReleased = {Off(0, 60), SndOff(0, 5), Cc(0, 64, 0), Press(0, 0), Bend(0, 0, 64)};

TEST_F(RTRouterPrgTest, ConnectSendsNothingAndLinkSendsTheHeldState) {
  StartUnwired();
  Connect("X");
  EXPECT_TRUE(Receipts().empty());
  Link("X", 0);
  EXPECT_EQ(Rec("X").All(), kHeld);
  EXPECT_TRUE(Api().IsOutputEnabled(R("Src"), R("X")));
}

TEST_F(RTRouterPrgTest, WithoutTheReSendFlagLinkLeavesTheNotesOut) {
  StartUnwired();
  R("Src")->SetResendHeldNotes(false);
  Connect("X");
  Link("X", 0);
  EXPECT_EQ(Rec("X").All(), (Msgs{Cc(0, 64, 127), Press(0, 30), Bend(0, 0, 80)}));
}

TEST_F(RTRouterPrgTest, DisableReleasesEnableRestoresAndRepeatsDoNothing) {
  StartUnwired();
  Connect("X");
  Link("X", 0);
  ClearRecords();
  Put("Src", {On(0, 62)});  // pending when the output goes away
  Api().DisableOutput(R("Src"), R("X"));
  // Note 62 was traced when it was put, so the release covers it too. The pending note-on must
  // arrive first, or its note-off would come before it.
  EXPECT_EQ(Rec("X").All(), (Msgs{On(0, 62), Off(0, 60), Off(0, 62), SndOff(0, 5), Cc(0, 64, 0), Press(0, 0),
                                  Bend(0, 0, 64)}));
  ClearRecords();
  Api().DisableOutput(R("Src"), R("X"));
  R("Src")->Flush();  // the pending note goes nowhere now
  EXPECT_TRUE(Receipts().empty());
  Api().EnableOutput(R("Src"), R("X"));
  // Disabling forgot nothing on the sending track, so both notes return, including 62, whose
  // note-on was sent before the release.
  EXPECT_EQ(Rec("X").All(), (Msgs{On(0, 60), On(0, 62), Cc(0, 64, 127), Press(0, 30), Bend(0, 0, 80)}));
  ClearRecords();
  Api().EnableOutput(R("Src"), R("X"));
  EXPECT_TRUE(Receipts().empty());
}

TEST_F(RTRouterPrgTest, UnlinkSendsPendingThenReleaseWhilePendingStillGoesToOtherOutputs) {
  StartUnwired({{"X", 0, 2}, {"Y", 0, 2}});
  Connect("X");
  Connect("Y");
  Link("X", 0);
  Link("Y", 0);
  ClearRecords();
  Put("Src", {On(0, 61)});
  Api().Unlink(R("Src"), R("X"), 0);
  // The sound 5 held since StartUnwired gets no sound-off from Unlink, unlike the release that
  // DisableOutput and Disconnect send.
  EXPECT_EQ(Rec("X").All(), (Msgs{On(0, 61), Off(0, 60), Off(0, 61), Cc(0, 64, 0), Press(0, 0), Bend(0, 0, 64)}));
  EXPECT_EQ(Api().GetRcvTrackNumber(R("Src"), R("X"), 0), CRTRouter::UNASSIGNED_TRACK);
  R("Src")->Flush();
  EXPECT_EQ(Rec("Y").All(), (Msgs{On(0, 61)}));
  // Pending events and release reached X as one batch, and the later flush added no second one.
  EXPECT_EQ(Rec("X").m_vBatches.size(), 1u);
}

TEST_F(RTRouterPrgTest, DisconnectReleasesAndClearsTheRemapRange) {
  StartUnwired();
  Connect("X");
  Link("X", 0);
  Link("X", 1);
  ClearRecords();
  Api().Disconnect(R("Src"), R("X"));
  EXPECT_EQ(Rec("X").All(), kReleased);
  EXPECT_FALSE(Api().IsConnected(R("Src"), R("X")));
  // Track 1 was linked as well, so its mapping must be gone along with the one of track 0.
  EXPECT_EQ(Api().GetRcvTrackNumber(R("Src"), R("X"), 1), CRTRouter::UNASSIGNED_TRACK);
  ClearRecords();
  Put("Src", {Off(0, 60)});
  R("Src")->Flush();
  EXPECT_TRUE(Receipts().empty());
}

TEST_F(RTRouterPrgTest, AMutedTrackSendsNoReleaseWhenItStopsBeingVisible) {
  StartUnwired({{"X", 0, 2}, {"Y", 0, 2}, {"Z", 0, 2}});
  for (const char* psz : {"X", "Y", "Z"}) {
    Connect(psz);
    Link(psz, 0);
  }
  Api().SetTrackMute(R("Src"), 0);
  // Cleared after the mute, so that anything the mute itself sends does not count.
  ClearRecords();
  Api().Unlink(R("Src"), R("X"), 0);
  Api().DisableOutput(R("Src"), R("Y"));
  Api().Disconnect(R("Src"), R("Z"));
  EXPECT_TRUE(Receipts().empty());
}

TEST_F(RTRouterPrgTest, DisablingTheFirstOutputChangesTheOrderOfReceivers) {
  StartUnwired({{"X", 0, 2}, {"Y", 0, 2}, {"Z", 0, 2}});
  for (const char* psz : {"X", "Y", "Z"}) {
    Connect(psz);
    Link(psz, 1);
  }
  Api().DisableOutput(R("Src"), R("X"));
  ClearRecords();
  Put("Src", {On(1, 40)});
  R("Src")->Flush();
  // X swapped places with the last enabled output: X, Y, Z became Z, Y, X.
  EXPECT_EQ(Receipts(), (std::vector<std::string>{"Z:1", "Y:1"}));

  CRouterConnections oReceivers;
  Api().GetReceivers(R("Src"), oReceivers);
  // A disabled connection stays listed, behind the enabled ones.
  ASSERT_EQ(oReceivers.Size(), 3u);
  EXPECT_EQ(oReceivers[0].m_hReceiver, R("Z"));
  EXPECT_EQ(oReceivers[1].m_hReceiver, R("Y"));
  EXPECT_EQ(oReceivers[2].m_hReceiver, R("X"));
  EXPECT_FALSE(oReceivers[2].m_bOutputEnabled);
  EXPECT_EQ(oReceivers[0].m_hSender, R("Src"));

  CRouterConnections oSenders;
  Api().GetSenders(R("X"), oSenders);
  ASSERT_EQ(oSenders.Size(), 1u);
  EXPECT_EQ(oSenders[0].m_hSender, R("Src"));
  EXPECT_FALSE(oSenders[0].m_bOutputEnabled);
}

TEST_F(RTRouterPrgTest, ADisabledConnectionStaysSilentUntilEnabled) {
  StartUnwired();
  Connect("X", false);
  Link("X", 0);
  R("Src")->Flush();
  EXPECT_TRUE(Receipts().empty());
  Api().Disconnect(R("Src"), R("X"));
  // The receiver was never sent the held state, so there is nothing to release.
  EXPECT_TRUE(Receipts().empty());
}

TEST_F(RTRouterPrgTest, LinkingATrackTwiceIsIgnored) {
  StartUnwired();
  Connect("X");
  Link("X", 0);
  ClearRecords();
  Link("X", 0);
  EXPECT_TRUE(Receipts().empty());
  Put("Src", {Off(0, 60)});
  R("Src")->Flush();
  // One note-off shows that the second Link did not double the delivery either.
  EXPECT_EQ(Rec("X").All(), (Msgs{Off(0, 60)}));
}

}  // namespace
