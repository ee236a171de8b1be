#pragma once
// Note transposition tables: how a pattern note recorded over a reference chord moves onto
// the current chord. Indexed by table, reference chord type, the note's interval above the
// reference root and the current chord type. Each byte holds two signed 4-bit offsets: the
// high nibble for bass tracks, the low nibble for chord tracks.
#include <cstdint>

#include "Varix/Kernel/SeqBase/Chord.h"
#include "Varix/Kernel/Utils/VarixTypes.h"

constexpr unsigned g_kuNumberOfNTTs = 4;
constexpr int g_knIntervals = 12;

// One row: the 12 intervals of one reference type, each with one byte per current type.
typedef BYTE TNTTRow[g_knIntervals][CChord::knChordTypes];
// Mode-1 block of a reference type: per root difference (current root - reference root,
// 0-11) the step of each interval onto a tone of the new root's chord.
typedef int8_t TNTTModeBlock[g_knIntervals][g_knIntervals];

struct SNTTables {
  TNTTRow m_aatRows[g_kuNumberOfNTTs][CChord::knChordTypes];
};
struct SNTTModeTable {
  TNTTModeBlock m_atBlocks[CChord::knChordTypes];
};

// Built once during static initialisation from the chord tables; read-only afterwards.
extern const SNTTables g_koNTTables;
extern const SNTTModeTable g_koNTTMode1;

// The offset held in a table byte: nibble shift 0 reads the bass offset, 4 the chord offset.
inline int NTTOffset(BYTE byEntry, unsigned uNibbleShift) {
  return static_cast<int8_t>(static_cast<BYTE>(byEntry << uNibbleShift)) >> 4;
}
