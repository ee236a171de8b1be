#include "Varix/Kernel/SeqBase/Chord.h"

#include "Varix/Kernel/Utils/VarixAssert.h"

namespace {
constexpr int8_t X = CChord::kcNoInterval;
constexpr int8_t U = CChord::kcNoUpperTone;

// Row for the types that have no chord-tone word: matches no interval, so nothing is
// taken for a chord tone or a root.
constexpr int8_t kacNoUpperTones[CChord::knUpperTones] = {U, U, U, U};

constexpr BYTE kbyPitchClasses = 12;

// Corrections by a note's interval above the root: entry 2 the ninth, 5 the eleventh,
// 9 the thirteenth; 12-15 stay 0.
//                                                    0  1   2  3  4   5  6  7  8   9 10 11 12 13 14 15
constexpr int8_t kacTranspNone[16]                = {0, 0,  0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0};
constexpr int8_t kacTranspFlat9[16]               = {0, 0, -1, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0};
constexpr int8_t kacTranspSharp9[16]              = {0, 0,  1, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0};
constexpr int8_t kacTranspSharp11[16]             = {0, 0,  0, 0, 0,  1, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0};
constexpr int8_t kacTranspFlat9Sharp11[16]        = {0, 0, -1, 0, 0,  1, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0};
constexpr int8_t kacTranspSharp9Sharp11[16]       = {0, 0,  1, 0, 0,  1, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0};
constexpr int8_t kacTranspFlat13[16]              = {0, 0,  0, 0, 0,  0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0};
constexpr int8_t kacTranspFlat9Flat13[16]         = {0, 0, -1, 0, 0,  0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0};
constexpr int8_t kacTranspSharp9Flat13[16]        = {0, 0,  1, 0, 0,  0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0};
constexpr int8_t kacTranspSharp11Flat13[16]       = {0, 0,  0, 0, 0,  1, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0};
constexpr int8_t kacTranspFlat9Sharp11Flat13[16]  = {0, 0, -1, 0, 0,  1, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0};
constexpr int8_t kacTranspSharp9Sharp11Flat13[16] = {0, 0,  1, 0, 0,  1, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0};

BYTE Wrap(int32_t nValue) {
  const int32_t nRest = nValue % kbyPitchClasses;
  return static_cast<BYTE>(nRest < 0 ? nRest + kbyPitchClasses : nRest);
}
}  // namespace

//                                                type  0  1   2   3  4  5   6  7  8   9  10  11  12  13  14 15  16 17  18  19 20 21 22 23
const int8_t aakcChordIntervals[3][CChord::knChordTypes] = {
    /* third   */ {4, 4,  4,  4, X, X,  X, 3, 3,  3,  3,  3,  4,  4,  X, 3,  3, 4,  4,  4, X, X, 4, 3},
    /* fifth   */ {7, 7,  7,  6, 7, 7,  7, 7, 7,  7,  6,  7,  7,  6,  7, 6,  6, 8,  8,  8, 7, X, 6, 6},
    /* seventh */ {X, X, 11, 11, X, X, 11, X, X, 10, 10, 11, 10, 10, 10, X, 11, X, 10, 11, X, X, X, 9},
};

const int8_t aakcSoundedTones[CChord::knChordTypes][CChord::knSoundedTones] = {
    {0, 4, 7, X},   //  0 major triad
    {0, 4, 7, 9},   //  1 major sixth
    {0, 4, 7, 11},  //  2 major seventh
    {0, 4, 6, 11},  //  3 major seventh flat five
    {0, 5, 7, X},   //  4 suspended fourth
    {2, 4, 7, X},   //  5 root, second and fifth: the bass supplies the root
    {0, 5, 7, 11},  //  6 major seventh suspended fourth
    {0, 3, 7, X},   //  7 minor triad
    {0, 3, 7, 9},   //  8 minor sixth
    {0, 3, 7, 10},  //  9 minor seventh
    {0, 3, 6, 10},  // 10 minor seventh flat five
    {0, 3, 7, 11},  // 11 minor major seventh
    {0, 4, 7, 10},  // 12 dominant seventh
    {0, 4, 6, 10},  // 13 seventh flat five
    {0, 5, 7, 10},  // 14 seventh suspended fourth
    {0, 3, 6, X},   // 15 diminished triad
    {0, 3, 6, 11},  // 16 diminished major seventh
    {0, 4, 8, X},   // 17 augmented triad
    {0, 4, 8, 10},  // 18 augmented seventh
    {0, 4, 8, 11},  // 19 major seventh sharp five
    {0, 7, X, X},   // 20 root and fifth
    {0, X, X, X},   // 21 root alone
    {0, 4, 6, X},   // 22 major flat five
    {0, 3, 6, 9},   // 23 diminished seventh
};

