/*
 * Writes the empty triplet as three 0xFF bytes, so the caller's buffer must hold at least three.
 */
#include "Varix/Kernel/ModBase/DeserializableTripletEmpty.h"

void CDeserializableTripletEmpty::WriteTo(BYTE* pbyBuffer) const {
  pbyBuffer[0] = 0xFF;
  pbyBuffer[1] = 0xFF;
  pbyBuffer[2] = 0xFF;
}
