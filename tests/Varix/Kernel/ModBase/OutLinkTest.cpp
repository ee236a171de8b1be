/*
 * Tests connecting, sending over, muting and disconnecting out-links. The fixture starts one
 * module whose tasks differ in level and message id, with Src as the sender, and NewOutLink gives
 * Src a fresh out-link on request. The level of the target relative to Src decides whether a link
 * is direct, immediate or buffered, and that in turn decides when the receiver runs and whose
 * bytes it sees.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Varix/Kernel/ModBase/Link.h"
#include "Varix/Kernel/ModBase/OutLinkMono.h"
#include "Varix/Kernel/ModBase/OutLinkMulti.h"
#include "Varix/Kernel/ModBase/SystemApi.h"
#include "support/KernelHarness.h"

using test::CRecTask;
using test::Joined;
using test::Log;

namespace {

constexpr WORD kId = 0x8001;

// An out-link that cannot produce a link, used to reach the branch of Connect where creation
// fails.
class CNoLinkOutLink : public COutLinkMono {
 public:
  using COutLinkMono::COutLinkMono;
  CLink* CreateLink(CTask*, int) override { return nullptr; }
};

class OutLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Src is on level 2: Same, Same2 and Other are level with it, Urgent is above and Lazy and Any
    // are below. Other has a different id and must be refused, while Any takes messages of any id.
    m_oSpec.m_vTasks = {{"Src", 2, kTaskMessageOnly, kId, 1},  {"Same", 2, kTaskMessageOnly, kId, 1},
                        {"Same2", 2, kTaskMessageOnly, kId, 1}, {"Urgent", 1, kTaskMessageOnly, kId, 1},
                        {"Lazy", 4, kTaskMessageOnly, kId, 1},  {"Other", 2, kTaskMessageOnly, 0x8002, 1},
                        {"Any", 4, kTaskMessageOnly, kMsgIdAny, 1}};
    test::StartKernel({{"TestFactory", "M", &m_oSpec}});
    m_poSrc = Task("Src");
    Log().clear();
  }
  void TearDown() override { test::StopKernel(); }

  static CRecTask* Task(const char* psz) { return test::FindRecTask("M", psz); }
  template <class T>
  T* NewOutLink(int nMode) {
    // The counter gives each out-link its own name, Out0, Out1 and so on, so that lookups by name
    // find exactly one. Src holds the out-link after Add; tests do not delete it.
    const std::string sName = "Out" + std::to_string(m_nOutLinks++);
    T* po = new T(m_poSrc, sName.c_str(), nMode, kId);
    m_poSrc->Add(po);
    return po;
  }

  test::SModuleSpec m_oSpec;
  CRecTask* m_poSrc = nullptr;
  int m_nOutLinks = 0;
};

}  // namespace

// Every result of Connect, in the order it is checked, with the delivery bits it leaves.
TEST_F(OutLinkTest, ConnectResultsAndDeliveryKinds) {
  struct SCase {
    const char* pszFirst;  // connected before, or null
    const char* pszTarget;
    // With 1, a less urgent target is refused: Lazy on level 4 gives CON_NO_DOWNWARD, while Urgent
    // still connects.
    int nOutLinkMode;
    // Forcing the buffer changes the result only where the link would not have been buffered
    // anyway, so Lazy still reports CON_BUFFERED.
    int nConnectMode;
    bool bMulti;
    int nResult;
    WORD wDelivery;
  } const aCases[] = {
      {nullptr, "Same", 0, 0, false, CON_DIRECT, kMsgDirect},
      {nullptr, "Urgent", 0, 0, false, CON_IMMEDIATE, kMsgImmediate},
      {nullptr, "Lazy", 0, 0, false, CON_BUFFERED, kMsgBuffered},
      {nullptr, "Same", 0, kConnectForceBuffered, false, CON_FORCED_BUFFERED, kMsgBuffered},
      {nullptr, "Urgent", 0, kConnectForceBuffered, false, CON_FORCED_BUFFERED, kMsgBuffered},
      {nullptr, "Lazy", 0, kConnectForceBuffered, false, CON_BUFFERED, kMsgBuffered},
      {nullptr, "Urgent", 1, 0, false, CON_IMMEDIATE, kMsgImmediate},  // no-downward allows upward
      {nullptr, "Any", 0, 0, false, CON_BUFFERED, kMsgBuffered},
      {nullptr, "Lazy", 1, 0, false, CON_NO_DOWNWARD, 0},
      {"Same", "Same2", 0, 0, false, CON_NO_MULTIPLE_LINKS, 0},
      {"Same", "Same2", 0, 0, true, CON_DIRECT, kMsgDirect},
      {"Same", "Same", 0, 0, false, CON_ALREADY_CONNECTED, 0},  // checked before the single link
      {"Same", "Same", 0, 0, true, CON_ALREADY_CONNECTED, 0},
      {nullptr, "Other", 0, 0, false, CON_BAD_MESSAGE_CODE, 0},
      {"Same", "Other", 0, 0, false, CON_BAD_MESSAGE_CODE, 0},  // checked first
  };
  for (const SCase& ro : aCases) {
    SCOPED_TRACE(std::string(ro.pszTarget) + " expecting " + std::to_string(ro.nResult));
    // A new out-link for each row keeps links from earlier rows from influencing the result.
    COutLink* poOut = ro.bMulti ? static_cast<COutLink*>(NewOutLink<COutLinkMulti>(ro.nOutLinkMode))
                                : static_cast<COutLink*>(NewOutLink<COutLinkMono>(ro.nOutLinkMode));
    if (ro.pszFirst) {
      // Rows with a first target use Same, which is on Src's level, so this setup step must be
      // direct.
      ASSERT_EQ(CON_DIRECT, CSystemApi::Get().Connect(poOut, Task(ro.pszFirst), 0));
    }
    const int32_t nLinksBefore = poOut->GetLinks().GetCount();
    // Taken as a baseline because the tasks are shared by all rows and their in-links add up.
    const int32_t nInLinksBefore = Task(ro.pszTarget)->GetInLinks().GetCount();
    EXPECT_EQ(ro.nResult, CSystemApi::Get().Connect(poOut, Task(ro.pszTarget), ro.nConnectMode));
    // Positive results mean that a link was made. Otherwise both ends must be unchanged, so a
    // refused connection leaves nothing half done.
    if (ro.nResult > 0) {
      CLink* poLink = poOut->FindLinkTo(Task(ro.pszTarget));
      ASSERT_NE(nullptr, poLink);
      EXPECT_EQ(ro.wDelivery, poLink->GetMessage().m_wType & kMsgDeliveryMask);
      EXPECT_EQ(nInLinksBefore + 1, Task(ro.pszTarget)->GetInLinks().GetCount());
    } else {
      EXPECT_EQ(nLinksBefore, poOut->GetLinks().GetCount());
      EXPECT_EQ(nInLinksBefore, Task(ro.pszTarget)->GetInLinks().GetCount());
    }
  }
  EXPECT_EQ(CON_NO_CONNECTION, CSystemApi::Get().Connect(NewOutLink<CNoLinkOutLink>(0), Task("Same"), 0));
  EXPECT_EQ(CON_NO_CONNECTION, CSystemApi::Get().Connect(nullptr, Task("Same"), 0));
}

// A negative result beats a positive one, and a positive one beats 0. Positive results are reduced
// to 1, so {2} gives 1 and {1, -1} gives -1. With no links at all the answer is kSendNotConnected.
TEST_F(OutLinkTest, MultiSendCombinesTheResults) {
  struct SCase {
    std::vector<int> vResults;
    int nExpected;
  } const aCases[] = {
      {{}, kSendNotConnected}, {{0, 0}, 0}, {{0, 1, 0}, 1}, {{0, -1}, -1}, {{1, -1}, -1}, {{2}, 1},
  };
  for (const SCase& ro : aCases) {
    COutLinkMulti* poOut = NewOutLink<COutLinkMulti>(0);
    // All three are on the sender's level, so each handler runs inside the send and its result can
    // be returned. Src is its own receiver here.
    const char* apszTargets[] = {"Same", "Same2", "Src"};
    for (size_t i = 0; i < ro.vResults.size(); ++i) {
      Task(apszTargets[i])->m_nResult = ro.vResults[i];
      ASSERT_GT(CSystemApi::Get().Connect(poOut, Task(apszTargets[i]), 0), 0);
    }
    EXPECT_EQ(ro.nExpected, poOut->SendValue(1, 0));
    EXPECT_EQ(ro.nExpected, poOut->SendData(1, "x", 1));
    CSystemApi::Get().DisconnectAll(poOut);
  }
}

TEST_F(OutLinkTest, QueuedDataIsCopiedWhileDirectDataPassesTheSendersBytes) {
  COutLinkMono* poDirect = NewOutLink<COutLinkMono>(0);
  COutLinkMono* poQueued = NewOutLink<COutLinkMono>(0);
  COutLinkMono* poImmediate = NewOutLink<COutLinkMono>(0);
  CSystemApi::Get().Connect(poDirect, Task("Same"), 0);
  CSystemApi::Get().Connect(poQueued, Task("Lazy"), 0);
  CSystemApi::Get().Connect(poImmediate, Task("Urgent"), 0);
  char szBuffer[] = "abc";
  std::vector<const void*> vSeen;
  // Stores the data pointer and not the bytes, because the point is whether the receiver sees the
  // sender's buffer or a copy.
  for (const char* psz : {"Same", "Lazy", "Urgent"})
    Task(psz)->m_fnOnMsg = [&](CRecTask&, CMessage& roMsg) { vSeen.push_back(roMsg.GetData()); };
  EXPECT_EQ(0, poDirect->SendData(7, szBuffer, 3));
  EXPECT_EQ(0, poImmediate->SendData(7, szBuffer, 3));
  EXPECT_EQ(0, poQueued->SendData(7, szBuffer, 3));
  // Overwrites the buffer after the sends but before the tick. Lazy must still log abc, which only
  // works if the queue took its own copy.
  std::memcpy(szBuffer, "xyz", 3);
  test::Tick();
  EXPECT_EQ("Same<-7:abc Urgent<-7:abc Lazy<-7:abc", Joined());
  ASSERT_EQ(3u, vSeen.size());
  EXPECT_EQ(szBuffer, vSeen[0]);
  EXPECT_EQ(szBuffer, vSeen[1]);
  EXPECT_NE(szBuffer, vSeen[2]);
}

TEST_F(OutLinkTest, MutedLinkSendsToTheDummyInput) {
  COutLinkMono* poOut = NewOutLink<COutLinkMono>(0);
  EXPECT_EQ(kSendNotConnected, poOut->SendValue(1, 1));
  CSystemApi::Get().Connect(poOut, Task("Same"), 0);
  // A result other than 0 tells the two paths apart: a muted send returns 0 and logs nothing, an
  // unmuted one returns 3.
  Task("Same")->m_nResult = 3;
  CLink* poLink = poOut->GetLink();
  // SetMuted returns the previous state, so repeating a call returns the value just set.
  EXPECT_EQ(0, poLink->SetMuted(1));
  EXPECT_EQ(1, poLink->SetMuted(1));
  EXPECT_EQ(0, poOut->SendValue(1, 1));
  EXPECT_EQ(1, poLink->SetMuted(0));
  EXPECT_EQ(0, poLink->SetMuted(0));
  EXPECT_EQ(3, poOut->SendValue(2, 2));
  EXPECT_EQ("Same<-2:2", Joined());
}

TEST_F(OutLinkTest, DisconnectRemovesTheLinkAndTheInLink) {
  COutLinkMono* poOut = NewOutLink<COutLinkMono>(0);
  CSystemApi::Get().Connect(poOut, Task("Same"), 0);
  EXPECT_EQ(FALSE, CSystemApi::Get().Disconnect(poOut, Task("Lazy"), 0));
  EXPECT_EQ(TRUE, CSystemApi::Get().DisconnectByNames("M", "Src", poOut->GetName(), "M", "Same", 0));
  EXPECT_EQ(nullptr, poOut->GetLink());
  EXPECT_EQ(0, Task("Same")->GetInLinks().GetCount());
  // A mono out-link takes a single link, so this succeeds only because the disconnect really freed
  // it.
  EXPECT_EQ(CON_DIRECT, CSystemApi::Get().Connect(poOut, Task("Same2"), 0));
}