// Byte 3 is the root marker: 0 only for the plain triads 0, 4 and 7.
const int8_t aakcUpperTones[CChord::knUpperToneTypes][CChord::knUpperTones] = {
    {U, U, U, 0},    //  0
    {4, 7, 9, U},    //  1
    {4, 7, 11, U},   //  2
    {4, 6, 11, U},   //  3
    {U, U, U, 0},    //  4
    {U, U, U, U},    //  5
    {5, 7, 11, U},   //  6
    {U, U, U, 0},    //  7
    {3, 7, 9, U},    //  8
    {3, 7, 10, U},   //  9
    {3, 6, 10, U},   // 10
    {3, 7, 11, U},   // 11
    {4, 7, 10, U},   // 12
    {4, 6, 10, U},   // 13
    {5, 7, 10, U},   // 14
    {3, 6, 10, U},   // 15 diminished triad: the row of type 10
    {3, 6, 11, U},   // 16
    {U, U, U, U},    // 17
    {4, 8, 10, U},   // 18
    {4, 8, 11, U},   // 19
};

const BYTE aakbyTensionNotes[CChord::knTensions][CChord::knTensionNotes] = {
    { 0,  0,  0,  0},  //  0: ninth 0, eleventh 0, thirteenth 0
    { 0,  0, 13, 13},  //  1: ninth 1, eleventh 0, thirteenth 0
    { 0,  0, 14, 14},  //  2: ninth 2, eleventh 0, thirteenth 0
    { 0,  0, 15, 15},  //  3: ninth 3, eleventh 0, thirteenth 0
    { 0,  0,  0,  0},  //  4: ninth 0, eleventh 1, thirteenth 0
    { 0,  0,  0,  0},  //  5: ninth 1, eleventh 1, thirteenth 0
    { 0,  0,  0,  0},  //  6: ninth 2, eleventh 1, thirteenth 0
    { 0,  0,  0,  0},  //  7: ninth 3, eleventh 1, thirteenth 0
    { 0,  0, 17,  0},  //  8: ninth 0, eleventh 2, thirteenth 0
    { 0, 13, 17, 13},  //  9: ninth 1, eleventh 2, thirteenth 0
    { 0, 14, 17, 14},  // 10: ninth 2, eleventh 2, thirteenth 0
    { 0, 15, 17, 15},  // 11: ninth 3, eleventh 2, thirteenth 0
    { 0,  0, 18,  0},  // 12: ninth 0, eleventh 3, thirteenth 0
    { 0, 13, 18, 13},  // 13: ninth 1, eleventh 3, thirteenth 0
    { 0, 14, 18, 14},  // 14: ninth 2, eleventh 3, thirteenth 0
    { 0, 15, 18, 15},  // 15: ninth 3, eleventh 3, thirteenth 0
    { 0,  0, 20,  0},  // 16: ninth 0, eleventh 0, thirteenth 1
    { 0, 13, 20, 13},  // 17: ninth 1, eleventh 0, thirteenth 1
    { 0, 14, 20, 14},  // 18: ninth 2, eleventh 0, thirteenth 1
    { 0, 15, 20, 15},  // 19: ninth 3, eleventh 0, thirteenth 1
    { 0,  0,  0,  0},  // 20: ninth 0, eleventh 1, thirteenth 1
    { 0,  0,  0,  0},  // 21: ninth 1, eleventh 1, thirteenth 1
    { 0,  0,  0,  0},  // 22: ninth 2, eleventh 1, thirteenth 1
    { 0,  0,  0,  0},  // 23: ninth 3, eleventh 1, thirteenth 1
    { 0, 17, 20,  0},  // 24: ninth 0, eleventh 2, thirteenth 1
    {13, 17, 20, 13},  // 25: ninth 1, eleventh 2, thirteenth 1
    {14, 17, 20, 14},  // 26: ninth 2, eleventh 2, thirteenth 1
    {15, 17, 20, 15},  // 27: ninth 3, eleventh 2, thirteenth 1
    {18,  0, 20,  0},  // 28: ninth 0, eleventh 3, thirteenth 1
    {18, 13, 20, 13},  // 29: ninth 1, eleventh 3, thirteenth 1
    {18, 14, 20, 14},  // 30: ninth 2, eleventh 3, thirteenth 1
    {18, 15, 20, 15},  // 31: ninth 3, eleventh 3, thirteenth 1
    { 0,  0, 21,  0},  // 32: ninth 0, eleventh 0, thirteenth 2
    { 0, 13, 21, 13},  // 33: ninth 1, eleventh 0, thirteenth 2
    { 0, 14, 21, 14},  // 34: ninth 2, eleventh 0, thirteenth 2
    { 0, 15, 21, 15},  // 35: ninth 3, eleventh 0, thirteenth 2
    { 0,  0,  0,  0},  // 36: ninth 0, eleventh 1, thirteenth 2
    { 0,  0,  0,  0},  // 37: ninth 1, eleventh 1, thirteenth 2
    { 0,  0,  0,  0},  // 38: ninth 2, eleventh 1, thirteenth 2
    { 0,  0,  0,  0},  // 39: ninth 3, eleventh 1, thirteenth 2
    { 0, 17, 21,  0},  // 40: ninth 0, eleventh 2, thirteenth 2
    {13, 17, 21, 13},  // 41: ninth 1, eleventh 2, thirteenth 2
    {14, 17, 21, 14},  // 42: ninth 2, eleventh 2, thirteenth 2
    {15, 17, 21, 15},  // 43: ninth 3, eleventh 2, thirteenth 2
    {18,  0, 21,  0},  // 44: ninth 0, eleventh 3, thirteenth 2
    {18, 13, 21, 13},  // 45: ninth 1, eleventh 3, thirteenth 2
    {18, 14, 21, 14},  // 46: ninth 2, eleventh 3, thirteenth 2
    {18, 15, 21, 15},  // 47: ninth 3, eleventh 3, thirteenth 2
};

