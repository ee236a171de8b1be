#pragma once
// An out-link to several target tasks; a send goes through every link in connection order.
#include "Varix/Kernel/ModBase/OutLink.h"

class COutLinkMulti : public COutLink {
 public:
  COutLinkMulti(CTask* poOwner, const char* pszName, int nMode, WORD wMsgId);

  int Attach(CLink* poLink, CTask* poTask, int nMode) override;
  void OnDetach(CLink*) override {}

  // 5 without links; 0 when every send returned 0; -1 when any result was negative; else 1.
  int SendValue(BYTE byCode, DWORD dwValue);
  int SendData(BYTE byCode, const void* pData, WORD wLength);

 private:
  template <class F>
  int SendToAll(F fnPrepare);
};
