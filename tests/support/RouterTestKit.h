#pragma once
// Routers in a running kernel for tests: a factory of modules that each own one router, a
// processor that records (and may relay) what a router receives, the wiring the start-up
// configuration does, and a fixture that checks the event pool ends where it started.
#include <string>
#include <vector>

#include "Varix/Kernel/RTEvents/ChannelEventsProcessor.h"
#include "Varix/Kernel/RTEvents/RTRouter.h"
#include "Varix/Kernel/RTEvents/RTRouterApiInstance.h"
#include "support/TrackTestKit.h"

namespace routertest {

using tracktest::Msgs;
using tracktest::SMsg;

struct SRouterSpec {
  const char* m_pszName;
  unsigned m_uNumOut;
  unsigned m_uNumIn;
  int m_iSysExMode = CRTRouter::kSysExNone;
};

// One row of the configuration's router track links: sender, receiver, pairs, enabled.
struct SLinkRow {
  const char* m_pszSender;
  const char* m_pszReceiver;
  std::vector<std::pair<BYTE, BYTE>> m_vPairs;
  bool m_bEnabled = true;
};

// Records every list a router receives; when relaying, re-sends it through the router
// (the list's tracks are the router's input tracks, used as its output tracks) and flushes.
class CRecorder : public IChannelEventsProcessor {
 public:
  explicit CRecorder(CRTRouter& roRouter) : m_roRouter(roRouter) {}
  void ProcessChannelEvents(CLinkedEvent* poFirst, CLinkedEvent* poLast) override;

  Msgs All() const;  // every event received, in order
  void Clear() { m_vBatches.clear(); }

  CRTRouter& m_roRouter;
  bool m_bRelay = false;
  std::vector<Msgs> m_vBatches;            // one entry per message received
  std::vector<unsigned> m_vSourceIdx;      // the source router index of each message
};

// Every receipt in the whole kernel, as "router:count", in order.
std::vector<std::string>& Receipts();

inline SMsg On(BYTE t, BYTE k, BYTE v = 100) { return {EVSC_NOTEON, t, k, v}; }
inline SMsg Off(BYTE t, BYTE k, BYTE v = 64) { return {EVSC_NOTEOFF, t, k, v}; }
inline SMsg Cc(BYTE t, BYTE c, BYTE v) { return {EVSC_CTRL_CHANGE, t, c, v}; }
inline SMsg Pc(BYTE t, BYTE p) { return {EVSC_PRG_CHANGE, t, p, 0}; }
inline SMsg Bend(BYTE t, BYTE lsb, BYTE msb) { return {EVSC_PITCH_B_CHANGE, t, lsb, msb}; }
inline SMsg Press(BYTE t, BYTE v) { return {EVSC_CHN_PRESSURE, t, v, 0}; }
inline SMsg SndOn(BYTE t, BYTE k, BYTE v = 100) { return {EVSC_SOUNDON, t, k, v}; }
inline SMsg SndOff(BYTE t, BYTE k, BYTE v = 64) { return {EVSC_SOUNDOFF, t, k, v}; }

// A pool list of the given messages (null when empty).
CLinkedEvent* MakeList(const Msgs& rvMsgs);

class RouterTest : public tracktest::PoolBalancedTest {
 protected:
  void TearDown() override;

  // Starts the kernel with one module (and router) per description, creates every router's
  // output tracks, installs a recorder on each and wires the rows as the start-up
  // configuration does.
  void Start(const std::vector<SRouterSpec>& rvSpecs, const std::vector<SLinkRow>& rvRows = {});
  // The configuration's link step alone.
  static void Wire(const std::vector<SLinkRow>& rvRows);

  static CRTRouterApiInstance& Api() { return CRTRouterApiInstance::Instance(); }
  static CRTRouter* R(const char* pszName) { return Api().FindRouter(pszName); }
  CRecorder& Rec(const char* pszName);
  void Put(const char* pszName, const Msgs& rvMsgs) { R(pszName)->PutChMsgEvents(MakeList(rvMsgs)); }
  void ClearRecords();

  std::vector<SRouterSpec> m_vSpecs;
  std::vector<CRecorder*> m_vRecorders;
  bool m_bStarted = false;
};

}  // namespace routertest
