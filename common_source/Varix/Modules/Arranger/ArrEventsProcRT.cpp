/*
 * Turns calls on the event interface into numbered messages and numbered messages back into calls;
 * the numbers in CMarshaller and Dispatch must agree.
 */
#include "Varix/Modules/Arranger/ArrEventsProcRT.h"

const TInterfaceId IArrEventsProcRT::sm_tIfcId = AllocInterfaceId();

namespace {
// Sent by the events that carry no data; Dispatch ignores data and length for kinds 0 and 2.
const DWORD kdwNoData = 0;
}  // namespace

void IArrEventsProcRT::CMarshaller::Event0() { m_roSender.Send(0, &kdwNoData, sizeof kdwNoData); }
void IArrEventsProcRT::CMarshaller::Event1(const void* pvData, DWORD dwLength) { m_roSender.Send(1, pvData, dwLength); }
void IArrEventsProcRT::CMarshaller::Event2() { m_roSender.Send(2, &kdwNoData, sizeof kdwNoData); }

bool IArrEventsProcRT::Dispatch(IArrEventsProcRT& roTarget, DWORD dwKind, const void* pvData, DWORD dwLength) {
  switch (dwKind) {
    case 0: roTarget.Event0(); return true;
    case 1: roTarget.Event1(pvData, dwLength); return true;
    case 2: roTarget.Event2(); return true;
    default: return false;
  }
}
