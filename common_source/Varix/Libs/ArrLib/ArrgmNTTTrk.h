#pragma once
// The arrangement through the note transposition tables: the pattern moves with the root
// (within the transposition window, or by a step of every note to the new root's chord in
// mode 1), then each note moves by the table's offset for its interval and the current
// chord type. Bass and chord tracks read different halves of each table byte.
#include "Varix/Libs/ArrLib/ArrgmChordTrk.h"
#include "Varix/Libs/ArrLib/NTTTables.h"

class CNTTTrackArrangement : public CChordTrackArrangement {
 public:
  // Stores the owner and points the tables; 0 for a null owner.
  BOOL SetOwner(CArrOwner* poOwner) override;
  void RefreshParameters() override;
  void SetChord(CChord oChord, BYTE byChordByte, int8_t chNTT3Transposition) override;

  // Moves the key to the current chord and gives its interval above the current root;
  // 0 without a chord (the key stays).
  BOOL TransformKey(int& rnKey, int& rnInterval) const;

  const SNTTParams& GetNTTParams() const { return m_tNTTParams; }
  int GetTransposition() const { return m_chTransposition; }
  int GetRefRoot() const { return m_nRefRoot; }
  int GetRefType() const { return m_nRefType; }
  int GetCurrentType() const { return m_nCurrentType; }

 protected:
  explicit CNTTTrackArrangement(unsigned uNibbleShift) : m_kuNibbleShift(uNibbleShift) {}

  // Re-reads chord data, reference chord and table parameters from the owner.
  void PointNTT();
  // Transposition and mode row for the current root.
  void UpdateTransposition();

  SNTTParams m_tNTTParams;
  int m_nRefType = 0;
  int m_nRefRoot = 0;
  int32_t m_nCurrentType = -1;
  int8_t m_chTransposition = 0;
  const unsigned m_kuNibbleShift;
  const TNTTRow* m_pkNTTRow = &g_koNTTables.m_aatRows[0][0];
  const TNTTModeBlock* m_pkModeBlock = &g_koNTTMode1.m_atBlocks[0];
  const int8_t* m_pkcModeRow = g_koNTTMode1.m_atBlocks[0][0];
};
