/*
 * Checks calls made through an interface out-link to a task that registered an implementation.
 * Depending on the levels of both tasks and the connect mode, a call runs directly, runs directly
 * with the target's level locked, or is sent as a message. For a message, CMarshaller turns the
 * call into a method number with data, and Dispatch turns it back into a call once the target's
 * level runs. The implementation logs its argument and the active level, which shows the path
 * taken.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Varix/Kernel/ModBase/IfcLink.h"
#include "Varix/Kernel/ModBase/Kernel.h"
#include "Varix/Kernel/ModBase/LevelManagerArray.h"
#include "Varix/Kernel/ModBase/OutLinkIfc.h"
#include "Varix/Kernel/ModBase/SystemApi.h"
#include "support/KernelHarness.h"

using test::CRecTask;
using test::Joined;
using test::Log;

namespace {

// A small interface with a 3-byte, a 4-byte and a 5-byte argument.
class ITestIfc : public CIfcUnknown {
 public:
  // Allocated at run time and carried in each marshalled message, so the id tells which interface
  // a call belongs to.
  static const TInterfaceId sm_tIfcId;
  TInterfaceId GetInterfaceId() const override { return sm_tIfcId; }

  virtual void Three(const BYTE (&rabyArg)[3]) = 0;
  virtual void Word(DWORD dwArg) = 0;
  virtual void Five(const BYTE (&rabyArg)[5]) = 0;

  class CMarshaller;
  static bool Dispatch(ITestIfc& ro, DWORD dwMethod, const void* pData, DWORD dwSize);
};
const TInterfaceId ITestIfc::sm_tIfcId = AllocInterfaceId();

class ITestIfc::CMarshaller : public ITestIfc {
 public:
  explicit CMarshaller(CMsgSender& roSender) : m_roSender(roSender) {}
  // The numbers 0, 1 and 2 sent by these methods must match the cases in Dispatch. The argument
  // sizes lie on both sides of the 4-byte limit for values.
  void Three(const BYTE (&rabyArg)[3]) override { m_roSender.Send(0, rabyArg, 3); }
  void Word(DWORD dwArg) override { m_roSender.Send(1, &dwArg, 4); }
  void Five(const BYTE (&rabyArg)[5]) override { m_roSender.Send(2, rabyArg, 5); }

 private:
  CMsgSender& m_roSender;
};

// Copies the argument with memcpy, so pData needs no particular alignment. An unknown method
// number returns false, which ends in an assertion when the message is handled.
bool ITestIfc::Dispatch(ITestIfc& ro, DWORD dwMethod, const void* pData, DWORD dwSize) {
  switch (dwMethod) {
    case 0: {
      BYTE aby[3];
      std::memcpy(aby, pData, 3);
      ro.Three(aby);
      return dwSize >= 3;
    }
    case 1: {
      DWORD dw;
      std::memcpy(&dw, pData, 4);
      ro.Word(dw);
      return true;
    }
    case 2: {
      BYTE aby[5];
      std::memcpy(aby, pData, 5);
      ro.Five(aby);
      return dwSize == 5;
    }
  }
  return false;
}

// The implementation the target task registers; records the call and the level state.
class CTestIfcImpl : public ITestIfc {
 public:
  // Packs the bytes into one number so that a lost or swapped byte shows: 1, 2, 3 gives 1 + 20 +
  // 300 = 321.
  void Three(const BYTE (&r)[3]) override { Note("Three", r[0] + r[1] * 10 + r[2] * 100); }
  void Word(DWORD dw) override { Note("Word", dw); }
  // Takes the first and the last byte: 4 and 9 give 4 + 90000 = 90004.
  void Five(const BYTE (&r)[5]) override { Note("Five", r[0] + r[4] * 10000u); }

 private:
  static void Note(const char* psz, DWORD dw) {
    // The active level is -1 when the call comes straight from the test with no level entered.
    const int32_t nActive = CSystemApi::Get().GetActiveLevel();
    Log().push_back(std::string(psz) + "=" + std::to_string(dw) + "@" + std::to_string(nActive));
  }
};

class CIfcTask : public CRecTask {
 public:
  // The implementation is a member, so it exists before the constructor body registers it and
  // lives as long as the task.
  CIfcTask(CModule* po, const test::STaskSpec& ro) : CRecTask(po, ro) { RegisterIfc(&m_oImpl); }
  CTestIfcImpl m_oImpl;
};

class IfcLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The number after each name is the task's level, and lower is more urgent. Src is on 2, so
    // Same shares its level, Urgent is on 1 and Lazy on 4. Plain registers no interface.
    m_oSpec.m_vTasks = {{"Src", 2, kTaskMessageOnly, 0x8001, 1}, {"Plain", 2, kTaskMessageOnly, 0x8001, 1}};
    m_oSpec.m_fnOnInit = [](test::CTestModule& ro) {
      for (const test::STaskSpec& roSpec : {test::STaskSpec{"Same", 2, kTaskMessageOnly, 0x804B, 1},
                                            test::STaskSpec{"Urgent", 1, kTaskMessageOnly, 0x804B, 1},
                                            test::STaskSpec{"Lazy", 4, kTaskMessageOnly, 0x804B, 1}})
        ro.AddTask(new CIfcTask(&ro, roSpec));
    };
    test::StartKernel({{"TestFactory", "M", &m_oSpec}});
    // Drops what the start itself logged.
    Log().clear();
  }
  void TearDown() override { test::StopKernel(); }

  // Builds the out-link name from target and mode, so connecting Same in two modes gives two
  // different names. The out-link is returned even when the connection is refused, for tests that
  // go on with it.
  COutLinkIfc<ITestIfc>* Connect(const char* pszTarget, int nMode, int nExpected) {
    CTask* poSrc = CSystemApi::Get().FindTask("M", "Src");
    auto* po = new COutLinkIfc<ITestIfc>(poSrc, (std::string("To") + pszTarget + std::to_string(nMode)).c_str());
    poSrc->Add(po);
    EXPECT_EQ(nExpected, CSystemApi::Get().Connect(po, CSystemApi::Get().FindTask("M", pszTarget), nMode));
    return po;
  }
  static void CallAll(COutLinkIfc<ITestIfc>& ro) {
    const BYTE abyThree[3] = {1, 2, 3};
    const BYTE abyFive[5] = {4, 0, 0, 0, 9};
    // One locker per call: a locker holds at most one level.
    {
      // The inner blocks end each locker before the next call, which releases the level it may
      // hold.
      COutLinkIfcBase::CLevelLocker oLocker;
      ro.Target(oLocker).Three(abyThree);
    }
    {
      COutLinkIfcBase::CLevelLocker oLocker;
      ro.Target(oLocker).Word(77);
    }
    COutLinkIfcBase::CLevelLocker oLocker;
    ro.Target(oLocker).Five(abyFive);
  }

  test::SModuleSpec m_oSpec;
};

}  // namespace

TEST_F(IfcLinkTest, CallsGoDirectLockedDirectOrMarshalledByTheTargetsLevel) {
  // The log shows each path: @-1 is a plain direct call, @1 a direct call under the lock of level
  // 1, and @4 or @2 a message handled at the target's own level.
  struct SCase {
    const char* pszTarget;
    int nMode;
    int nResult;
    bool bDirect;
    const char* pszLog;
  } const aCases[] = {
      {"Same", 0, CON_DIRECT, true, "Three=321@-1 Word=77@-1 Five=90004@-1"},
      {"Urgent", 0, CON_IMMEDIATE, true, "Three=321@1 Word=77@1 Five=90004@1"},
      {"Lazy", 0, CON_BUFFERED, false, "Three=321@4 Word=77@4 Five=90004@4"},
      {"Same", kConnectForceBuffered, CON_FORCED_BUFFERED, false, "Three=321@2 Word=77@2 Five=90004@2"},
  };
  for (const SCase& ro : aCases) {
    SCOPED_TRACE(ro.pszTarget);
    Log().clear();
    COutLinkIfc<ITestIfc>* po = Connect(ro.pszTarget, ro.nMode, ro.nResult);
    EXPECT_EQ(ro.bDirect, po->GetLink()->IsDirect());
    CallAll(*po);
    // Direct calls are in the log already; this lets the buffered ones run.
    test::Tick();
    EXPECT_EQ(ro.pszLog, Joined());
  }
}

// Up to 4 bytes travel as a value, more as a pointer with the length; SendRef always by pointer.
TEST_F(IfcLinkTest, MarshalledCallsCarryValuesOrPointers) {
  COutLinkIfc<ITestIfc>* po = Connect("Lazy", 0, CON_BUFFERED);
  // The link's own message still holds what the last send put in, so it can be examined before the
  // target handles anything.
  CMessage& roMsg = po->GetLink()->GetMessage();
  const BYTE aby[6] = {1, 2, 3, 4, 5, 6};
  // Rows with 0x100 travel as a value and rows with 0x200 as a pointer. Three bytes appear in both
  // forms: by value through Send, by pointer with the flag set through SendRef.
  struct SCase {
    DWORD dwSize;
    bool bRef;
    WORD wContent;
    DWORD dwRefFlag;
  } const aCases[] = {
      {0, false, 0x103, 0}, {3, false, 0x103, 0}, {4, false, 0x103, 0}, {5, false, 0x203, 0}, {3, true, 0x203, 1},
  };
  for (const SCase& ro : aCases) {
    EXPECT_TRUE(ro.bRef ? po->SendRef(3, aby, ro.dwSize) : po->Send(3, aby, ro.dwSize));
    EXPECT_EQ(kMsgBuffered | ro.wContent, roMsg.m_wType) << ro.dwSize;
    EXPECT_EQ(ro.dwRefFlag, roMsg.m_dwRefFlag);
    EXPECT_EQ(ITestIfc::sm_tIfcId, roMsg.m_tIfcId);
    if (ro.wContent & kMsgData) {
      EXPECT_EQ(aby, roMsg.GetData());
      EXPECT_EQ(ro.dwSize, roMsg.m_wLength);
    } else {
      // Cleared first, because fewer than 4 bytes leave the upper ones zero: 1, 2, 3 compares as
      // 0x00030201.
      DWORD dwExpected = 0;
      std::memcpy(&dwExpected, aby, ro.dwSize);
      EXPECT_EQ(dwExpected, roMsg.GetValue());
    }
  }
  // Dispatch knows no method 3, so the queued messages must go before a tick could deliver them.
  CSystemApi::Get().PurgeMessageQueue(CSystemApi::Get().FindTask("M", "Lazy"));
}

TEST_F(IfcLinkTest, LockTargetLocksTheMoreUrgentLevelUntilTheLockerIsReleased) {
  COutLinkIfc<ITestIfc>* po = Connect("Urgent", 0, CON_IMMEDIATE);
  CLevelManager* poLevel1 = CKernel::GetLevels()->GetManager(1);
  {
    COutLinkIfcBase::CLevelLocker oLocker;
    EXPECT_NE(nullptr, po->LockTarget(oLocker));
    EXPECT_TRUE(poLevel1->IsLocked());
    EXPECT_TRUE(poLevel1->IsStoppedByMessage());
  }
  EXPECT_FALSE(poLevel1->IsLocked());
  EXPECT_FALSE(poLevel1->IsStoppedByMessage());
}

TEST_F(IfcLinkTest, MutingTurnsDirectCallsIntoDroppedSendsAndUnmutingRestoresThem) {
  COutLinkIfc<ITestIfc>* po = Connect("Same", 0, CON_DIRECT);
  po->GetLink()->SetMuted(1);
  EXPECT_FALSE(po->GetLink()->IsDirect());
  // With the link muted these calls take the message path and are dropped there, so the log stays
  // empty even after a tick.
  CallAll(*po);
  test::Tick();
  EXPECT_EQ("", Joined());
  po->GetLink()->SetMuted(0);
  EXPECT_TRUE(po->GetLink()->IsDirect());
  COutLinkIfcBase::CLevelLocker oLocker;
  po->Target(oLocker).Word(5);
  EXPECT_EQ("Word=5@-1", Joined());
}

TEST_F(IfcLinkTest, RefusalsAndUnconnectedSends) {
  COutLinkIfc<ITestIfc>* po = Connect("Plain", 0, CON_BAD_MESSAGE_CODE);
  EXPECT_EQ(nullptr, po->GetLink());
  EXPECT_FALSE(po->Send(1, "abcd", 4));
  EXPECT_EQ(kSendNotConnected, po->GetLastStatus());
  COutLinkIfcBase::CLevelLocker oLocker;
  EXPECT_EQ(nullptr, po->LockTarget(oLocker));
  // A refused connection leaves the out-link free for another try. Once linked, it refuses a
  // second target.
  EXPECT_EQ(CON_DIRECT, CSystemApi::Get().Connect(po, CSystemApi::Get().FindTask("M", "Same"), 0));
  EXPECT_EQ(CON_NO_MULTIPLE_LINKS, CSystemApi::Get().Connect(po, CSystemApi::Get().FindTask("M", "Urgent"), 0));
}

TEST_F(IfcLinkTest, ALockerHoldsOneLevelOnly) {
  COutLinkIfc<ITestIfc>* po = Connect("Urgent", 0, CON_IMMEDIATE);
  COutLinkIfcBase::CLevelLocker oLocker;
  po->LockTarget(oLocker);
  // The locker still holds level 1 from the first call, and a second lock would need a second
  // locker.
  EXPECT_DEATH(po->LockTarget(oLocker), "false");
}

TEST_F(IfcLinkTest, UnknownMethodIndexIsAnAssertion) {
  COutLinkIfc<ITestIfc>* po = Connect("Lazy", 0, CON_BUFFERED);
  // The send itself does not check the method number; it fails when the tick delivers the message.
  po->Send(9, "a", 1);
  EXPECT_DEATH(test::Tick(), "false");
}
