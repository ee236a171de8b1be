#pragma once
// The arranger module "Arranger": its router carries the eight style tracks to MIDI out, its
// style handler plays the style, its command task takes the chord and the commands.
#include "Varix/Kernel/ModBase/Module.h"
#include "Varix/Modules/Arranger/ArrangerModuleParams.h"

class CArrangerRouter;
class CStyleHandler;
class CRealTimeArrCmd;

class CArrangerModule : public CModule {
 public:
  // A null parameter selects the default record.
  CArrangerModule(const char* pszName, const SArrangerModuleParams* pkoParams);
  // The style handler goes before the router it plays on.
  ~CArrangerModule() override;

  void Init() override;
  void Prepare() override;
  void Start() override;

  CArrangerRouter* GetRouter() const { return m_poRouter; }
  CStyleHandler* GetStyleHandler() const { return m_poStyleHandler; }
  CRealTimeArrCmd* GetRealTimeCommands() const { return m_poRealTimeCmd; }
  const SArrangerModuleParams& GetParams() const { return *m_pkoParams; }

 private:
  CArrangerRouter* m_poRouter = nullptr;
  CStyleHandler* m_poStyleHandler = nullptr;
  CRealTimeArrCmd* m_poRealTimeCmd = nullptr;
  const SArrangerModuleParams* m_pkoParams;
};
