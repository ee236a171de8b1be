/*
 * Keeps one pitch per string and a single expiry time for all of them, measured on a clock that
 * every instance shares.
 */
#include "Varix/Libs/ArrLib/GtrPendingStrings.h"

#include "Varix/Kernel/ModBase/SysApiInstance.h"
#include "Varix/Kernel/Utils/VarixAssert.h"

namespace {
DWORD SystemTime() { return CSysApiInstance::Instance().GetTime(); }
CGtrPendingStrings::TTimeSource s_pfnTime = SystemTime;
}  // namespace

void CGtrPendingStrings::SetTimeSource(TTimeSource pfnTime) { s_pfnTime = pfnTime ? pfnTime : SystemTime; }

DWORD CGtrPendingStrings::Now() { return s_pfnTime(); }

void CGtrPendingStrings::SetPitch(TStringCount a_string, int8_t pitch) {
  VARIX_ASSERT(a_string >= 0);
  VARIX_ASSERT(a_string < NumOfStrings);
  VARIX_ASSERT(pitch >= 0);
  m_pitch[a_string] = pitch;
  // Each strike moves the expiry of all strings, so one struck earlier rings on with the latest.
  m_expirationTime = Now() + kdwRingMs;
}

void CGtrPendingStrings::Forget(TStringCount a_string) {
  VARIX_ASSERT(a_string >= 0);
  VARIX_ASSERT(a_string < NumOfStrings);
  // The expiry time stays as it is, since other strings may still be ringing.
  m_pitch[a_string] = kcSilent;
}

void CGtrPendingStrings::Clear() {
  for (int8_t& rPitch : m_pitch) rPitch = kcSilent;
}

int8_t CGtrPendingStrings::GetPitch(TStringCount a_string) const {
  VARIX_ASSERT(a_string >= 0);
  VARIX_ASSERT(a_string < NumOfStrings);
  return m_pitch[a_string];
}

bool CGtrPendingStrings::IsAnyPlaying() const {
  for (int8_t pitch : m_pitch) {
    if (pitch != kcSilent) return true;
  }
  return false;
}

int32_t CGtrPendingStrings::GetResidualExpirationTime() const {
  VARIX_ASSERT(IsAnyPlaying());
  // Host time wraps at 32 bits: the difference is read as signed.
  return static_cast<int32_t>(m_expirationTime - Now());
}
