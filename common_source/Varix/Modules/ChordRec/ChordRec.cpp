/*
 * Builds the chord-recognition module and wires its parts together. Init creates the router, then
 * the task that needs it, then the processor that passes the router's channel events to the task;
 * Start uses the task, so it must come after Init. The module owns the processor, while router and
 * task are handed to AddTask.
 */
#include "Varix/Modules/ChordRec/ChordRec.h"

#include "Varix/Kernel/ModBase/ModuleParamList.h"
#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Kernel/RTEvents/RTRouter.h"
#include "Varix/Kernel/RTEvents/RTRouterApiInstance.h"
#include "Varix/Modules/ChordRec/ChordRecEventsProcessor.h"
#include "Varix/Modules/ChordRec/RecTask.h"

namespace {
constexpr unsigned kuOutputTracks = 1;
constexpr unsigned kuInputTracks = 1;
}  // namespace

CChordRec::CChordRec(const char* pszName, const char* pszParams)
    : CModule(pszName), m_poParams(new CModuleParamList(pszParams, ", ")) {}

CChordRec::~CChordRec() {
  // The router is owned by the task list; it must not call the processor after this.
  if (m_poRouter) m_poRouter->SetChannelEventsProcessor(nullptr);
}

void CChordRec::Init() {
  m_poRouter = new CRTRouter(this, 0, CRTRouter::kSysExNone, kuOutputTracks, kuInputTracks);
  AddTask(m_poRouter);
  m_poTask = new CRecTask(this, m_poRouter);
  AddTask(m_poTask);
  m_poProcessor = std::make_unique<CChordRecEventsProcessor>(m_poRouter, m_poTask);
  m_poRouter->SetChannelEventsProcessor(m_poProcessor.get());
}

void CChordRec::Start() {
  m_poParams->GetValue("WHEEL");  // named in the configuration; recognition needs no wheel
  // When transposition is centralised, keys arrive untransposed and the recogniser has to
  // transpose the chord itself; otherwise they already carry it.
  m_poTask->SetInputTransposed(!CRTRouterApiInstance::Instance().IsCentralizedTransp());
}

CModule* CChordRecFactory::Create(const char* pszInstanceName, const void* pvParam, int32_t) {
  return new CChordRec(pszInstanceName, static_cast<const char*>(pvParam));
}

void RegisterChordRecFactory() { CSystemApi::Get().RegisterModuleFactory(new CChordRecFactory()); }
