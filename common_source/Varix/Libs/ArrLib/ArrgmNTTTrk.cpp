/*
 * Transposes keys by table so that a pattern written over a reference chord fits the current one.
 * PointNTT and SetChord work out what depends on the chords beforehand: the row pointers, the
 * chord type column and the basic transposition. TransformKey then needs only a few lookups per
 * note. An owner must have been set before keys are transformed.
 */
#include "Varix/Libs/ArrLib/ArrgmNTTTrk.h"


#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Kernel/Utils/VarixAssert.h"

namespace {
int Wrap12(int nValue) {
  const int nRest = nValue % 12;
  return nRest < 0 ? nRest + 12 : nRest;
}
}  // namespace

BOOL CNTTTrackArrangement::SetOwner(CArrOwner* poOwner) {
  if (!poOwner) return FALSE;
  m_poOwner = poOwner;
  PointNTT();
  return TRUE;
}

void CNTTTrackArrangement::RefreshParameters() {
  if (m_poOwner) PointNTT();
}

void CNTTTrackArrangement::PointNTT() {
  SArrangeParams tParams;
  m_poOwner->GetArrangeParams(tParams);
  ApplyArrangeParams(tParams);

  // The reference chord indexes the tables: one from damaged style data must not reach
  // past them, so it falls back to C major.
  const CChord oRef = m_poOwner->GetOrigChord();
  m_nRefType = oRef.GetType();
  m_nRefRoot = oRef.GetRoot();
  if (m_nRefType >= CChord::knChordTypes || m_nRefRoot >= 12) {
    CSystemApi::Print("CNTTTrackArrangement::PointNTT - Invalid reference chord 0x%08X, C major used\n",
                      static_cast<unsigned>(oRef.GetWord()));
    m_nRefType = 0;
    m_nRefRoot = 0;
  }

  m_poOwner->GetNTTParams(m_tNTTParams);
  // -1 stands for no chord, and TransformKey tests it before using the type as a column.
  m_nCurrentType = m_oChord.IsNull() ? -1 : m_oChord.GetType();
  VARIX_ASSERT(static_cast<unsigned>(m_tNTTParams.eNTT) < g_kuNumberOfNTTs);
  m_pkNTTRow = &g_koNTTables.m_aatRows[m_tNTTParams.eNTT][m_nRefType];
  m_pkModeBlock = &g_koNTTMode1.m_atBlocks[m_nRefType];
  // Last, as it reads the reference root, the parameters and the mode block set above.
  UpdateTransposition();
}

void CNTTTrackArrangement::SetChord(CChord oChord, BYTE byChordByte, int8_t chNTT3Transposition) {
  StoreChord(oChord, byChordByte, chNTT3Transposition);
  m_nCurrentType = m_oChord.IsNull() ? -1 : m_oChord.GetType();
  UpdateTransposition();
}

void CNTTTrackArrangement::UpdateTransposition() {
  const int nRoot = m_oChord.GetRoot();
  const bool bTable3 = m_tNTTParams.eNTT == 3;
  // In mode 1 the mode row carries the move to the new root, so nothing is added here, except for
  // table 3, which brings its own transposition.
  if (m_tNTTParams.dwNTTMode == 1) {
    m_chTransposition = bTable3 ? m_chNTT3Transposition : 0;
  } else {
    const int nWindow = m_tNTTParams.chWindow;
    int nTransposition = nRoot - m_nRefRoot;
    // Keeps the shift between window - 11 and window: from reference root 0 with window 5, root 7
    // goes down 5 instead of up 7.
    if (nRoot > m_nRefRoot + nWindow) {
      nTransposition -= 12;
    } else if (nRoot < m_nRefRoot + nWindow - 11) {
      nTransposition += 12;
    }
    m_chTransposition = static_cast<int8_t>(nTransposition);
  }
  // Table 3 stays on row 0, while the others choose by the distance between the roots.
  m_pkcModeRow = (*m_pkModeBlock)[bTable3 ? 0 : Wrap12(nRoot - m_nRefRoot)];
}

// Reference root 0, chord root 7, window 5, mode other than 1: key 64 is interval 4 and moves to
// 59. A table offset of -1 then makes it 58, interval 3. Both arguments stay unchanged on FALSE.
BOOL CNTTTrackArrangement::TransformKey(int& rnKey, int& rnInterval) const {
  if (m_nCurrentType < 0) return FALSE;
  int nInterval = Wrap12(rnKey - m_nRefRoot);
  int nKey = rnKey + m_chTransposition;
  if (m_tNTTParams.dwNTTMode == 1) {
    nKey += m_pkcModeRow[nInterval];
    // The mode row may have changed the scale step, so the interval is measured again, now from
    // the current root.
    nInterval = Wrap12(nKey - m_oChord.GetRoot());
  }
  // A table entry packs two offsets; the shift given to the constructor, 0 for bass and 4 for
  // accompaniment, selects one.
  const int nOffset = NTTOffset((*m_pkNTTRow)[nInterval][m_nCurrentType], m_kuNibbleShift);
  rnKey = nKey + nOffset;
  rnInterval = Wrap12(nInterval + nOffset);
  return TRUE;
}
