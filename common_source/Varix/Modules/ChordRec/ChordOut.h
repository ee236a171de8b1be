#pragma once
// The chord link of chord recognition: kind 0 carries {chord word, velocity, transposition}
// in six bytes, kind 1 (release) carries nothing.
#include "Varix/Kernel/ModBase/OutLinkMulti.h"

class CChordOut : public COutLinkMulti {
 public:
  static constexpr WORD MSG_ID = 0x8015;
  static constexpr BYTE kbyKindChord = 0;
  static constexpr BYTE kbyKindRelease = 1;
  static constexpr WORD kwChordPayload = 6;

  CChordOut(CTask* poOwner, const char* pszName) : COutLinkMulti(poOwner, pszName, 0, MSG_ID) {}

  int SendChord(DWORD dwChord, BYTE byVelocity, int8_t cTransposition);
  int SendRelease() { return SendData(kbyKindRelease, nullptr, 0); }

  // Reads a kind-0 payload; false when it is too short.
  static bool ReadChord(const void* pkvPayload, WORD wLength, DWORD& rdwChord, BYTE& rbyVelocity,
                        int8_t& rcTransposition);
};
