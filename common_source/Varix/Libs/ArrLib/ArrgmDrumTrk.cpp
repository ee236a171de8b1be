/*
 * Maps drum pattern keys to other keys in one or two lookups. The remap table chosen by the owner
 * gives either the final key or, when the top bit is set, a row in the kick or snare designation
 * table, whose column is also the owner's choice. The tables are built at compile time from an
 * identity table plus lists of changes. RefreshParameters must run again for a new choice to take
 * effect, since the choice and the table pointer are kept here.
 */
#include "Varix/Libs/ArrLib/ArrgmDrumTrk.h"

#include <cstddef>

#include "Varix/Kernel/RTEvents/LinkedEv.h"
#include "Varix/Kernel/Utils/VarixAssert.h"

namespace {
// Keys stay below 0x80, so the top bit is free to mark a family row: Kick(2) is 0x82 and Snare(2)
// is 0xC2.
constexpr BYTE Kick(BYTE byRow) { return static_cast<BYTE>(CDrumTrackArrangement::sm_kbyFamilyFlag | byRow); }
constexpr BYTE Snare(BYTE byRow) {
  return static_cast<BYTE>(CDrumTrackArrangement::sm_kbyFamilyFlag | CDrumTrackArrangement::sm_kbySnareFlag | byRow);
}

struct SRemap {
  BYTE m_byKey;
  BYTE m_byTo;
};

struct STable {
  BYTE m_aby[128];
};

// Works on a copy and writes the listed targets without reading the table, so a swap needs no
// temporary and the order within a list matters only for repeated keys. In nested calls the outer
// list wins.
template <std::size_t N>
constexpr STable Apply(STable oTable, const SRemap (&katChanges)[N]) {
  for (std::size_t u = 0; u < N; ++u) oTable.m_aby[katChanges[u].m_byKey] = katChanges[u].m_byTo;
  return oTable;
}

// Keys that no list mentions sound as themselves.
constexpr STable Identity() {
  STable oTable{};
  for (unsigned u = 0; u < 128; ++u) oTable.m_aby[u] = static_cast<BYTE>(u);
  return oTable;
}

constexpr SRemap katStandard[] = {
    {9, Kick(7)},   {10, Snare(7)}, {11, Kick(6)},  {12, Snare(6)}, {13, Snare(5)},
    {14, Snare(4)}, {15, Kick(5)},  {16, Kick(3)},  {17, Snare(3)}, {19, Kick(2)},
    {21, Snare(2)}, {35, Kick(1)},  {36, Kick(0)},  {38, Snare(0)}, {40, Snare(1)}};
constexpr SRemap katPercussion[] = {
    {9, 67},  {10, 61}, {11, 77}, {12, 68}, {13, 56}, {14, 85}, {15, 75}, {16, 60}, {17, 61},
    {18, 54}, {19, 67}, {21, 68}, {22, 62}, {35, 77}, {36, 75}, {37, 76}, {38, 56}, {40, 85},
    {41, 66}, {42, 69}, {43, 64}, {44, 70}, {45, 63}, {46, 82}, {47, 62}, {48, 61}, {49, 58},
    {50, 60}, {51, 80}, {52, 84}, {53, 81}, {55, 83}, {57, 84}, {59, 70}};
constexpr SRemap katBrushes[] = {
    {9, Kick(7)}, {10, 43},     {11, Kick(6)}, {12, 44}, {13, 44},      {14, 44},
    {15, Kick(4)}, {16, Kick(3)}, {17, 44},    {19, Kick(2)}, {21, 44}, {22, 42},
    {35, Kick(1)}, {36, Kick(0)}, {37, 42},    {38, 44}, {40, 44}};
constexpr SRemap katSideStick[] = {
    {9, Kick(7)},  {10, 37},      {11, Kick(6)}, {12, 37},       {13, 37},      {14, 37},
    {15, Kick(5)}, {16, Kick(3)}, {17, 37},      {19, Kick(2)},  {21, 37},      {22, 37},
    {35, Kick(1)}, {36, Kick(0)}, {37, Snare(0)}, {38, 37},      {40, 37}};
// Hi-hat and ride swapped.
constexpr SRemap katSwapCymbals[] = {{18, 59}, {42, 51}, {46, 53}, {51, 42}, {53, 46}, {59, 18}};
// Every cymbal on the open hi-hat.
constexpr SRemap katOpenHiHat[] = {{18, 46}, {42, 46}, {51, 46}, {53, 46}, {59, 46}};
constexpr SRemap katCrash[] = {{18, 57}, {46, 49}};

// The position here is the index the owner selects by, so the order must stay. A missing entry
// would compile as a zero-filled table sending all keys to key 0.
constexpr STable kaoTables[CDrumTrackArrangement::sm_kuNumOfDrumMappingTables] = {
    Apply(Identity(), katStandard),
    Apply(Identity(), katPercussion),
    Apply(Identity(), katBrushes),
    Apply(Identity(), katSideStick),
    Apply(Apply(Identity(), katSideStick), katSwapCymbals),
    Apply(Apply(Identity(), katStandard), katSwapCymbals),
    Apply(Apply(Identity(), katStandard), katOpenHiHat),
    Apply(Apply(Identity(), katStandard), katCrash),
};

}  // namespace

