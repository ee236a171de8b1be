#pragma once
// A kernel task: a named object with a priority level, an optional periodic body and a
// message input, owned by a module.
#include "Varix/Kernel/ModBase/IfcUnknown.h"
#include "Varix/Kernel/ModBase/LimiterMan.h"
#include "Varix/Kernel/ModBase/Message.h"
#include "Varix/Kernel/ModBase/MessageInput.h"
#include "Varix/Kernel/Utils/NamedObjectBase.h"
#include "Varix/Kernel/Utils/NamedPtrArray.h"
#include "Varix/Kernel/Utils/Vector.h"

class CModule;
class COutLink;
class CIfcLink;

// Construction modes.
constexpr int32_t kTaskMessageOnly = 0;
constexpr int32_t kTaskPeriodic = 1;
constexpr int32_t kTaskPeriodicSuspended = 2;

class CTask : public CNamedObjectBase, public CMessageInput {
 public:
  static constexpr BYTE kFlagSuspended = 0x01;
  static constexpr BYTE kFlagHeld = 0x02;
  static constexpr BYTE kFlagPeriodic = 0x08;

  struct SRegisteredIfc {
    TInterfaceId m_tIfcId;
    CIfcUnknown* m_poIfc;
    TUnmarshallPtr m_tUnmarshaller;
  };
  struct SIfcQueryResult {
    CIfcUnknown* m_poIfc = nullptr;
    DWORD m_dwReserved = 0;
  };

  CTask(CModule* poModule, const char* pszName, int32_t nLevel, int32_t nMode, WORD wInMsgId);
  ~CTask() override;

  virtual void Exec();
  virtual int Exec(CMessage& roMsg);
  virtual EMessageResult ExecMsg(CMessage& roMsg);
  int Receive(CMessage& roMsg) override { return ExecMsg(roMsg); }

  void Add(COutLink* poOutLink);
  void Remove(COutLink* poOutLink);
  BYTE Suspend(BYTE byOn);
  void RegisterIfc(CIfcUnknown* poIfc);
  bool QueryIfcAndSetUnmarshaller(CIfcLink* poLink, TInterfaceId tIfcId, TUnmarshallPtr tUnmarshaller,
                                  SIfcQueryResult& roResult);
  void Release() { m_byFlags = BYTE(m_byFlags & ~kFlagHeld); }

  CModule* GetModule() const { return m_poModule; }
  int32_t GetLevel() const { return m_nLevel; }
  WORD GetInMsgId() const { return m_wInMsgId; }
  DWORD GetUniqueId() const { return m_dwUniqueId; }
  BYTE GetFlags() const { return m_byFlags; }
  bool IsPeriodic() const { return (m_byFlags & kFlagPeriodic) != 0; }
  bool IsSuspendedOrHeld() const { return (m_byFlags & (kFlagSuspended | kFlagHeld)) != 0; }
  WORD GetPeriod() const { return m_wPeriod; }
  // Also restarts the countdown, so the first periodic Exec comes a whole period later.
  void SetPeriod(WORD wPeriod) { m_wPeriod = m_wPeriodCountdown = wPeriod ? wPeriod : 1; }
  // Counts one run of the level; true when the periodic body is due.
  bool CountDownPeriod() {
    if (--m_wPeriodCountdown != 0) return false;
    m_wPeriodCountdown = m_wPeriod;
    return true;
  }

  TNamedPtrArray<COutLink>& GetOutLinks() { return m_aOutLinks; }
  TNamedPtrArray<COutLink>& GetInLinks() { return m_aInLinks; }
  COutLink* FindOutLink(const char* pszName) const;

 protected:
  // Asked for interfaces that are not registered.
  virtual bool OnQueryIfc(CIfcLink* poLink, TInterfaceId tIfcId, TUnmarshallPtr tUnmarshaller,
                          SIfcQueryResult& roResult);

 private:
  TNamedPtrArray<COutLink> m_aOutLinks;
  TNamedPtrArray<COutLink> m_aInLinks;
  CModule* m_poModule;
  int32_t m_nLevel;
  WORD m_wInMsgId;
  DWORD m_dwUniqueId;
  BYTE m_byFlags;
  TVector<SRegisteredIfc, 1> m_vIfcs;
  CLimiterMan m_oLimiterMan;
  WORD m_wPeriod = 1;
  WORD m_wPeriodCountdown = 1;
};
