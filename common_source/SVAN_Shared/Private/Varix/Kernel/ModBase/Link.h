#pragma once
// One connection of an out-link to a target task; carries one message and knows the input
// that sends go to (the target itself, the level runner, or the dummy input while muted).
#include "Varix/Kernel/ModBase/Message.h"
#include "Varix/Kernel/Utils/ObjectBase.h"

class COutLink;
class CTask;
class CMessageInput;

class CLink : public CObjectBase {
 public:
  explicit CLink(COutLink* poOutLink);

  // Previous muted state.
  virtual int SetMuted(int nOn);
  // Per-link setting; links of this kernel ignore it.
  virtual int SetLinkValue(DWORD) { return 0; }

  int Attach(CTask* poTask, int nMode);
  // Hands the link's message to its current input and keeps the result.
  int Deliver();

  COutLink* GetOutLink() const { return m_poOutLink; }
  CTask* GetDestination() const { return m_oMsg.m_poDst; }
  CMessage& GetMessage() { return m_oMsg; }
  int GetLastResult() const { return m_nLastResult; }
  DWORD GetUniqueId() const { return m_dwUniqueId; }
  bool IsMuted() const;

 protected:
  COutLink* m_poOutLink;
  int m_nLastResult = 0;
  DWORD m_dwUniqueId;
  CMessage m_oMsg;
  CMessageInput* m_poCurrentInput;
  CMessageInput* m_poAlternateInput;
};
