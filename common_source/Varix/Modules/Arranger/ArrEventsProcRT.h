#pragma once
// The arranger's event interface: event 0 tells that a style sequence was repositioned;
// events 1 (with data) and 2 exist for receivers of their own.
#include "Varix/Kernel/ModBase/IfcUnknown.h"
#include "Varix/Kernel/ModBase/MsgSender.h"

class IArrEventsProcRT : public CIfcUnknown {
 public:
  static const TInterfaceId sm_tIfcId;
  TInterfaceId GetInterfaceId() const override { return sm_tIfcId; }

  virtual void Event0() = 0;
  virtual void Event1(const void* pvData, DWORD dwLength) = 0;
  virtual void Event2() = 0;

  class CMarshaller;
  // Kind 0, 1 or 2 to its event; false for any other kind.
  static bool Dispatch(IArrEventsProcRT& roTarget, DWORD dwKind, const void* pvData, DWORD dwLength);
};

// Sends every event as a link message: events 0 and 2 with four zero bytes.
class IArrEventsProcRT::CMarshaller : public IArrEventsProcRT {
 public:
  explicit CMarshaller(CMsgSender& roSender) : m_roSender(roSender) {}
  void Event0() override;
  void Event1(const void* pvData, DWORD dwLength) override;
  void Event2() override;

 private:
  CMsgSender& m_roSender;
};
