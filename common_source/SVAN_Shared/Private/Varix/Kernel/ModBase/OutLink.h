#pragma once
// A named sending port of a task with a message id; Connect creates its links.
#include "Varix/Kernel/ModBase/ConnectionResult.h"
#include "Varix/Kernel/Utils/NamedObjectBase.h"
#include "Varix/Kernel/Utils/PtrArray.h"

class CTask;
class CLink;

class COutLink : public CNamedObjectBase {
 public:
  // nMode 1: no-downward (connections to less urgent levels are refused).
  COutLink(CTask* poOwner, const char* pszName, int nMode, WORD wMsgId, BOOL bSingle);
  ~COutLink() override;

  virtual bool Accepts(const CTask* poTask) const;
  virtual CLink* CreateLink(CTask* poTask, int nMode);
  virtual int Attach(CLink* poLink, CTask* poTask, int nMode) = 0;
  virtual void OnDetach(CLink* poLink) = 0;

  int Connect(CTask* poTask, int nMode);
  void RemoveLink(CLink* poLink);
  CLink* FindLinkTo(const CTask* poTask) const;

  CTask* GetOwner() const { return m_poOwner; }
  WORD GetMsgId() const { return m_wMsgId; }
  bool IsNoDownward() const { return m_bNoDownward != 0; }
  bool IsSingle() const { return m_bSingle != 0; }
  DWORD GetUniqueId() const { return m_dwUniqueId; }
  TPtrArray<CLink>& GetLinks() { return m_aLinks; }
  const TPtrArray<CLink>& GetLinks() const { return m_aLinks; }

 private:
  TPtrArray<CLink> m_aLinks;
  CTask* m_poOwner;
  WORD m_wMsgId;
  int32_t m_bNoDownward;
  int32_t m_bSingle;
  DWORD m_dwUniqueId;
};
