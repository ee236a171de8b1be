#pragma once
// Where a router's SysEx events go: a direct call on the connected deliverer. The interface
// is never marshalled; its marshaller is a stub that delivers nothing.
#include "Varix/Kernel/ModBase/IfcUnknown.h"
#include "Varix/Kernel/ModBase/MsgSender.h"

class CEvent;
class CRTRouter;

class ISysExDeliverer : public CIfcUnknown {
 public:
  static const TInterfaceId sm_tIfcId;
  TInterfaceId GetInterfaceId() const override { return sm_tIfcId; }

  // The event stays the sender's; the result is the deliverer's own.
  virtual const void* DeliverSysEx(CRTRouter* poSender, int iSysExOutput, const CEvent* pkoEvent) = 0;
  // Reserved; nothing calls it.
  virtual void ReleaseSysEx(const void* pkvResult) = 0;

  class CMarshaller;
  // Marshalled calls do not exist for this interface: every method index is unknown.
  static bool Dispatch(ISysExDeliverer&, DWORD, const void*, DWORD) { return false; }
};

class ISysExDeliverer::CMarshaller : public ISysExDeliverer {
 public:
  explicit CMarshaller(CMsgSender&) {}
  const void* DeliverSysEx(CRTRouter*, int, const CEvent*) override { return nullptr; }
  void ReleaseSysEx(const void*) override {}
};
