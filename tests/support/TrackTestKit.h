#pragma once
// Helpers for tests of tracks and tracers: channel messages as comparable values, lists
// built from and read into them, and a fixture that checks the event pool ends where it
// started.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "Varix/Kernel/RTEvents/EventPool.h"
#include "Varix/Kernel/RTEvents/LinkedEv.h"

namespace tracktest {

struct SMsg {
  BYTE m_byCode, m_byTrack, m_byData1, m_byData2;
  bool operator==(const SMsg& o) const {
    return m_byCode == o.m_byCode && m_byTrack == o.m_byTrack && m_byData1 == o.m_byData1 &&
           m_byData2 == o.m_byData2;
  }
};
inline std::ostream& operator<<(std::ostream& os, const SMsg& m) {
  return os << "{" << int{m.m_byCode} << "," << int{m.m_byTrack} << "," << int{m.m_byData1} << ","
            << int{m.m_byData2} << "}";
}
using Msgs = std::vector<SMsg>;

inline CLinkedEvent* NewMsg(const SMsg& m) {
  CLinkedEvent* poEvent = CEventPool::GetNewEvent();
  poEvent->SetChnMsg(m.m_byCode, m.m_byTrack, m.m_byData1, m.m_byData2);
  return poEvent;
}

inline Msgs Read(const CLinkedEvent* poFirst) {
  Msgs oMsgs;
  for (; poFirst; poFirst = poFirst->Next()) {
    oMsgs.push_back({poFirst->GetCode(), poFirst->GetTrack(), poFirst->GetData1(), poFirst->GetData2()});
  }
  return oMsgs;
}

// Reads a list and returns it to the pool.
inline Msgs ReadAndFree(CLinkedEvent* poFirst) {
  Msgs oMsgs = Read(poFirst);
  if (poFirst) CLinkedEvent::FreeListChMsg(poFirst);
  return oMsgs;
}

// Fails the test when the pool does not end with the free count it started with.
class PoolBalancedTest : public ::testing::Test {
 protected:
  void SetUp() override { m_iBaseline = CEventPool::GetFreeCount(); }
  void TearDown() override {
    ReleaseAll();
    EXPECT_EQ(CEventPool::GetFreeCount(), m_iBaseline) << "events leaked or freed twice";
  }
  // Whatever the test still owns goes back before the count is checked.
  virtual void ReleaseAll() {}
  int Taken() const { return m_iBaseline - CEventPool::GetFreeCount(); }

  int m_iBaseline = 0;
};

}  // namespace tracktest