// A natural ninth, a plain eleventh and a natural thirteenth need no correction; eleventh
// code 1 rows are all zero whatever the other codes say.
const int8_t* const akpkcTranspTension[CChord::knTensions] = {
    kacTranspNone,                 //  0
    kacTranspFlat9,                //  1
    kacTranspNone,                 //  2
    kacTranspSharp9,               //  3
    kacTranspNone,                 //  4
    kacTranspNone,                 //  5
    kacTranspNone,                 //  6
    kacTranspNone,                 //  7
    kacTranspNone,                 //  8
    kacTranspFlat9,                //  9
    kacTranspNone,                 // 10
    kacTranspSharp9,               // 11
    kacTranspSharp11,              // 12
    kacTranspFlat9Sharp11,         // 13
    kacTranspSharp11,              // 14
    kacTranspSharp9Sharp11,        // 15
    kacTranspFlat13,               // 16
    kacTranspFlat9Flat13,          // 17
    kacTranspFlat13,               // 18
    kacTranspSharp9Flat13,         // 19
    kacTranspNone,                 // 20
    kacTranspNone,                 // 21
    kacTranspNone,                 // 22
    kacTranspNone,                 // 23
    kacTranspFlat13,               // 24
    kacTranspFlat9Flat13,          // 25
    kacTranspFlat13,               // 26
    kacTranspSharp9Flat13,         // 27
    kacTranspSharp11Flat13,        // 28
    kacTranspFlat9Sharp11Flat13,   // 29
    kacTranspSharp11Flat13,        // 30
    kacTranspSharp9Sharp11Flat13,  // 31
    kacTranspNone,                 // 32
    kacTranspFlat9,                // 33
    kacTranspNone,                 // 34
    kacTranspSharp9,               // 35
    kacTranspNone,                 // 36
    kacTranspNone,                 // 37
    kacTranspNone,                 // 38
    kacTranspNone,                 // 39
    kacTranspNone,                 // 40
    kacTranspFlat9,                // 41
    kacTranspNone,                 // 42
    kacTranspSharp9,               // 43
    kacTranspSharp11,              // 44
    kacTranspFlat9Sharp11,         // 45
    kacTranspSharp11,              // 46
    kacTranspSharp9Sharp11,        // 47
};

