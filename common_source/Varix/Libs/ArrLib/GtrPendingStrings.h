#pragma once
// Which pitch each of the six strings is sounding, and when the ringing strings expire:
// 30 seconds after the last string was struck.
#include <cstdint>

#include "Varix/Kernel/Utils/VarixTypes.h"
#include "Varix/Libs/ArrLib/GtrScriptPlayer.h"

class CGtrPendingStrings {
 public:
  typedef IGtrScriptPlayer::TStringCount TStringCount;
  typedef DWORD (*TTimeSource)();
  static constexpr TStringCount NumOfStrings = IGtrScriptPlayer::NumOfStrings;
  static constexpr int8_t kcSilent = -1;
  static constexpr DWORD kdwRingMs = 30000;

  CGtrPendingStrings() { Clear(); }

  // a_string below NumOfStrings, pitch 0 or more (asserted); the strings ring 30 s from now.
  void SetPitch(TStringCount a_string, int8_t pitch);
  void Forget(TStringCount a_string);
  void Clear();
  int8_t GetPitch(TStringCount a_string) const;
  bool IsAnyPlaying() const;
  // Milliseconds until expiry, negative once expired; requires IsAnyPlaying.
  int32_t GetResidualExpirationTime() const;

  // The host milliseconds (System API time); tests put a clock of their own in its place,
  // null restores it.
  static void SetTimeSource(TTimeSource pfnTime);
  static DWORD Now();

 private:
  int8_t m_pitch[NumOfStrings];
  DWORD m_expirationTime = 0;
};
