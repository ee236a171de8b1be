/*
 * Makes the latest constructed instance reachable through Get, which asserts if none is alive;
 * constructing another replaces it.
 */
#include "Varix/Kernel/ModBase/SystemApi.h"

#include "Varix/Kernel/Utils/VarixAssert.h"

CSystemApi* CSystemApi::sm_poInstance = nullptr;

CSystemApi::CSystemApi() { sm_poInstance = this; }

CSystemApi::~CSystemApi() {
  if (sm_poInstance == this) sm_poInstance = nullptr;
}

CSystemApi& CSystemApi::Get() {
  VARIX_ASSERT(sm_poInstance);
  return *sm_poInstance;
}
