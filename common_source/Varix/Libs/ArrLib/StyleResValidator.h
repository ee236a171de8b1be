#pragma once
// The one check of a stored style resource before the engine reads it in place. Styles can be
// replaced by updates, so nothing in them is trusted: every region, class id, count, handle
// and offset must lie inside the data, every element field that indexes something must be in
// range, and every event stream must hold only what its kind may, in whole packs. Whatever
// passes can be read by the stream, pool and decoder code without a broken precondition.
#include "Varix/Kernel/Utils/VarixTypes.h"

class CStyleResValidator {
 public:
  // TRUE when the resource may be used; otherwise prints
  // "CStyleResValidator::Check - <what is wrong>" and answers FALSE.
  static bool Check(const BYTE* pbyData, DWORD dwSize);
};
