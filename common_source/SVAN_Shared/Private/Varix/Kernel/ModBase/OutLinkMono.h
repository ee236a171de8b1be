/*
 * Holds one link pointer of its own, null at construction, next to the link list inherited from
 * COutLink, and offers value and data sends.
 */
#pragma once
// An out-link to exactly one target task.
#include "Varix/Kernel/ModBase/OutLink.h"

class COutLinkMono : public COutLink {
 public:
  COutLinkMono(CTask* poOwner, const char* pszName, int nMode, WORD wMsgId);

  int Attach(CLink* poLink, CTask* poTask, int nMode) override;
  void OnDetach(CLink* poLink) override;

  int SendValue(BYTE byCode, DWORD dwValue);
  int SendData(BYTE byCode, const void* pData, WORD wLength);
  CLink* GetLink() const { return m_poLink; }

 private:
  CLink* m_poLink = nullptr;
};