CChord::CChord(EChordType eType, BYTE byRoot, BYTE byBass, BYTE byTension)
    : m_dwWord(0) {
  SetType(eType);
  SetRoot(byRoot);
  SetBass(byBass);
  SetTension(byTension);
}

bool CChord::IsValidWord(DWORD dwWord) {
  if (dwWord == kdwNoChord) {
    return true;
  }
  const CChord chord(dwWord);
  const DWORD dwUsedBits = 0xFF0F0F00u | kbyTensionMask;
  return (dwWord & ~dwUsedBits) == 0 && chord.GetType() < knChordTypes &&
         chord.GetRoot() < kbyPitchClasses && chord.GetBass() < kbyPitchClasses &&
         chord.GetTension() < knTensions;
}

void CChord::SetType(EChordType eType) {
  AssertChordType(eType);
  m_dwWord = (m_dwWord & 0x00FFFFFFu) | (static_cast<DWORD>(eType) << 24);
}

void CChord::SetRoot(BYTE byRoot) {
  VARIX_ASSERT(byRoot < kbyPitchClasses);
  m_dwWord = (m_dwWord & ~0x00000F00u) | (static_cast<DWORD>(byRoot) << 8);
}

void CChord::SetBass(BYTE byBass) {
  VARIX_ASSERT(byBass < kbyPitchClasses);
  m_dwWord = (m_dwWord & ~0x000F0000u) | (static_cast<DWORD>(byBass) << 16);
}

void CChord::SetTension(BYTE byTension) {
  VARIX_ASSERT(byTension < knTensions);
  m_dwWord = (m_dwWord & ~static_cast<DWORD>(kbyTensionMask)) | byTension;
}

void CChord::SetNinth(BYTE byCode) {
  VARIX_ASSERT(byCode <= 3);
  SetTension(static_cast<BYTE>((GetTension() & ~kbyNinthMask) | byCode));
}

void CChord::SetEleventh(BYTE byCode) {
  VARIX_ASSERT(byCode <= 3);
  SetTension(static_cast<BYTE>((GetTension() & ~kbyEleventhMask) | (byCode << 2)));
}

void CChord::SetThirteenth(BYTE byCode) {
  VARIX_ASSERT(byCode <= 2);
  SetTension(static_cast<BYTE>((GetTension() & ~kbyThirteenthMask) | (byCode << 4)));
}

CChord CChord::Transposed(int32_t nSemitones) const {
  if (IsNull()) {
    return *this;
  }
  CChord moved(*this);
  moved.SetRoot(Wrap(GetRoot() + nSemitones % kbyPitchClasses));
  moved.SetBass(Wrap(GetBass() + nSemitones % kbyPitchClasses));
  return moved;
}

int8_t CChord::GetThirdInterval(EChordType eType) {
  AssertChordType(eType);
  return aakcChordIntervals[0][eType];
}

int8_t CChord::GetFifthInterval(EChordType eType) {
  AssertChordType(eType);
  return aakcChordIntervals[1][eType];
}

int8_t CChord::GetSeventhInterval(EChordType eType) {
  AssertChordType(eType);
  return aakcChordIntervals[2][eType];
}

const int8_t* CChord::GetSoundedTones(EChordType eType) {
  AssertChordType(eType);
  return aakcSoundedTones[eType];
}

bool CChord::HasUpperTones(EChordType eType) {
  AssertChordType(eType);
  return eType < knUpperToneTypes;
}

const int8_t* CChord::GetUpperTones(EChordType eType) {
  return HasUpperTones(eType) ? aakcUpperTones[eType] : kacNoUpperTones;
}

const BYTE* CChord::GetTensionNotes(BYTE byTension) {
  VARIX_ASSERT(byTension < knTensions);
  return aakbyTensionNotes[byTension];
}

const int8_t* CChord::GetTranspTension(BYTE byTension) {
  VARIX_ASSERT(byTension < knTensions);
  return akpkcTranspTension[byTension];
}

void CChord::AssertChordType(EChordType eType) {
  VARIX_ASSERT(eType != typeNull);
  VARIX_ASSERT(eType < knChordTypes);
}
