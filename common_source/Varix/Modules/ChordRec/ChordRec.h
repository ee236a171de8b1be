#pragma once
// The chord-recognition module "ChordRec": a router for the chord part's events and the
// recognition task behind it.
#include <memory>

#include "Varix/Kernel/ModBase/Module.h"
#include "Varix/Kernel/ModBase/ModuleFactory.h"

class CModuleParamList;
class CRTRouter;
class CRecTask;
class CChordRecEventsProcessor;

class CChordRec : public CModule {
 public:
  CChordRec(const char* pszName, const char* pszParams);
  ~CChordRec() override;

  void Init() override;
  void Prepare() override {}
  void Start() override;

  CRecTask* GetTask() const { return m_poTask; }
  CRTRouter* GetRouter() const { return m_poRouter; }
  const CModuleParamList* GetParams() const { return m_poParams.get(); }

 private:
  std::unique_ptr<CModuleParamList> m_poParams;
  CRTRouter* m_poRouter = nullptr;
  CRecTask* m_poTask = nullptr;
  std::unique_ptr<CChordRecEventsProcessor> m_poProcessor;
};

class CChordRecFactory : public CModuleFactory {
 public:
  CChordRecFactory() : CModuleFactory("ChordRecClass") {}
  // pvParam: the module's parameter text (or null).
  CModule* Create(const char* pszInstanceName, const void* pvParam, int32_t nIndex) override;
};

// Registers the "ChordRecClass" factory with the system API.
void RegisterChordRecFactory();
