#pragma once
// The arranger module's parameter record as the configuration passes it, the two records
// the system knows, and the count-in note table the style handler answers the style from.
#include "Varix/Kernel/Utils/VarixTypes.h"

struct SArrangerModuleParams {
  static constexpr int knCountInNotes = 4;

  const char* m_pszWheel;
  // Note i is (key i, velocity i): 0 the first beat's click, 1 every other beat's, 2 and 3
  // the two notes of the built-in break.
  BYTE m_abyCountInKeys[knCountInNotes];
  BYTE m_abyCountInVelocities[knCountInNotes];
  // Track-preset form: expression, bank select MSB, bank select LSB, program.
  BYTE m_abyCountInSound[4];
  // Controller lists ended by 0xFF, in the style model's order.
  const BYTE* m_pkbyStyleReadCtrls;
  const BYTE* m_pkbyElementCtrls;
  const BYTE* m_pkbyChoVarCtrls;
  const BYTE* m_pkbyChordCtrls;
  const BYTE* m_pkbyStopCtrls;

  // The record of the built-in configuration (an address constant for its tables).
  static const SArrangerModuleParams sm_kBuiltIn;
  static const SArrangerModuleParams& BuiltIn() { return sm_kBuiltIn; }
  // The record a null parameter selects.
  static const SArrangerModuleParams& Default();
};

// Four words, velocity x 256 + key, shared by every arranger; the default record's notes
// until a module is prepared.
class CCountInNotes {
 public:
  static void Set(const SArrangerModuleParams& rkoParams);
  // Copies the first n notes (none for n <= 0, at most 4).
  static void Copy(WORD* pwNotes, int nCount);
  static WORD Get(int nIndex);
};
