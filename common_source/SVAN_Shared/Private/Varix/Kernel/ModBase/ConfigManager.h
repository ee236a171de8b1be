#pragma once
// Runs the configuration delegates around the module phases and creates the configured
// user modules through their factories. Owns its delegates.
#include "Varix/Kernel/Utils/Vector.h"

struct SKernelConfig;

class CConfigManager {
 public:
  class IConfigDelegate {
   public:
    virtual void DoBeforeCreate() {}
    virtual void DoAfterInit() {}
    virtual void DoBeforeStart() {}
    virtual void DoAfterStart() {}
    virtual ~IConfigDelegate() = default;
  };

  enum EPhase { kBeforeCreate = 0, kAfterInit = 1, kBeforeStart = 2, kAfterStart = 3 };

  CConfigManager() = default;
  ~CConfigManager();
  CConfigManager(const CConfigManager&) = delete;
  CConfigManager& operator=(const CConfigManager&) = delete;

  // Registers the delegates that act on the configuration record.
  void RegisterDelegates();
  void AddUserDelegate(IConfigDelegate* poDelegate) { m_vUserDelegates.PushBack(poDelegate); }
  void AddSystemDelegate(IConfigDelegate* poDelegate) { m_vSystemDelegates.PushBack(poDelegate); }

  void RunUserPhase(EPhase ePhase) { RunPhase(m_vUserDelegates, ePhase); }
  void RunSystemPhase(EPhase ePhase) { RunPhase(m_vSystemDelegates, ePhase); }
  void CreateUserModules(const SKernelConfig* poConfig);

 private:
  typedef TVector<IConfigDelegate*, 1> TDelegates;
  static void RunPhase(TDelegates& rvDelegates, EPhase ePhase);
  static void DeleteAll(TDelegates& rvDelegates);

  TDelegates m_vUserDelegates;
  TDelegates m_vSystemDelegates;
};
