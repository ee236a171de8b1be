#include "Varix/Kernel/RTEvents/RouterSysExInput.h"


#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Kernel/RTEvents/RTRouter.h"

const void* CRouterSysExInput::DeliverSysEx(CRTRouter* poSender, int, const CEvent* pkoEvent) {
  // An unregistered sender has no index to own a stream with.
  if (!poSender || !pkoEvent || poSender->GetRouterIdx() >= CRTRouter::kMaxNumOfRouterIdx) {
    CSystemApi::Print("CRouterSysExInput::DeliverSysEx - SysEx without a registered sender dropped\n");
    return nullptr;
  }
  m_roReceiver.PutSysExEvent(pkoEvent, int(poSender->GetRouterIdx()));
  return nullptr;
}
