#pragma once
// The link of an interface out-link: calls the target's interface directly when it can
// (locking the target's level when it is more urgent), else sends marshalled calls.
#include "Varix/Kernel/ModBase/IfcUnknown.h"
#include "Varix/Kernel/ModBase/Link.h"

class COutLinkIfcBase;
class CLevelManager;

class CIfcLink : public CLink {
 public:
  explicit CIfcLink(COutLinkIfcBase* poOutLink);

  int Connect(CTask* poTask, int nMode, TUnmarshallPtr tUnmarshaller);
  int SetMuted(int nOn) override;

  CIfcUnknown* GetIfcTarget() const { return m_IfcTarget; }
  CLevelManager* GetLevelToLock() const { return m_LevelToLock; }
  bool IsDirect() const { return m_byDirect != 0; }

 private:
  void UpdateDirect();

  CIfcUnknown* m_IfcTarget = nullptr;
  CLevelManager* m_LevelToLock = nullptr;
  BYTE m_byDirect = 0;
};