// The row says which family member the pattern asks for, the column which designation is in force.
// Rows 0-3 are rotations of the same four keys, so within them two different members never fall
// together on one key. Column 0 with the standard remap leaves the kick keys as they were: 36
// gives row 0, which holds 36 there.
const BYTE CDrumTrackArrangement::sm_kaabyKickDesignations[sm_kuNumOfDesignationRows][sm_kuNumOfDesignations] = {
    {36, 35, 19, 16}, {35, 19, 16, 36}, {19, 16, 36, 35}, {16, 36, 35, 19},
    {75, 36, 35, 19}, {15, 36, 35, 19}, {11, 35, 19, 36}, {9, 19, 36, 35}};
// Built like the kick rows. The side stick table uses row 0 to turn key 37 into the snare, which
// is 38 under designation 0.
const BYTE CDrumTrackArrangement::sm_kaabySnareDesignations[sm_kuNumOfDesignationRows][sm_kuNumOfDesignations] = {
    {38, 40, 21, 17}, {40, 21, 17, 38}, {21, 17, 38, 40}, {17, 38, 40, 21},
    {14, 38, 40, 21}, {13, 40, 21, 17}, {12, 21, 17, 38}, {10, 17, 38, 40}};

const BYTE* CDrumTrackArrangement::GetRemapTable(unsigned uIndex) {
  VARIX_ASSERT(uIndex < sm_kuNumOfDrumMappingTables);
  return kaoTables[uIndex].m_aby;
}

BOOL CDrumTrackArrangement::SetOwner(CArrOwner* poOwner) {
  if (!poOwner) return FALSE;
  m_poOwner = poOwner;
  RefreshParameters();
  return TRUE;
}

void CDrumTrackArrangement::RefreshParameters() {
  if (!m_poOwner) return;
  m_poOwner->GetDrumRemap(m_tDrumRemap);
  // These indexes are used unchecked by MapKey on later notes, so they are tested here where they
  // arrive.
  VARIX_ASSERT(m_tDrumRemap.byDrumRemapTableIdx < sm_kuNumOfDrumMappingTables);
  VARIX_ASSERT(m_tDrumRemap.bySnareDesigTableIdx < 4);
  VARIX_ASSERT(m_tDrumRemap.byKickDesigTableIdx < 4);
  m_pkbyRemapTable = GetRemapTable(m_tDrumRemap.byDrumRemapTableIdx);
}

// With the standard table and kick designation 1, key 36 reads 0x80, which is row 0, and column 1
// gives 35. The result is final and is not looked up again, so 35 does not go on to its own row.
BYTE CDrumTrackArrangement::MapKey(BYTE byKey) const {
  VARIX_ASSERT(byKey < 128);
  const BYTE byRemap = m_pkbyRemapTable[byKey];
  if ((byRemap & sm_kbyFamilyFlag) == 0) return byRemap;
  const BYTE byRow = byRemap & sm_kbyRowMask;
  VARIX_ASSERT(byRow < sm_kuNumOfDesignationRows);
  const BYTE byNewKey = (byRemap & sm_kbySnareFlag)
                            ? sm_kaabySnareDesignations[byRow][m_tDrumRemap.bySnareDesigTableIdx]
                            : sm_kaabyKickDesignations[byRow][m_tDrumRemap.byKickDesigTableIdx];
  VARIX_ASSERT(byNewKey < 128);
  return byNewKey;
}

// On and off events share this mapping, and the velocity is left alone.
BOOL CDrumTrackArrangement::ProcessDrumNote(CLinkedEvent& roEvent) {
  roEvent.ModifyData1(MapKey(roEvent.GetData1()));
  return TRUE;
}
