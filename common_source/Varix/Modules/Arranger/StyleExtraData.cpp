/*
 * Holds the settings that go with a style, together with the lock on its resource. The settings
 * come from a set-up record, from the application's performance or from the defaults, with indices
 * clamped to their ranges on the way in. The fill methods assert that no resource is locked, so
 * the order is UnlockRes, fill, LockRes. WriteSetup turns the stored values back into a set-up
 * record.
 */
#include "Varix/Modules/Arranger/StyleExtraData.h"

#include <algorithm>
#include <cstring>

#include "Varix/Kernel/Utils/VarixAssert.h"

namespace {
// Where the application's style performance keeps what the arranger reads (bytes 30 and 31,
// the resource row and column, are read by the set-style command that picks the resource).
namespace Perf {
constexpr int knProgramInhibit = 32, knTempo = 33, knVariation = 34, knElement = 35;
constexpr int knFill1Row = 37, knFill2Row = 38, knTranspWindows = 39, knKeyRangeEnables = 47;
// The performance keeps tables, snares and kicks as three separate runs of ten bytes, while the
// set-up record interleaves them per element.
constexpr int knRemapTables = 55, knSnares = 65, knKicks = 75, knRemappedElements = 10;
}  // namespace Perf

BYTE Clamp(BYTE byValue, BYTE byMax) { return std::min(byValue, byMax); }

ResManAdapter::CTinyResTable& Table() { return ResManAdapter::CTinyResTable::Instance(); }

// Out-of-range indices are lowered to the highest allowed one and not rejected, so a bad record
// still gives a usable remap.
SDrumRemap ClampedRemap(BYTE byTable, BYTE bySnare, BYTE byKick) {
  SDrumRemap tRemap;
  tRemap.byDrumRemapTableIdx = Clamp(byTable, CStyleExtraData::kbyMaxRemapTable);
  tRemap.bySnareDesigTableIdx = Clamp(bySnare, CStyleExtraData::kbyMaxDesignation);
  tRemap.byKickDesigTableIdx = Clamp(byKick, CStyleExtraData::kbyMaxDesignation);
  return tRemap;
}
}  // namespace

CStyleExtraData::CStyleExtraData() { ClearFields(); }

// Touches the settings only, not the resource handle.
void CStyleExtraData::ClearFields() {
  m_dwProgramInhibit = 0;
  m_dwTempo = 120;
  m_eInitialVariation = 0;
  m_eInitialStyElem = 0;
  std::memset(m_abyFillRows, 0, sizeof m_abyFillRows);
  std::memset(m_acTranspWindows, 8, sizeof m_acTranspWindows);
  std::memset(m_abyKeyRangeEnables, 1, sizeof m_abyKeyRangeEnables);
  for (SDrumRemap& rt : m_atDrumRemaps) rt = SDrumRemap();
}

const CStyleExtraData& CStyleExtraData::Default() {
  static const CStyleExtraData s_oDefault;
  return s_oDefault;
}

// The resource handle is deliberately not copied: with the same handle in two objects, one lock
// would be released twice.
void CStyleExtraData::CopyFrom(const CStyleExtraData& rkoSourceObj) {
  VARIX_ASSERT(!rkoSourceObj.IsResLocked());
  VARIX_ASSERT(!IsResLocked());
  m_dwProgramInhibit = rkoSourceObj.m_dwProgramInhibit;
  m_dwTempo = rkoSourceObj.m_dwTempo;
  m_eInitialVariation = rkoSourceObj.m_eInitialVariation;
  m_eInitialStyElem = rkoSourceObj.m_eInitialStyElem;
  std::memcpy(m_abyFillRows, rkoSourceObj.m_abyFillRows, sizeof m_abyFillRows);
  std::memcpy(m_acTranspWindows, rkoSourceObj.m_acTranspWindows, sizeof m_acTranspWindows);
  std::memcpy(m_abyKeyRangeEnables, rkoSourceObj.m_abyKeyRangeEnables, sizeof m_abyKeyRangeEnables);
  for (int i = 0; i < knElements; ++i) m_atDrumRemaps[i] = rkoSourceObj.m_atDrumRemaps[i];
}

void CStyleExtraData::SetInitialElements(BYTE byElement, BYTE byVariation) {
  const BYTE byStyElem = Clamp(byElement, kbyMaxElement);
  m_eInitialStyElem = byStyElem;
  // An initial element that is itself a variation overrides byVariation: element 0 with
  // byVariation 2 gives variation 0. Otherwise the clamped byVariation is used.
  m_eInitialVariation = byStyElem <= kbyMaxVariation ? byStyElem : Clamp(byVariation, kbyMaxVariation);
}

