/*
 * Checks the constant chord and tension tables behind CChord, then the 32-bit word in which a
 * chord is kept. Expected table values are typed in here or worked out from rules, so a slip in a
 * CChord table is not simply repeated by the test. The later tests build words from fields, change
 * or transpose them, and compare the results with expected words or fields. Failed preconditions
 * are death tests that match the text of the assertion, so rewording an assertion in CChord breaks
 * them. The tests share nothing but constants and can run in any order.
 */
#include "Varix/Kernel/SeqBase/Chord.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <ostream>

// Chords print as their word in failure messages.
void PrintTo(const CChord& chord, std::ostream* pOut) {
  *pOut << "0x" << std::hex << chord.GetWord() << std::dec;
}

namespace {

using EType = CChord::EChordType;
// X also pads the sounded-tone column, so a row of three tones ends in the same value that marks a
// missing third, fifth or seventh.
constexpr int8_t X = CChord::kcNoInterval;
constexpr int8_t U = CChord::kcNoUpperTone;

// Takes a plain number so that tests can also form values outside the table, such as 24, one past
// its last row.
EType Type(int nType) { return static_cast<EType>(nType); }

// ---- Chord types: every row of the chord-type table, typed in from the type list ----

struct STypeRow {
  int nType;
  int8_t cThird, cFifth, cSeventh;
  std::array<int8_t, 4> acSounded;  // padded with "no tone"
  // True even for types 5 and 17, whose rows hold nothing but U: the flag tells whether the type
  // has a chord-tone row, not whether that row names a tone.
  bool bHasUpper;
  std::array<int8_t, 4> acUpper;    // types 20-23: the empty row
};

// The columns cannot be derived from one another. Type 15 has no seventh and sounds 0, 3, 6, yet
// its chord-tone bytes are 3, 6, 10; types 0, 4 and 7 have a single 0 in the last byte.
const STypeRow kaTypeRows[] = {
    {0, 4, 7, X, {0, 4, 7, X}, true, {U, U, U, 0}},
    {1, 4, 7, X, {0, 4, 7, 9}, true, {4, 7, 9, U}},
    {2, 4, 7, 11, {0, 4, 7, 11}, true, {4, 7, 11, U}},
    {3, 4, 6, 11, {0, 4, 6, 11}, true, {4, 6, 11, U}},
    {4, X, 7, X, {0, 5, 7, X}, true, {U, U, U, 0}},
    {5, X, 7, X, {2, 4, 7, X}, true, {U, U, U, U}},
    {6, X, 7, 11, {0, 5, 7, 11}, true, {5, 7, 11, U}},
    {7, 3, 7, X, {0, 3, 7, X}, true, {U, U, U, 0}},
    {8, 3, 7, X, {0, 3, 7, 9}, true, {3, 7, 9, U}},
    {9, 3, 7, 10, {0, 3, 7, 10}, true, {3, 7, 10, U}},
    {10, 3, 6, 10, {0, 3, 6, 10}, true, {3, 6, 10, U}},
    {11, 3, 7, 11, {0, 3, 7, 11}, true, {3, 7, 11, U}},
    {12, 4, 7, 10, {0, 4, 7, 10}, true, {4, 7, 10, U}},
    {13, 4, 6, 10, {0, 4, 6, 10}, true, {4, 6, 10, U}},
    {14, X, 7, 10, {0, 5, 7, 10}, true, {5, 7, 10, U}},
    {15, 3, 6, X, {0, 3, 6, X}, true, {3, 6, 10, U}},
    {16, 3, 6, 11, {0, 3, 6, 11}, true, {3, 6, 11, U}},
    {17, 4, 8, X, {0, 4, 8, X}, true, {U, U, U, U}},
    {18, 4, 8, 10, {0, 4, 8, 10}, true, {4, 8, 10, U}},
    {19, 4, 8, 11, {0, 4, 8, 11}, true, {4, 8, 11, U}},
    {20, X, 7, X, {0, 7, X, X}, false, {U, U, U, U}},
    {21, X, X, X, {0, X, X, X}, false, {U, U, U, U}},
    {22, 4, 6, X, {0, 4, 6, X}, false, {U, U, U, U}},
    {23, 3, 6, 9, {0, 3, 6, 9}, false, {U, U, U, U}},
};

TEST(ChordTypesTest, EveryTypeHasItsIntervalsSoundedTonesAndChordToneWord) {
  // Stops at once if a type was added without a row here, since the loop below would pass without
  // ever looking at it.
  ASSERT_EQ(std::size(kaTypeRows), static_cast<size_t>(CChord::knChordTypes));
  for (const STypeRow& row : kaTypeRows) {
    SCOPED_TRACE(row.nType);
    const EType eType = Type(row.nType);
    EXPECT_EQ(CChord::GetThirdInterval(eType), row.cThird);
    EXPECT_EQ(CChord::GetFifthInterval(eType), row.cFifth);
    EXPECT_EQ(CChord::GetSeventhInterval(eType), row.cSeventh);
    const int8_t* pcSounded = CChord::GetSoundedTones(eType);
    for (int i = 0; i < CChord::knSoundedTones; ++i) {
      EXPECT_EQ(pcSounded[i], row.acSounded[i]) << "sounded tone " << i;
    }
    EXPECT_EQ(CChord::HasUpperTones(eType), row.bHasUpper);
    const int8_t* pcUpper = CChord::GetUpperTones(eType);
    for (int i = 0; i < CChord::knUpperTones; ++i) {
      EXPECT_EQ(pcUpper[i], row.acUpper[i]) << "chord-tone byte " << i;
    }
  }
}

// Types 20-23 come out of ordinary key sets but have no chord-tone row: the lookup must
// stay inside the tables and give a row that matches no interval at all.
TEST(ChordTypesTest, TypesWithoutChordToneRowGetAnEmptyRowThatMatchesNoInterval) {
  for (int nType = CChord::knUpperToneTypes; nType < CChord::knChordTypes; ++nType) {
    SCOPED_TRACE(nType);
    const int8_t* pcUpper = CChord::GetUpperTones(Type(nType));
    const int8_t* pcTableEnd = &aakcUpperTones[0][0] + sizeof(aakcUpperTones);
    // The empty row lives apart from aakcUpperTones, whose last row is type 19; indexing that
    // table with 20 would already read past its end.
    EXPECT_FALSE(pcUpper >= &aakcUpperTones[0][0] && pcUpper < pcTableEnd);
    for (int i = 0; i < CChord::knUpperTones; ++i) {
      // 0 to 11 are the intervals within an octave, so code that compares a note's interval with
      // this row finds no match and needs no special case.
      for (int nInterval = 0; nInterval < 12; ++nInterval) {
        EXPECT_NE(pcUpper[i], nInterval);
      }
    }
  }
}

TEST(ChordTypesTest, LookupsShareTheOneConstantTable) {
  // Compares addresses, not contents: a lookup that handed out a copy of the row would fail here.
  EXPECT_EQ(CChord::GetSoundedTones(Type(9)), aakcSoundedTones[9]);
  EXPECT_EQ(CChord::GetUpperTones(Type(12)), aakcUpperTones[12]);
  EXPECT_EQ(CChord::GetThirdInterval(Type(7)), aakcChordIntervals[0][7]);
  EXPECT_EQ(CChord::GetTensionNotes(13), aakbyTensionNotes[13]);
  EXPECT_EQ(CChord::GetTranspTension(13), akpkcTranspTension[13]);
  // The accompaniment bounds its tension index by the size of this table.
  EXPECT_EQ(sizeof(akpkcTranspTension) / sizeof(akpkcTranspTension[0]),
            static_cast<size_t>(CChord::knTensions));
}

TEST(ChordTypesDeathTest, LookupsRejectNoChordAndTypesPastTheTable) {
  EXPECT_DEATH(CChord::GetThirdInterval(CChord::typeNull), "eType != typeNull");
  EXPECT_DEATH(CChord::GetFifthInterval(CChord::typeNull), "eType != typeNull");
  EXPECT_DEATH(CChord::GetSeventhInterval(CChord::typeNull), "eType != typeNull");
  EXPECT_DEATH(CChord::GetUpperTones(CChord::typeNull), "eType != typeNull");
  // 24 is the first value past the table. 0xFE lies just below the no-chord byte 0xFF, so it gets
  // past the typeNull check and has to be stopped by the range check.
  EXPECT_DEATH(CChord::GetSoundedTones(Type(24)), "eType < knChordTypes");
  EXPECT_DEATH(CChord::GetThirdInterval(Type(0xFE)), "eType < knChordTypes");
}

// ---- Tension tables ----

// The tension-note rule table, with N the ninth's note: {eleventh, thirteenth} -> bytes,
// where -1 stands for N.
constexpr int N = -1;
// One rule covers four tensions, one for each ninth code. With ninth code 0 the N becomes note 0,
// so {0, N, 17, N} turns into {0, 0, 17, 0}.
struct STensionRule {
  int nEleventh, nThirteenth;
  std::array<int, 4> anBytes;
};
const STensionRule kaTensionRules[] = {
    {0, 0, {0, 0, N, N}},   {2, 0, {0, N, 17, N}}, {3, 0, {0, N, 18, N}},
    {0, 1, {0, N, 20, N}},  {2, 1, {N, 17, 20, N}}, {3, 1, {18, N, 20, N}},
    {0, 2, {0, N, 21, N}},  {2, 2, {N, 17, 21, N}}, {3, 2, {18, N, 21, N}},
    {1, 0, {0, 0, 0, 0}},   {1, 1, {0, 0, 0, 0}},   {1, 2, {0, 0, 0, 0}},
};

TEST(ChordTensionTest, TensionNotesFollowTheRuleTableForEveryTension) {
  const int anNinthNote[4] = {0, 13, 14, 15};
  int nCovered = 0;
  for (const STensionRule& rule : kaTensionRules) {
    for (int nNinth = 0; nNinth < 4; ++nNinth) {
      // The ninth sits in bits 0-1, the eleventh in bits 2-3 and the thirteenth from bit 4. Ninth
      // 1, eleventh 3 and thirteenth 0 give 1 + 12 + 0 = 13, and the rule {0, N, 18, N} becomes
      // {0, 13, 18, 13}.
      const int nTension = nNinth + 4 * rule.nEleventh + 16 * rule.nThirteenth;
      SCOPED_TRACE(nTension);
      const BYTE* pbyNotes = CChord::GetTensionNotes(static_cast<BYTE>(nTension));
      for (int i = 0; i < CChord::knTensionNotes; ++i) {
        const int nExpected = rule.anBytes[i] == N ? anNinthNote[nNinth] : rule.anBytes[i];
        EXPECT_EQ(pbyNotes[i], nExpected) << "byte " << i;
      }
      ++nCovered;
    }
  }
  // 12 rules times 4 ninths make 48, so a rule left out above shows up here.
  EXPECT_EQ(nCovered, CChord::knTensions);
}

TEST(ChordTensionTest, CorrectionsAlterNinthEleventhAndThirteenthForEveryTension) {
  for (int nTension = 0; nTension < CChord::knTensions; ++nTension) {
    SCOPED_TRACE(nTension);
    const CChord chord(Type(0), 0, 0, static_cast<BYTE>(nTension));
    // Eleventh code 1 switches the whole tension off: the ninth and thirteenth are then ignored
    // and the row stays zero.
    const bool bNoTension = chord.GetEleventh() == CChord::kbyEleventhNoTension;
    int8_t acExpected[CChord::knTranspTensionEntries] = {};
    if (!bNoTension) {
      // The index is in semitones above the root, so 2, 5 and 9 are the natural ninth, eleventh
      // and thirteenth brought down an octave: 14 - 12, 17 - 12 and 21 - 12. The value is the
      // shift in semitones, in step with the note table, where ninth code 1 gives 13 instead of 14
      // and code 3 gives 15.
      acExpected[2] = chord.GetNinth() == 1 ? -1 : chord.GetNinth() == 3 ? 1 : 0;
      acExpected[5] = chord.GetEleventh() == 3 ? 1 : 0;
      acExpected[9] = chord.GetThirteenth() == 1 ? -1 : 0;
    }
    const int8_t* pcRow = CChord::GetTranspTension(static_cast<BYTE>(nTension));
    for (int k = 0; k < CChord::knTranspTensionEntries; ++k) {
      EXPECT_EQ(pcRow[k], acExpected[k]) << "entry " << k;
    }
  }
}

// These rows are written out in full and do not use the index arithmetic of the two tests above,
// so a mistake in that arithmetic cannot hide here.
TEST(ChordTensionTest, RepresentativeTensionsMatchTheirStatedRows) {
  struct SCase {
    BYTE byTension;
    std::array<BYTE, 4> abyNotes;
    int8_t cAt2, cAt5, cAt9;
  };
  const SCase kaCases[] = {
      {6, {0, 0, 0, 0}, 0, 0, 0},        // ninth 2 with eleventh 1: no tension at all
      {13, {0, 13, 18, 13}, -1, 1, 0},   // flat ninth with sharp eleventh
      {2, {0, 0, 14, 14}, 0, 0, 0},      // ninth
      {10, {0, 14, 17, 14}, 0, 0, 0},    // ninth and eleventh
      {19, {0, 15, 20, 15}, 1, 0, -1},   // sharp ninth, flat thirteenth
      {31, {18, 15, 20, 15}, 1, 1, -1},  // sharp ninth, sharp eleventh, flat thirteenth
      {42, {14, 17, 21, 14}, 0, 0, 0},   // ninth, eleventh, thirteenth
      {47, {18, 15, 21, 15}, 1, 1, 0},   // last row
  };
  for (const SCase& c : kaCases) {
    SCOPED_TRACE(static_cast<int>(c.byTension));
    const BYTE* pbyNotes = CChord::GetTensionNotes(c.byTension);
    EXPECT_EQ(0, std::memcmp(pbyNotes, c.abyNotes.data(), 4));
    const int8_t* pcRow = CChord::GetTranspTension(c.byTension);
    EXPECT_EQ(pcRow[2], c.cAt2);
    EXPECT_EQ(pcRow[5], c.cAt5);
    EXPECT_EQ(pcRow[9], c.cAt9);
  }
}

TEST(ChordTensionDeathTest, TensionIndexMustStayInsideTheTables) {
  // 48 is the first index past the tables; 63 is the largest value six bits can hold, with a
  // thirteenth code of 3.
  EXPECT_DEATH(CChord::GetTensionNotes(48), "byTension < knTensions");
  EXPECT_DEATH(CChord::GetTranspTension(63), "byTension < knTensions");
}

// ---- The word ----

TEST(ChordWordTest, FieldsSitInTheirBits) {
  // 0x2D is 45 = 1 + 4 * 3 + 16 * 2. From the top byte down the word holds type 0x0C, bass 0x0B,
  // root 0x07 and tension 0x2D; the bass stands above the root although the constructor takes the
  // root first.
  const CChord chord(Type(12), 7, 11, 0x2D);  // ninth 1, eleventh 3, thirteenth 2
  EXPECT_EQ(chord.GetWord(), 0x0C0B072Du);
  EXPECT_EQ(chord.GetType(), Type(12));
  EXPECT_EQ(chord.GetRoot(), 7);
  EXPECT_EQ(chord.GetBass(), 11);
  EXPECT_EQ(chord.GetTension(), 0x2D);
  EXPECT_EQ(chord.GetNinth(), 1);
  EXPECT_EQ(chord.GetEleventh(), 3);
  EXPECT_EQ(chord.GetThirteenth(), 2);
  EXPECT_FALSE(chord.IsRootPosition());
  EXPECT_TRUE(CChord(Type(0), 4, 4).IsRootPosition());
  // Read back from its little-endian bytes the word is the same chord.
  const BYTE abyStored[4] = {0x2D, 0x07, 0x0B, 0x0C};
  DWORD dwRead = 0;
  // Copying the bytes avoids alignment and aliasing trouble; the expected word holds on a
  // little-endian machine.
  std::memcpy(&dwRead, abyStored, sizeof(dwRead));
  EXPECT_EQ(CChord(dwRead), chord);
}

TEST(ChordWordTest, SettersChangeOnlyTheirField) {
  // 0x1E is ninth 2, eleventh 3, thirteenth 1. Ninth 3 makes it 0x1F, clearing the eleventh leaves
  // 3 + 16 = 0x13, and thirteenth 2 gives 3 + 32 = 0x23.
  CChord chord(Type(9), 2, 5, 0x1E);
  chord.SetNinth(3);
  EXPECT_EQ(chord.GetWord(), 0x0905021Fu);
  chord.SetEleventh(0);
  EXPECT_EQ(chord.GetWord(), 0x09050213u);
  chord.SetThirteenth(2);
  EXPECT_EQ(chord.GetWord(), 0x09050223u);
  chord.SetRoot(11);
  chord.SetBass(0);
  chord.SetType(Type(23));
  EXPECT_EQ(chord.GetWord(), 0x17000B23u);
  chord.SetTension(0);
  EXPECT_EQ(chord.GetWord(), 0x17000B00u);
}

TEST(ChordWordTest, NoChordIsTheWordWithTypeByteFF) {
  EXPECT_EQ(CChord().GetWord(), 0xFF000000u);
  EXPECT_EQ(CChord::NoChord().GetWord(), CChord::kdwNoChord);
  EXPECT_TRUE(CChord().IsNull());
  EXPECT_EQ(static_cast<int8_t>(CChord().GetType()), -1);
  // Any type byte 0xFF reads as no chord, even with stray lower bits.
  EXPECT_TRUE(CChord(0xFF0B0700u).IsNull());
  // Word 0 is a real chord, type 0 on root 0, so zeroed memory does not read as no chord.
  EXPECT_FALSE(CChord(Type(0), 0, 0).IsNull());
  EXPECT_FALSE(CChord(Type(23), 11, 11, 47).IsNull());
}

TEST(ChordWordTest, SameChordExactlyWhenEveryFieldIsEqual) {
  const CChord base(Type(9), 2, 2, 2);
  EXPECT_EQ(base, CChord(Type(9), 2, 2, 2));
  // From here each of four comparisons alters a single field by one, so an equality that skipped a
  // byte would fail on that byte's line.
  EXPECT_NE(base, CChord(Type(8), 2, 2, 2));
  EXPECT_NE(base, CChord(Type(9), 3, 2, 2));
  EXPECT_NE(base, CChord(Type(9), 2, 3, 2));
  EXPECT_NE(base, CChord(Type(9), 2, 2, 1));
  EXPECT_NE(base, CChord());
}

// Root and bass move modulo 12 and must end in 0-11 for negative sums too. For 3 - 128 = -125 the
// C++ remainder by 12 is -5, so 12 has to be added to reach the expected 7. -300 is 25 whole
// octaves and changes nothing.
TEST(ChordWordTest, TranspositionWrapsRootAndBassAndKeepsTheRest) {
  struct SCase {
    BYTE byRoot, byBass;
    int32_t nSemitones;
    BYTE byNewRoot, byNewBass;
  };
  const SCase kaCases[] = {
      {0, 4, -1, 11, 3},   // C over E down a semitone
      {0, 4, 13, 1, 5},    // and up an octave and a semitone
      {0, 4, 0, 0, 4},
      {5, 5, 12, 5, 5},
      {11, 0, 1, 0, 1},
      {3, 9, -128, 7, 1},  // signed-byte extremes
      {3, 9, 127, 10, 4},
      {3, 9, -300, 3, 9},  // differences of two transpositions can exceed a byte
  };
  for (const SCase& c : kaCases) {
    SCOPED_TRACE(c.nSemitones);
    const CChord chord(Type(18), c.byRoot, c.byBass, 25);
    const CChord moved = chord.Transposed(c.nSemitones);
    EXPECT_EQ(moved, CChord(Type(18), c.byNewRoot, c.byNewBass, 25));
    CChord inPlace(chord);
    inPlace.Transpose(c.nSemitones);
    EXPECT_EQ(inPlace, moved);
  }
  // No chord has to keep its whole word. Moving its zero root and bass bytes by 5 would give
  // 0xFF050500, which still reads as null but is not the no-chord word.
  EXPECT_EQ(CChord().Transposed(5).GetWord(), CChord::kdwNoChord);
}

// Stricter than IsNull: 0xFF000001 has the no-chord type byte but is not valid. 0x170B0B2F carries
// the top value of each field: type 23, bass 11, root 11, tension 47. 0x18000000, 0x000C0000,
// 0x00000C00 and 0x00000030 each go one past the limit in a single field.
TEST(ChordWordTest, ValidWordsAreTheNoChordWordOrInRangeFieldsWithZeroGaps) {
  struct SCase {
    DWORD dwWord;
    bool bValid;
  };
  const SCase kaCases[] = {
      {0xFF000000u, true},  {0x00000000u, true},  {0x170B0B2Fu, true},
      {0xFF000001u, false}, {0x18000000u, false}, {0xFE000000u, false},
      {0x00000C00u, false}, {0x000C0000u, false}, {0x00000030u, false},
      {0x00000040u, false}, {0x00001000u, false}, {0x00100000u, false},
  };
  for (const SCase& c : kaCases) {
    EXPECT_EQ(CChord::IsValidWord(c.dwWord), c.bValid) << std::hex << c.dwWord;
  }
}

TEST(ChordWordDeathTest, OutOfRangeFieldsAreRejected) {
  EXPECT_DEATH(CChord(Type(24), 0, 0), "eType < knChordTypes");
  EXPECT_DEATH(CChord(CChord::typeNull, 0, 0), "eType != typeNull");
  EXPECT_DEATH(CChord(Type(0), 12, 0), "byRoot < kbyPitchClasses");
  EXPECT_DEATH(CChord(Type(0), 0, 12), "byBass < kbyPitchClasses");
  EXPECT_DEATH(CChord(Type(0), 0, 0, 48), "byTension < knTensions");
  CChord chord(Type(0), 0, 0);
  // Code 3 would fit in two bits but make the tension 48 or more, outside the tables. The chord is
  // built before the macro, so its constructor cannot be what dies.
  EXPECT_DEATH(chord.SetThirteenth(3), "byCode <= 2");
}

}  // namespace
