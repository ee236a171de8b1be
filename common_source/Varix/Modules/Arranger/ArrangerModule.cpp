/*
 * Builds the arranger's three tasks and configures them from the parameter record. Init must run
 * before Prepare and Start, which use the style handler without a null check. Prepare sets the
 * count-in and the controller lists, and Start then mounts the wheel the record names.
 */
#include "Varix/Modules/Arranger/ArrangerModule.h"

#include <cstring>
#include <memory>

#include "Varix/Kernel/ModBase/SysApiInstance.h"
#include "Varix/Modules/Arranger/ArrRouterBase.h"
#include "Varix/Modules/Arranger/RealTimeArrCmd.h"
#include "Varix/Modules/Arranger/StyleHandler.h"

namespace {
// The task is owned by the module once added; until then a failing construction frees it.
template <class T>
T* AddOwned(CModule& roModule, std::unique_ptr<T> poTask) {
  roModule.AddTask(poTask.get());
  return poTask.release();
}

// Only the exact text "YES" counts; a missing option or any other spelling means no.
bool IsOptionYes(const char* pszName) {
  const char* pszValue = CSysApiInstance::Instance().GetConfigValue(pszName);
  return pszValue && std::strcmp(pszValue, "YES") == 0;
}
}  // namespace

// Keeps the pointer and copies nothing, so the record must outlive the module.
CArrangerModule::CArrangerModule(const char* pszName, const SArrangerModuleParams* pkoParams)
    : CModule(pszName), m_pkoParams(pkoParams ? pkoParams : &SArrangerModuleParams::Default()) {}

// Undoes Init from the far end: the command task points to the style handler, and the handler to
// the router. The pointers are null if Init never ran.
CArrangerModule::~CArrangerModule() {
  if (m_poRealTimeCmd) GetTasks().Remove(m_poRealTimeCmd);
  if (m_poStyleHandler) GetTasks().Remove(m_poStyleHandler);
}

// The order is fixed by the constructors: the handler takes the router, and the command task takes
// the handler.
void CArrangerModule::Init() {
  m_poRouter = AddOwned(*this, std::make_unique<CArrangerRouter>(this));
  m_poStyleHandler = AddOwned(*this, std::make_unique<CStyleHandler>(this, m_poRouter));
  m_poRealTimeCmd = AddOwned(*this, std::make_unique<CRealTimeArrCmd>(this, m_poStyleHandler));
}

void CArrangerModule::Prepare() {
  const SArrangerModuleParams& rkoParams = *m_pkoParams;
  // This table is static, so preparing one arranger changes the count-in notes of all.
  CCountInNotes::Set(rkoParams);
  m_poStyleHandler->SetCountInSound(rkoParams.m_abyCountInSound);
  m_poStyleHandler->SetCountInTrack(0);
  m_poStyleHandler->SetPlayWholeIntro(IsOptionYes("PLAYWHOLEINTRO") ? 1 : 0);
  // Asked for as the configuration expects; nothing depends on the answer.
  CSysApiInstance::Instance().GetConfigValue("INTROFILLSTART");
  CStyBase::SetCtrlLists(rkoParams.m_pkbyStyleReadCtrls, rkoParams.m_pkbyElementCtrls, rkoParams.m_pkbyChoVarCtrls,
                         rkoParams.m_pkbyChordCtrls, rkoParams.m_pkbyStopCtrls);
}

void CArrangerModule::Start() { m_poStyleHandler->Mount(m_pkoParams->m_pszWheel); }
