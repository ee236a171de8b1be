#pragma once
// An out-link that carries the calls of one interface (message id 0x804B, single link).
#include "Varix/Kernel/ModBase/IfcUnknown.h"
#include "Varix/Kernel/ModBase/LevelManager.h"
#include "Varix/Kernel/ModBase/MsgSender.h"
#include "Varix/Kernel/ModBase/OutLink.h"

class CIfcLink;

class COutLinkIfcBase : public COutLink, public CMsgSender {
 public:
  // Holds the level locked around a direct call into a more urgent level.
  class CLevelLocker {
   public:
    CLevelLocker() = default;
    ~CLevelLocker() { Unlock(); }
    CLevelLocker(const CLevelLocker&) = delete;
    CLevelLocker& operator=(const CLevelLocker&) = delete;

    void Lock(CLevelManager* poLevel);
    void Unlock();
    void AssertFree() const;
    CLevelManager* GetLevel() const { return m_poLevel; }

   private:
    CLevelManager* m_poLevel = nullptr;
    CLevelManager::SStateRegisterForMsg m_oState;
  };

  COutLinkIfcBase(CTask* poOwner, const char* pszName, TInterfaceId tIfcId, TUnmarshallPtr tUnmarshaller);

  bool Accepts(const CTask*) const override { return true; }
  CLink* CreateLink(CTask* poTask, int nMode) override;
  int Attach(CLink* poLink, CTask* poTask, int nMode) override;
  void OnDetach(CLink* poLink) override;

  bool Send(BYTE byMethod, const void* pData, DWORD dwSize) override;
  bool SendRef(BYTE byMethod, const void* pData, DWORD dwSize) override;

  // The target's interface for a direct call (its level locked in the locker when needed),
  // or null: then the caller sends through the marshaller.
  CIfcUnknown* LockTarget(CLevelLocker& roLocker);

  TInterfaceId GetInterfaceId() const { return m_hInterfaceId; }
  CIfcLink* GetLink() const { return m_poLink; }
  int GetLastStatus() const { return m_nLastStatus; }

 private:
  friend class CIfcLink;
  bool Deliver();

  DWORD m_dwLastQuery = 0;
  TInterfaceId m_hInterfaceId;
  TUnmarshallPtr m_tUnmarshaller;
  CIfcLink* m_poLink = nullptr;
  int m_nLastStatus = 0;
};
