/*
 * Checks how a guitar fingering is picked for a chord and what follows from it: shift along the
 * neck, pitch of each string, string roles and the displayed neck state. Inputs go in first, then
 * the chord, then ComputeChordParams turns them into a voicing that the getters report.
 * Hand-worked tables pin down single cases, while sweeps over types, roots, capos and positions
 * hold the voicings to interval rules. The lookup tables derived from the shape records are static
 * and shared between guitars, so tests that read them directly construct a guitar first. The death
 * tests at the end cover the preconditions.
 */
#include "Varix/Libs/ArrLib/GtrChordShapes.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <ostream>
#include <set>
#include <string>

namespace {

using Shapes = CGtrChordShapes;
using Pitches = std::array<int, 6>;
using Frets = std::array<int, 6>;

CChord Chord(int nType, int nRoot, int nTension = 0) {
  // The root is passed for both the second and the third constructor argument.
  return CChord(static_cast<CChord::EChordType>(nType), static_cast<BYTE>(nRoot),
                static_cast<BYTE>(nRoot), static_cast<BYTE>(nTension));
}

// A voiced guitar with the given inputs.
Shapes Voice(CChord chord, int nCapo = 0, int nPosition = 0, int nStringSet = 0) {
  // Capo and position must be set before ComputeChordParams, which reads them while choosing the
  // shape. A test that changes either one on the returned guitar has to call ComputeChordParams
  // again to see the effect.
  Shapes shapes;
  shapes.SetCapo(static_cast<int8_t>(nCapo));
  shapes.SetPosition(static_cast<int8_t>(nPosition));
  shapes.SetStringSet(nStringSet);
  shapes.SetResultingChord(chord);
  shapes.ComputeChordParams();
  return shapes;
}

Pitches PitchesOf(const Shapes& shapes) {
  // Widened to int so that a mismatch prints as numbers, and collected whole so that one
  // comparison covers the six strings.
  Pitches an{};
  for (int s = 0; s < 6; ++s) an[s] = shapes.GetChordPitch(static_cast<int8_t>(s));
  return an;
}

struct SNeck {
  int nCapo, nBarre;
  Frets anFrets;
};

SNeck NeckOf(const Shapes& shapes) {
  // The 0xEE fill marks outputs that GetNeckState fails to write: such a value would read back as
  // 238, which no expected capo, barre or fret equals.
  BYTE byCapo = 0xEE, byBarre = 0xEE;
  BYTE abyFrets[6] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  shapes.GetNeckState(byCapo, byBarre, abyFrets);
  SNeck neck{byCapo, byBarre, {}};
  for (int s = 0; s < 6; ++s) neck.anFrets[s] = abyFrets[s];
  return neck;
}

// ---- Voicings worked out by hand from the shape records ----

struct SVoicingCase {
  // String 0 is the highest (open pitch 64) and string 5 the lowest (open pitch 40). In anPitch,
  // -1 is a string the chord does not sound; in the role fields, -1 means that no string has the
  // role.
  const char* pszName;
  int nType, nRoot, nTension, nCapo, nPosition;
  int nShape, nShift;
  Pitches anPitch;
  int nAltBassString, nAltBassPitch, nRootString, nUpperRootString, nFifthString;
};

// A pitch is open string plus fret plus shift. Shape 0 has frets 0 1 0 2 3 and a flagged 3, so C
// at shift 0 gives 64, 60, 55, 52, 48. The flagged string stays -1 in the pitches and instead
// supplies the alternate bass, 40 + 3 = 43. At shift 12 the same shape gives 76, 72, 67, 64, 60
// and a bass of 55.
const SVoicingCase kaVoicings[] = {
    // C major up the neck: shapes 0, 4, 2, 1, 0; the open G shape (3) is never a position.
    {"C", 0, 0, 0, 0, 0, 0, 0, {64, 60, 55, 52, 48, -1}, 5, 43, 4, 1, 2},
    {"C pos 1", 0, 0, 0, 0, 1, 4, 3, {67, 64, 60, 55, 48, -1}, 5, 43, 4, 2, 3},
    {"C pos 2", 0, 0, 0, 0, 2, 2, 8, {72, 67, 64, 60, 55, 48}, 4, 55, 5, 3, 4},
    {"C pos 3", 0, 0, 0, 0, 3, 1, 10, {76, 72, 67, 60, -1, -1}, 4, 55, 3, 1, 2},
    {"C pos 4", 0, 0, 0, 0, 4, 0, 12, {76, 72, 67, 64, 60, -1}, 5, 55, 4, 1, 2},
    {"C pos 5", 0, 0, 0, 0, 5, 0, 12, {76, 72, 67, 64, 60, -1}, 5, 55, 4, 1, 2},
    {"C pos 100", 0, 0, 0, 0, 100, 0, 12, {76, 72, 67, 64, 60, -1}, 5, 55, 4, 1, 2},
    {"C pos -3", 0, 0, 0, 0, -3, 0, 0, {64, 60, 55, 52, 48, -1}, 5, 43, 4, 1, 2},
    // Capo 2: fingered as A# behind the capo.
    {"C capo 2", 0, 0, 0, 2, 0, 4, 3, {67, 64, 60, 55, 48, -1}, 5, 43, 4, 2, 3},
    // Capo 11 leaves no room for a position step; capo 12 and up skips positions.
    {"C capo 11 pos 1", 0, 0, 0, 11, 1, 0, 12, {76, 72, 67, 64, 60, -1}, 5, 55, 4, 1, 2},
    {"C capo 12 pos 2", 0, 0, 0, 12, 2, 0, 12, {76, 72, 67, 64, 60, -1}, 5, 55, 4, 1, 2},
    {"D# capo 3", 0, 3, 0, 3, 0, 0, 3, {67, 63, 58, 55, 51, -1}, 5, 46, 4, 1, 2},
    // The open G shape: root on the low E, fifth on the D string, upper root on the G string.
    {"G", 0, 7, 0, 0, 0, 3, 0, {67, 62, 55, 50, 47, 43}, 3, 50, 5, 2, 3},
    {"G add9 (row 0)", 0, 7, 2, 0, 0, 89, 3, {67, 62, 59, 57, 50, 43}, 4, 50, 5, 0, 4},
    {"G add11 (row 1)", 0, 7, 8, 0, 0, 183, 0, {-1, 60, 55, 50, 47, 43}, 3, 50, 5, 2, 3},
    // Tension values without a row of the type fall back to the chord-type table.
    {"G flat 9", 0, 7, 1, 0, 0, 3, 0, {67, 62, 55, 50, 47, 43}, 3, 50, 5, 2, 3},
    {"Gmaj7b5 9", 3, 7, 2, 0, 0, 17, 2, {66, 61, 59, 55, -1, -1}, 1, 61, 3, 3, 1},
    {"F", 0, 5, 0, 0, 0, 2, 1, {65, 60, 57, 53, 48, 41}, 4, 48, 5, 3, 4},
    {"F6 barre", 1, 5, 0, 0, 0, 8, 0, {65, 62, 57, 53, -1, 41}, 4, 48, 5, 3, -1},
    {"Am", 7, 9, 0, 0, 0, 33, 0, {64, 60, 57, 52, 45, -1}, 5, 40, 4, 2, 3},
    {"Bm", 7, 11, 0, 0, 0, 33, 2, {66, 62, 59, 54, 47, -1}, 5, 42, 4, 2, 3},
    {"D7", 12, 2, 0, 0, 0, 49, 0, {66, 60, 57, 50, -1, -1}, 4, 45, 3, 3, 2},
    {"Gm(maj7)", 11, 7, 0, 0, 0, 83, 0, {66, 62, 58, 50, -1, 43}, 3, 50, 5, 5, 3},
    {"F#m(maj7) barre 2", 11, 6, 0, 0, 0, 84, 0, {-1, 65, 57, 54, 49, 42}, 4, 49, 5, 3, 4},
    {"Ddim", 15, 2, 0, 0, 0, 85, 0, {65, 62, 56, 50, -1, -1}, 2, 56, 3, 1, 2},
    // Root alone: one string, no fifth and, without a flagged string, no alternate bass.
    {"A root alone", 21, 9, 0, 0, 0, 75, 0, {-1, -1, -1, -1, 45, -1}, -1, -1, 4, 4, -1},
    {"E root alone", 21, 4, 0, 0, 0, 76, 0, {-1, -1, -1, -1, -1, 40}, -1, -1, 5, 5, -1},
};

// gtest finds this overload by argument-dependent lookup, so it must stay in the namespace of the
// struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const SVoicingCase& k, std::ostream* pOut) { *pOut << k.pszName; }

class GtrVoicing : public testing::TestWithParam<SVoicingCase> {};

TEST_P(GtrVoicing, ShapeShiftPitchesAndStringRoles) {
  const SVoicingCase& k = GetParam();
  const Shapes shapes = Voice(Chord(k.nType, k.nRoot, k.nTension), k.nCapo, k.nPosition);
  // Fatal on purpose, since the next line dereferences the shape.
  ASSERT_NE(shapes.GetShape(), nullptr);
  EXPECT_EQ(shapes.GetShape()->m_id, k.nShape);
  EXPECT_EQ(shapes.GetShift(), k.nShift);
  EXPECT_EQ(PitchesOf(shapes), k.anPitch);
  EXPECT_EQ(shapes.GetAltBassString(), k.nAltBassString);
  EXPECT_EQ(shapes.GetAltBassPitch(), k.nAltBassPitch);
  EXPECT_EQ(shapes.GetRootString(), k.nRootString);
  EXPECT_EQ(shapes.GetUpperRootString(), k.nUpperRootString);
  EXPECT_EQ(shapes.GetFifthString(), k.nFifthString);
}

INSTANTIATE_TEST_SUITE_P(Cases, GtrVoicing, testing::ValuesIn(kaVoicings),
                         [](const testing::TestParamInfo<SVoicingCase>& info) {
                           // gtest accepts only letters, digits and underscores in a test name and
                           // requires names to be unique. Replacing characters can make two names
                           // equal, so the index is appended: "C pos -3", at index 7, becomes
                           // C_pos__3_7.
                           std::string name;
                           for (const char* p = info.param.pszName; *p; ++p) {
                             // isalnum is undefined for negative values other than EOF, hence the
                             // cast of a possibly signed char.
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           }
                           return name + "_" + std::to_string(info.index);
                         });

// ---- Every type, root, tension row, capo and position ----

// Pitch classes above the root that a chord of the type, with the tension, may sound.
std::set<int> AllowedIntervals(int nType, int nTension) {
  // The root is allowed from the start, whatever the tone table lists.
  std::set<int> an{0};
  const int8_t* pcTones = CChord::GetSoundedTones(static_cast<CChord::EChordType>(nType));
  for (int i = 0; i < CChord::knSoundedTones; ++i) {
    // Negative entries are unused slots. The others are folded into one octave to match what
    // Interval returns.
    if (pcTones[i] >= 0) an.insert(pcTones[i] % 12);
  }
  // The tension packs three two-bit fields: ninth in bits 0-1, eleventh in bits 2-3, thirteenth in
  // bits 4-5. Each array maps a field value to semitones above the root, with -1 for nothing to
  // add. Tension 8 has eleventh field 2 and allows interval 5; tension 47 has fields 3, 3 and 2
  // and allows 3, 6 and 9.
  const int kanNinth[] = {-1, 1, 2, 3}, kanEleventh[] = {-1, -1, 5, 6}, kanThirteenth[] = {-1, 8, 9, -1};
  for (int n : {kanNinth[nTension & 3], kanEleventh[(nTension >> 2) & 3], kanThirteenth[(nTension >> 4) & 3]}) {
    if (n >= 0) an.insert(n);
  }
  return an;
}

// A few shapes of the library sound tones outside the chord they are picked for: shapes
// shared with a neighbouring tension, an alternate bass on a non-chord tone, one ninth shape
// without its root. Every other shape is held to its chord.
const std::set<int> kanTensionShapesBeyondTheChord = {121, 122, 145, 146, 156, 160, 170, 174};
const std::set<int> kanAltBassBeyondTheChord = {16, 111};
const std::set<int> kanShapesWithoutRoot = {196};

// 120 is a multiple of 12, so it keeps the dividend from going negative without changing the
// result. Pitch 43 over root 7 gives 156 % 12 = 0, the root itself.
int Interval(int nPitch, int nRoot) { return (nPitch - nRoot + 120) % 12; }

// Every shape handed out sounds tones of the chord it was picked for, holds its root on the
// root string and its fifth on the fifth string, never lies below the capo and keeps every
// pitch a MIDI key.
void CheckVoicing(int nType, int nRoot, int nTension, int nCapo, int nPosition) {
  // Adds the combination to each failure message below; the sweeps call this in nested loops,
  // where a bare line number would not tell which chord failed.
  SCOPED_TRACE(testing::Message() << "type " << nType << " root " << nRoot << " tension "
                                  << nTension << " capo " << nCapo << " position " << nPosition);
  const Shapes shapes = Voice(Chord(nType, nRoot, nTension), nCapo, nPosition);
  // A fatal failure here leaves only this function, so the calling sweep goes on with its next
  // combination.
  ASSERT_NE(shapes.GetShape(), nullptr);
  const int nShape = shapes.GetShape()->m_id;
  const std::set<int> anAllowed = AllowedIntervals(nType, nTension);
  EXPECT_GE(shapes.GetShift(), nCapo);
  for (int s = 0; s < 6; ++s) {
    const int nPitch = shapes.GetChordPitch(static_cast<int8_t>(s));
    // A silent string has no pitch class to check.
    if (nPitch == -1) continue;
    EXPECT_LE(nPitch, 127);
    // The exemption goes by shape id and covers only the tone check; the range, root and fifth
    // checks still apply to these shapes.
    if (kanTensionShapesBeyondTheChord.count(nShape) == 0) {
      EXPECT_EQ(anAllowed.count(Interval(nPitch, nRoot)), 1u)
          << "shape " << nShape << " string " << s << " pitch " << nPitch;
    }
  }
  if (shapes.GetAltBassString() != -1 && kanAltBassBeyondTheChord.count(nShape) == 0) {
    EXPECT_EQ(anAllowed.count(Interval(shapes.GetAltBassPitch(), nRoot)), 1u)
        << "shape " << nShape << " alternate bass " << int(shapes.GetAltBassPitch());
  }
  if (kanShapesWithoutRoot.count(nShape) == 0) {
    // Must stay fatal and ahead of the pitch lookups: GetChordPitch asserts on string -1, which
    // would abort the whole test program instead of failing one check.
    ASSERT_NE(shapes.GetRootString(), -1) << "shape " << nShape;
    EXPECT_EQ(Interval(shapes.GetChordPitch(shapes.GetRootString()), nRoot), 0);
    EXPECT_EQ(Interval(shapes.GetChordPitch(shapes.GetUpperRootString()), nRoot), 0);
  }
  // Some shapes have no string for the fifth, such as the F6 barre, and report -1. The expected
  // interval depends on the type: for Ddim, string 2 sounds 56, which is 6 semitones above D
  // rather than 7.
  if (shapes.GetFifthString() != -1) {
    const int nFifth = CChord::GetFifthInterval(static_cast<CChord::EChordType>(nType));
    EXPECT_EQ(Interval(shapes.GetChordPitch(shapes.GetFifthString()), nRoot), nFifth);
  }
}

TEST(GtrChordShapes, EveryTypeAndRootSoundsItsChordAtEveryCapoAndPosition) {
  for (int nType = 0; nType < CChord::knChordTypes; ++nType) {
    for (int nRoot = 0; nRoot < 12; ++nRoot) {
      // Capos 11 and 12 lie on either side of the point where position steps are skipped, and 24
      // is the highest capo that SetCapo keeps.
      for (int nCapo : {0, 1, 5, 11, 12, 24}) {
        for (int nPosition = 0; nPosition <= 5; ++nPosition) {
          CheckVoicing(nType, nRoot, 0, nCapo, nPosition);
        }
      }
    }
  }
}

TEST(GtrChordShapes, EveryTensionRowAndRootSoundsItsChord) {
  for (int nRow = 0; nRow < Shapes::sk_numOfTensChords; ++nRow) {
    const Shapes::STensChord& rRow = Shapes::sk_tensChords[nRow];
    // Packs the row's three fields the way AllowedIntervals unpacks them: an eleventh of 2 alone
    // gives 8.
    const int nTension = rRow.m_ninth + 4 * rRow.m_eleventh + 16 * rRow.m_thirteenth;
    for (int nRoot = 0; nRoot < 12; ++nRoot) {
      CheckVoicing(rRow.m_type, nRoot, nTension, 0, 0);
      const Shapes shapes = Voice(Chord(rRow.m_type, nRoot, nTension));
      // The interval checks alone would also accept a suitable shape from the chord-type table.
      // Comparing the id proves that the lookup found this very row.
      EXPECT_EQ(shapes.GetShape()->m_id, rRow.m_shapes[nRoot]) << "row " << nRow;
    }
  }
}

// ---- Table constants ----

TEST(GtrChordShapes, TableSpotChecks) {
  Shapes shapes;  // prepares the sorted index
  EXPECT_EQ((std::array<int8_t, 6>{64, 59, 55, 50, 45, 40}),
            (std::array<int8_t, 6>{Shapes::sk_openStringPitch[0], Shapes::sk_openStringPitch[1],
                                   Shapes::sk_openStringPitch[2], Shapes::sk_openStringPitch[3],
                                   Shapes::sk_openStringPitch[4], Shapes::sk_openStringPitch[5]}));
  struct SCell { int nType, nRoot, nShape; };
  for (const SCell& k : {SCell{0, 7, 3}, SCell{1, 1, 10}, SCell{5, 5, 208}, SCell{11, 6, 84},
                         SCell{11, 7, 83}, SCell{15, 2, 85}, SCell{16, 0, 82}, SCell{23, 11, 81}}) {
    EXPECT_EQ(Shapes::sk_chordTypeShapes[k.nType][k.nRoot], k.nShape) << k.nType << "/" << k.nRoot;
  }
  EXPECT_EQ(Shapes::sk_tensChords[36].m_shapes[7], 143);
  EXPECT_EQ(Shapes::sk_tensChords[51].m_type, 19);
  EXPECT_EQ(Shapes::sk_tensChords[51].m_shapes[0], 203);
  // Shape records by id: barre offset, base root and frets, flagged and silent strings.
  struct SRecord { int nId, nBarre, nBase; std::array<int, 6> anFrets; };
  // As a byte, -1 is 0xFF and so also has the high bit set. Code that tests for the flag has to
  // tell a silent string from a flagged one.
  constexpr int X = -1;
  // Builds a flagged fret as the signed byte stored in the record: B(3) is 0x83, which reads back
  // as -125.
  auto B = [](int f) { return static_cast<int>(static_cast<int8_t>(0x80 | f)); };
  for (const SRecord& k : {SRecord{0, 0, 0, {0, 1, 0, 2, 3, B(3)}},
                           SRecord{43, -1, 5, {1, 0, 1, 1, B(2), 1}},
                           SRecord{84, 2, 6, {X, 6, 2, 4, 4, 2}},
                           SRecord{88, 0, 0, {3, 3, 0, 2, 3, B(3)}},
                           SRecord{107, 1, 10, {1, 1, 3, 3, 1, B(1)}},
                           SRecord{209, 0, 4, {0, 0, 0, 2, 0, 0}}}) {
    // An id is not a position in sk_shapes, so the record is reached through the sorted index.
    const Shapes::SShape& rShape = Shapes::sk_shapes[Shapes::GetSortedShape(static_cast<WORD>(k.nId))];
    EXPECT_EQ(rShape.m_id, k.nId);
    EXPECT_EQ(rShape.m_barreOffset, k.nBarre) << k.nId;
    EXPECT_EQ(rShape.m_baseRoot, k.nBase) << k.nId;
    for (int s = 0; s < 6; ++s) EXPECT_EQ(rShape.m_frets[s], k.anFrets[s]) << k.nId << " string " << s;
  }
}

TEST(GtrChordShapes, EveryNamedShapeHasARecord) {
  Shapes shapes;  // prepares the sorted index
  // The range check is fatal so that an id outside the index is never looked up. It returns from
  // the lambda only, and the loops carry on with the next cell.
  auto CheckId = [](int nId) {
    ASSERT_LT(nId, Shapes::sk_maxShapeID);
    // Ids 86 and 87 have no record, so no table cell may name them.
    EXPECT_NE(nId, 86);
    EXPECT_NE(nId, 87);
    EXPECT_EQ(Shapes::sk_shapes[Shapes::GetSortedShape(static_cast<WORD>(nId))].m_id, nId);
  };
  for (const auto& rRow : Shapes::sk_chordTypeShapes) for (BYTE byId : rRow) CheckId(byId);
  for (const auto& rRow : Shapes::sk_tensChords) for (WORD wId : rRow.m_shapes) CheckId(wId);
}

TEST(GtrChordShapes, DerivedTables) {
  Shapes shapes;  // the first guitar prepares them
  struct SFirst { int nType, nFirst; };
  // Gives the first tension row of a type, or -1 for a type without rows. Type 3 has none, which
  // is why Gmaj7b5 with a ninth is voiced from the chord-type table.
  for (const SFirst& k : {SFirst{0, 0}, SFirst{1, 3}, SFirst{2, 5}, SFirst{3, -1}, SFirst{6, 9},
                          SFirst{7, 14}, SFirst{12, 27}, SFirst{13, 37}, SFirst{15, -1},
                          SFirst{19, 48}, SFirst{20, -1}, SFirst{23, -1}}) {
    EXPECT_EQ(Shapes::GetTensChordsFirst(k.nType), k.nFirst) << k.nType;
  }
  // Use counts: named cells less one; one cell only means an open form that does not move.
  struct SUse { int nId, nCount; };
  // Shape 183 fills 12 cells and counts 11. Ids 86 and 87 are named nowhere and stay at -1.
  for (const SUse& k : {SUse{3, 0}, SUse{0, 1}, SUse{4, 2}, SUse{2, 3}, SUse{183, 11},
                        SUse{145, 15}, SUse{86, -1}, SUse{87, -1}, SUse{208, 0}}) {
    EXPECT_EQ(Shapes::GetShapeUseCount(static_cast<WORD>(k.nId)), k.nCount) << k.nId;
  }
  // Up to the gap at 86 and 87 the index equals the id; beyond it the index is two lower, so 88
  // maps to 86 and 209 to 207.
  EXPECT_EQ(Shapes::GetSortedShape(85), 85);
  EXPECT_EQ(Shapes::GetSortedShape(88), 86);
  EXPECT_EQ(Shapes::GetSortedShape(209), 207);
  EXPECT_EQ(Shapes::GetCompoundTension(1).m_type, 0);
  EXPECT_EQ(Shapes::GetCompoundTension(1).m_tension, 8);
  // 47 is 3 + 4 * 3 + 16 * 2, the row's ninth, eleventh and thirteenth in one number.
  EXPECT_EQ(Shapes::GetCompoundTension(35).m_tension, 47);
  EXPECT_EQ(Shapes::GetCompoundTension(51).m_type, 19);
  EXPECT_EQ(Shapes::GetCompoundTension(51).m_tension, 15);
}

TEST(GtrChordShapes, PreparationRunsOnceAndCanBeRedone) {
  Shapes first;
  Shapes second;  // a second guitar leaves the prepared tables as they are
  // Counting the 12 cells of shape 183 a second time on top of the first would give 23 here.
  EXPECT_EQ(Shapes::GetShapeUseCount(183), 11);
  Shapes::ResetStaticData();
  EXPECT_EQ(Shapes::GetTensChordsFirst(1), -1);
  // Also leaves the shared static tables prepared for whatever runs next in the process.
  Shapes::InitStaticData();
  EXPECT_EQ(Shapes::GetTensChordsFirst(1), 3);
  EXPECT_EQ(Shapes::GetShapeUseCount(183), 11);
  EXPECT_EQ(Shapes::GetSortedShape(209), 207);
}

// ---- String sets and ranges ----

TEST(GtrChordShapes, StringRangeSelectsTheStringSetRow) {
  struct SRange { int nFirst, nSecond, nRow; };
  // A range runs from string nFirst to string nSecond + 1, so (1, 2) covers strings 1-3, which is
  // row 8, and (4, 4) covers strings 4-5, row 10. Each value is clamped before the order is
  // checked: (9, 9) becomes (4, 4), while (5, 1) becomes (4, 1), which runs backwards and selects
  // row 0, all strings.
  for (const SRange& k : {SRange{0, 0, 14}, SRange{0, 4, 0}, SRange{1, 2, 8}, SRange{1, 4, 1},
                          SRange{0, 3, 2}, SRange{4, 4, 10}, SRange{2, 1, 0}, SRange{4, 0, 0},
                          // Out of range from style data: clamped to 0..4.
                          SRange{5, 1, 0}, SRange{9, 9, 10}, SRange{0, 7, 0}, SRange{-1, 0, 14},
                          SRange{1, -5, 0}}) {
    Shapes shapes;
    shapes.SetStringRange(k.nFirst, k.nSecond);
    EXPECT_EQ(shapes.GetStringSet(), k.nRow) << k.nFirst << ", " << k.nSecond;
  }
}

TEST(GtrChordShapes, StringSetRowsCoverTheirStrings) {
  // Lowest and highest string of each row: all, five, four, three, then two strings.
  const int kaanSpan[15][2] = {{0, 5}, {1, 5}, {0, 4}, {2, 5}, {1, 4}, {0, 3}, {3, 5}, {2, 4},
                               {1, 3}, {0, 2}, {4, 5}, {3, 4}, {2, 3}, {1, 2}, {0, 1}};
  for (int nRow = 0; nRow < 15; ++nRow) {
    Shapes shapes;
    shapes.SetStringSet(nRow);
    for (int s = 0; s < 6; ++s) {
      // Compares membership both ways, so a row that takes in a string outside its span fails as
      // well as one that misses a string.
      EXPECT_EQ(shapes.IsStringInSet(static_cast<int8_t>(s)),
                s >= kaanSpan[nRow][0] && s <= kaanSpan[nRow][1])
          << "row " << nRow << " string " << s;
    }
  }
}

TEST(GtrChordShapes, StringSetOutOfRangeTakesAllStrings) {
  for (int nRow : {15, -1, 1000}) {
    Shapes shapes;
    // Row 3 is set first so that falling back to row 0 can be told from simply keeping the
    // previous row.
    shapes.SetStringSet(3);
    shapes.SetStringSet(nRow);
    EXPECT_EQ(shapes.GetStringSet(), 0) << nRow;
  }
}

TEST(GtrChordShapes, HasChordStringNeedsAShapeStringInTheSet) {
  // C major: strings 0-4 sound, string 5 is alternate bass only.
  Shapes shapes = Voice(Chord(0, 0));
  const bool kabAll[6] = {true, true, true, true, true, false};
  for (int s = 0; s < 6; ++s) EXPECT_EQ(shapes.HasChordString(static_cast<int8_t>(s)), kabAll[s]) << s;
  // The string set filters at query time and needs no new voicing, unlike a capo change. String 5
  // is in row 10 but still answers false, because it only carries the alternate bass.
  shapes.SetStringSet(10);  // strings 4-5
  const bool kabLow[6] = {false, false, false, false, true, false};
  for (int s = 0; s < 6; ++s) EXPECT_EQ(shapes.HasChordString(static_cast<int8_t>(s)), kabLow[s]) << s;
}

// ---- Capo ----

TEST(GtrChordShapes, CapoOutOfRangeIsClamped) {
  struct SCapo { int nIn, nUsed; };
  for (const SCapo& k : {SCapo{-1, 0}, SCapo{-128, 0}, SCapo{0, 0}, SCapo{24, 24}, SCapo{25, 24},
                         SCapo{127, 24}}) {
    Shapes shapes;
    shapes.SetCapo(static_cast<int8_t>(k.nIn));
    EXPECT_EQ(shapes.GetCapo(), k.nUsed) << k.nIn;
  }
  // A negative capo voices as no capo.
  const Shapes shapes = Voice(Chord(0, 0), -3, 1);
  EXPECT_EQ(shapes.GetShape()->m_id, 4);
  EXPECT_EQ(shapes.GetShift(), 3);
  EXPECT_EQ(NeckOf(shapes).nCapo, 0);
}

TEST(GtrChordShapes, CapoChangeTakesEffectAtTheNextVoicing) {
  Shapes shapes = Voice(Chord(0, 0));
  shapes.SetCapo(2);
  EXPECT_EQ(shapes.GetShape()->m_id, 0);
  // The chord is still stored, so voicing again is enough to bring in the new capo.
  shapes.ComputeChordParams();
  EXPECT_EQ(shapes.GetShape()->m_id, 4);
  EXPECT_EQ(shapes.GetShift(), 3);
}

// ---- Neck state ----

struct SNeckCase {
  // Frets count from the nut with the shift included; 31 is a string not played and 0 an open one.
  // A flagged string adds 32: D# with capo 3 has shift 3 and flagged fret 3, giving 32 + 6 = 38.
  // nBarre is 0 when there is no barre, which includes shape 0 when its shift equals the capo.
  const char* pszName;
  int nType, nRoot, nCapo, nPosition, nStringSet;
  int nCapoOut, nBarre;
  Frets anFrets;
};

const SNeckCase kaNecks[] = {
    {"C pos 1: barre at the shift, flagged string +32", 0, 0, 0, 1, 0, 0, 3, {3, 5, 5, 5, 3, 35}},
    {"C open", 0, 0, 0, 0, 0, 0, 0, {0, 1, 0, 2, 3, 35}},
    {"C capo 2: shift above the capo", 0, 0, 2, 0, 0, 2, 3, {3, 5, 5, 5, 3, 35}},
    {"D# capo 3: shift at the capo", 0, 3, 3, 0, 0, 3, 0, {3, 4, 3, 5, 6, 38}},
    {"F6 barre offset 1", 1, 5, 0, 0, 0, 0, 1, {1, 3, 2, 3, 35, 1}},
    {"F#m(maj7) barre offset 2", 11, 6, 0, 0, 0, 0, 2, {31, 6, 2, 4, 4, 2}},
    {"A root alone: no barre", 21, 9, 0, 0, 0, 0, 0, {31, 31, 31, 31, 0, 31}},
    {"C on strings 4-5", 0, 0, 0, 0, 10, 0, 0, {31, 31, 31, 31, 3, 35}},
    {"G on strings 0-2", 0, 7, 0, 0, 9, 0, 0, {3, 3, 0, 31, 31, 31}},
};

void PrintTo(const SNeckCase& k, std::ostream* pOut) { *pOut << k.pszName; }

class GtrNeckState : public testing::TestWithParam<SNeckCase> {};

TEST_P(GtrNeckState, CapoBarreAndFrets) {
  const SNeckCase& k = GetParam();
  // Unlike HasChordString, the neck state also shows the flagged string when the set includes it,
  // hence the 35 in the case on strings 4-5.
  const SNeck neck = NeckOf(Voice(Chord(k.nType, k.nRoot), k.nCapo, k.nPosition, k.nStringSet));
  EXPECT_EQ(neck.nCapo, k.nCapoOut);
  EXPECT_EQ(neck.nBarre, k.nBarre);
  EXPECT_EQ(neck.anFrets, k.anFrets);
}

// Without a name generator the tests are numbered, so the case name shows up only through PrintTo.
INSTANTIATE_TEST_SUITE_P(Cases, GtrNeckState, testing::ValuesIn(kaNecks));

TEST(GtrChordShapes, NeckStateWithoutAShape) {
  Shapes shapes;
  shapes.SetCapo(4);
  const SNeck neck = NeckOf(shapes);
  // The capo is an input rather than part of the voicing, so it is reported even before any chord
  // is voiced.
  EXPECT_EQ(neck.nCapo, 4);
  EXPECT_EQ(neck.nBarre, 0);
  EXPECT_EQ(neck.anFrets, (Frets{31, 31, 31, 31, 31, 31}));
}

// ---- Clearing and bad chord words ----

void ExpectNothingVoiced(const Shapes& shapes) {
  // The empty state shared by a new guitar, a cleared one and one given an unusable chord. Shift
  // is 0 rather than -1, so only the null shape tells "nothing voiced" from a voicing at shift 0.
  EXPECT_EQ(shapes.GetShape(), nullptr);
  EXPECT_EQ(shapes.GetShift(), 0);
  EXPECT_EQ(PitchesOf(shapes), (Pitches{-1, -1, -1, -1, -1, -1}));
  EXPECT_EQ(shapes.GetAltBassPitch(), -1);
  EXPECT_EQ(shapes.GetRootString(), -1);
  EXPECT_EQ(shapes.GetUpperRootString(), -1);
  EXPECT_EQ(shapes.GetAltBassString(), -1);
  EXPECT_EQ(shapes.GetFifthString(), -1);
}

TEST(GtrChordShapes, NewAndClearedGuitarsVoiceNothing) {
  ExpectNothingVoiced(Shapes());
  // Voices a real chord first, so that a field ClearVoicing forgets would still hold its old
  // value.
  Shapes shapes = Voice(Chord(0, 7), 0, 3);
  shapes.ClearVoicing();
  ExpectNothingVoiced(shapes);
}

TEST(GtrChordShapes, ChordWordOutsideTheTablesVoicesNothing) {
  // Type 24 and root 12 name no table cell.
  for (DWORD dwWord : {0x18000000u, 0x00000C00u, 0x7F000F00u}) {
    // Starts from a valid G so that leftovers of the earlier voicing would be caught. The type
    // sits in the top byte of the word (0x18 is 24) and the root in the second lowest (0x0C is
    // 12); the third word is out of range in both.
    Shapes shapes = Voice(Chord(0, 7));
    shapes.SetResultingChord(CChord(dwWord));
    shapes.ComputeChordParams();
    ExpectNothingVoiced(shapes);
  }
}

// ---- Invariants ----

TEST(GtrChordShapesDeathTest, VoicingNoChordAsserts) {
  Shapes shapes;
  // Setting a chord is a precondition: a null chord asserts, whereas a non-null word outside the
  // tables quietly voices nothing. The pattern is a regular expression, hence the escaped
  // parentheses.
  EXPECT_DEATH(shapes.ComputeChordParams(), "!m_resultingChord.IsNull\\(\\)");
}

TEST(GtrChordShapesDeathTest, LookupOutsideTheRootsAsserts) {
  Shapes shapes;
  // 12 and -1 are the first values on either side of the valid roots 0-11.
  EXPECT_DEATH(Shapes::GetShapeId(Chord(0, 0), 12), "root");
  EXPECT_DEATH(Shapes::GetShapeId(Chord(0, 0), -1), "root");
}

TEST(GtrChordShapesDeathTest, StringOutsideTheNeckAsserts) {
  const Shapes shapes = Voice(Chord(0, 0));
  EXPECT_DEATH(shapes.HasChordString(6), "NumOfStrings");
  // -1 is also what the string role getters return for "no such string", so their result has to be
  // checked before it is passed on as a string.
  EXPECT_DEATH(shapes.GetChordPitch(-1), "NumOfStrings");
}

TEST(GtrChordShapesDeathTest, BarreBelowTheCapoAsserts) {
  // F6 (barre offset 1) voiced at shift 0; a capo raised without a new voicing lies above it.
  Shapes shapes = Voice(Chord(1, 5));
  // SetCapo leaves the old shift of 0 in place, which is now below capo 2. After a capo change,
  // ComputeChordParams has to run before the neck state is read.
  shapes.SetCapo(2);
  BYTE byCapo, byBarre, abyFrets[6];
  EXPECT_DEATH(shapes.GetNeckState(byCapo, byBarre, abyFrets), "m_shift >= m_capo");
}

}  // namespace
