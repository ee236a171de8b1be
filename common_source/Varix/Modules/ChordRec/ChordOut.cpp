/*
 * Packs a chord into the six payload bytes and unpacks it again; both methods must keep the same
 * byte order, so 0x01020304 travels as 04 03 02 01.
 */
#include "Varix/Modules/ChordRec/ChordOut.h"

#include <cstring>

int CChordOut::SendChord(DWORD dwChord, BYTE byVelocity, int8_t cTransposition) {
  // Little-endian word, as every receiver reads it.
  const BYTE abyPayload[kwChordPayload] = {BYTE(dwChord), BYTE(dwChord >> 8), BYTE(dwChord >> 16),
                                           BYTE(dwChord >> 24), byVelocity, BYTE(cTransposition)};
  return SendData(kbyKindChord, abyPayload, kwChordPayload);
}

bool CChordOut::ReadChord(const void* pkvPayload, WORD wLength, DWORD& rdwChord, BYTE& rbyVelocity,
                          int8_t& rcTransposition) {
  // Longer payloads are accepted and their extra bytes ignored. On false the output arguments stay
  // untouched.
  if (!pkvPayload || wLength < kwChordPayload) return false;
  const BYTE* pkby = static_cast<const BYTE*>(pkvPayload);
  rdwChord = DWORD(pkby[0]) | DWORD(pkby[1]) << 8 | DWORD(pkby[2]) << 16 | DWORD(pkby[3]) << 24;
  rbyVelocity = pkby[4];
  rcTransposition = static_cast<int8_t>(pkby[5]);
  return true;
}
