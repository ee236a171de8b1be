#pragma once
// Turns the held keys into a chord in each recognition mode, either from all held keys or,
// with full-keyboard analysis, from the chord zone found among them.
#include "Varix/Modules/ChordRec/KeysMap.h"

struct SChordRecSettings {
  int m_nMode = 2;  // 0-5
  bool m_bBassInversion = false;
  bool m_bInputTransposed = true;
  bool m_bFullKeyboard = false;
  int8_t m_cTransposition = 0;
};

struct SChordResult {
  CChord m_oChord;
  // A no-chord result that the arranger must hear even with chord memory on.
  bool m_bBypassMemory = false;
};

class CChordAnalyzer {
 public:
  static constexpr int knModes = 6;
  // Full-keyboard analysis leaves out late keys this far above the anchor...
  static constexpr int kiLateKeyReach = 16;
  // ...that were pressed this many ms after the mean press time.
  static constexpr DWORD kdwLateKeyMs = 70;

  // The full-keyboard analysis rebuilds the held set to the chord zone and keeps its zone
  // memory in rKeys.
  static SChordResult Analyse(CKeysMap& rKeys, const SChordRecSettings& rkoSettings);

  // The last full-keyboard result is shared by every recogniser.
  static CChord GetLastFullKeyboardResult() { return sm_oLastFullKeyboard; }
  static void ResetLastFullKeyboardResult() { sm_oLastFullKeyboard = CChord::NoChord(); }

 private:
  static SChordResult AnalyseHeldKeys(const CKeysMap& rkoKeys, const SChordRecSettings& rkoSettings);
  static SChordResult AnalyseFullKeyboard(CKeysMap& rKeys, const SChordRecSettings& rkoSettings);
  static CChord SingleFinger(const GPoolNoteList& rkoNotes, const SChordRecSettings& rkoSettings);
  static CChord SplitChord(const GPoolNoteList& rkoNotes, int i, int j, const SChordRecSettings& rkoSettings);
  static const SChordPattern* PatternTable(int nMode);

  static CChord sm_oLastFullKeyboard;
};