void CStyleExtraData::FillFromSetup(const BYTE* pkbySetup) {
  using namespace ArrStyleSetup;
  VARIX_ASSERT(!IsResLocked());
  m_dwProgramInhibit = pkbySetup[knProgramInhibit];
  m_dwTempo = pkbySetup[knTempo];
  SetInitialElements(pkbySetup[knElement], pkbySetup[knVariation]);
  for (int i = 0; i < knFillRows; ++i) m_abyFillRows[i] = Clamp(pkbySetup[knFillRows + i], kbyMaxFillRow);
  std::memcpy(m_acTranspWindows, pkbySetup + knTranspWindows, sizeof m_acTranspWindows);
  // Any value but zero is stored as 1.
  for (int i = 0; i < knTracks; ++i) m_abyKeyRangeEnables[i] = pkbySetup[knKeyRangeEnables + i] != 0;
  for (int i = 0; i < knElements; ++i) {
    // Three bytes per element in the order table, snare, kick, so element 4 starts 12 bytes into
    // the table.
    const BYTE* pkby = pkbySetup + knDrumRemaps + 3 * i;
    m_atDrumRemaps[i] = ClampedRemap(pkby[0], pkby[1], pkby[2]);
  }
}

void CStyleExtraData::FillFromPerformance(const BYTE* pkbyPerformance) {
  VARIX_ASSERT(!IsResLocked());
  const BYTE* pkby = pkbyPerformance;
  m_dwProgramInhibit = pkby[Perf::knProgramInhibit];
  m_dwTempo = pkby[Perf::knTempo];
  SetInitialElements(pkby[Perf::knElement], pkby[Perf::knVariation]);
  // The performance supplies only the first two fill rows; clearing the array keeps rows of an
  // earlier style out of the others.
  std::memset(m_abyFillRows, 0, sizeof m_abyFillRows);
  m_abyFillRows[0] = Clamp(pkby[Perf::knFill1Row], kbyMaxFillRow);
  m_abyFillRows[1] = Clamp(pkby[Perf::knFill2Row], kbyMaxFillRow);
  std::memcpy(m_acTranspWindows, pkby + Perf::knTranspWindows, sizeof m_acTranspWindows);
  for (int i = 0; i < knTracks; ++i) m_abyKeyRangeEnables[i] = pkby[Perf::knKeyRangeEnables + i] != 0;
  // Only ten elements have remap bytes in the performance, so all are reset first and the
  // remaining ones keep the default remap.
  for (SDrumRemap& rt : m_atDrumRemaps) rt = SDrumRemap();
  for (int i = 0; i < Perf::knRemappedElements; ++i)
    m_atDrumRemaps[i] = ClampedRemap(pkby[Perf::knRemapTables + i], pkby[Perf::knSnares + i], pkby[Perf::knKicks + i]);
}

void CStyleExtraData::WriteSetup(BYTE* pbySetup) const {
  using namespace ArrStyleSetup;
  // Writes row and column straight into the record, as 0xFF each when no resource is locked.
  GetResPosition(pbySetup[knRow], pbySetup[knColumn]);
  pbySetup[knProgramInhibit] = BYTE(m_dwProgramInhibit);
  pbySetup[knTempo] = BYTE(m_dwTempo);
  pbySetup[knVariation] = BYTE(m_eInitialVariation);
  pbySetup[knElement] = BYTE(m_eInitialStyElem);
  pbySetup[knSpare] = 0;
  // From here on the layout must match what FillFromSetup reads, so that a record written here can
  // be loaded again.
  std::memcpy(pbySetup + knFillRows, m_abyFillRows, sizeof m_abyFillRows);
  std::memcpy(pbySetup + knTranspWindows, m_acTranspWindows, sizeof m_acTranspWindows);
  std::memcpy(pbySetup + knKeyRangeEnables, m_abyKeyRangeEnables, sizeof m_abyKeyRangeEnables);
  for (int i = 0; i < knElements; ++i) {
    BYTE* pby = pbySetup + knDrumRemaps + 3 * i;
    pby[0] = m_atDrumRemaps[i].byDrumRemapTableIdx;
    pby[1] = m_atDrumRemaps[i].bySnareDesigTableIdx;
    pby[2] = m_atDrumRemaps[i].byKickDesigTableIdx;
  }
}

BOOL CStyleExtraData::LockRes(DWORD dwRow, DWORD dwColumn) {
  VARIX_ASSERT(!IsResLocked());
  ResManAdapter::tHRES hRes = nullptr;
  // The table answers 0 for success. The handle is stored only then, so after a failure the object
  // still counts as unlocked.
  if (Table().LockRes(2, dwRow, dwColumn, hRes) != 0) return FALSE;
  m_hRes = hRes;
  return TRUE;
}

// Does nothing without a lock, so callers need not check first. Clearing the handle keeps a second
// call from releasing it again.
void CStyleExtraData::UnlockRes() {
  if (!m_hRes) return;
  Table().UnlockRes(m_hRes);
  m_hRes = nullptr;
}

BOOL CStyleExtraData::GetResPosition(BYTE& rbyRow, BYTE& rbyColumn) const {
  DWORD dwFirst = 0, dwRow = 0, dwColumn = 0;
  // The table is asked only when a handle is held. Both outputs are set on every path, so callers
  // may use them without testing the result.
  if (!m_hRes || Table().GetResPosition(m_hRes, dwFirst, dwRow, dwColumn) != 0) {
    rbyRow = rbyColumn = 0xFF;
    return FALSE;
  }
  rbyRow = BYTE(dwRow);
  rbyColumn = BYTE(dwColumn);
  return TRUE;
}
