/*
 * Sends one message to every connected task and folds the delivery results into one status. Each
 * link has its own message, so SendToAll fills it anew before each delivery.
 */
#include "Varix/Kernel/ModBase/OutLinkMulti.h"

#include "Varix/Kernel/ModBase/Link.h"

COutLinkMulti::COutLinkMulti(CTask* poOwner, const char* pszName, int nMode, WORD wMsgId)
    : COutLink(poOwner, pszName, nMode, wMsgId, FALSE) {}

int COutLinkMulti::Attach(CLink* poLink, CTask* poTask, int nMode) { return poLink->Attach(poTask, nMode); }

template <class F>
int COutLinkMulti::SendToAll(F fnPrepare) {
  TPtrArray<CLink>& raLinks = GetLinks();
  if (raLinks.GetCount() == 0) return kSendNotConnected;
  int nAnyBits = 0;
  bool bAllZero = true;
  for (int32_t i = 0; i < raLinks.GetCount(); ++i) {
    CLink* poLink = raLinks.GetAt(i);
    fnPrepare(poLink->GetMessage());
    const int nResult = poLink->Deliver();
    nAnyBits |= nResult;
    if (nResult != 0) bAllZero = false;
  }
  // A failed delivery does not stop the loop. Results 0 and 2 give 1; results 0, 2 and -3 give -1,
  // because OR keeps the sign bit of a negative result.
  if (bAllZero) return 0;
  return nAnyBits < 0 ? -1 : 1;
}

int COutLinkMulti::SendValue(BYTE byCode, DWORD dwValue) {
  return SendToAll([=](CMessage& ro) { ro.SetValue(byCode, dwValue); });
}

int COutLinkMulti::SendData(BYTE byCode, const void* pData, WORD wLength) {
  return SendToAll([=](CMessage& ro) { ro.SetData(byCode, pData, wLength); });
}
