#pragma once
// The SysEx input of a receiving router: the deliverer that a sending router's
// "OutToSysExDeliverer" connects to. It hands each SysEx event on with the sending router's
// index as sender, so streams of parts from different routers are told apart.
#include "Varix/Kernel/RTEvents/SysExDeliverer.h"

class ISysExEventsProcessor;

class CRouterSysExInput final : public ISysExDeliverer {
 public:
  explicit CRouterSysExInput(ISysExEventsProcessor& roReceiver) : m_roReceiver(roReceiver) {}

  // Nothing is kept of the event; answers null.
  const void* DeliverSysEx(CRTRouter* poSender, int iSysExOutput, const CEvent* pkoEvent) override;
  void ReleaseSysEx(const void*) override {}

 private:
  ISysExEventsProcessor& m_roReceiver;
};
