/*
 * Turns a chord, a capo and a neck position into one pitch per guitar string. The first object
 * constructed builds lookup tables that all objects share; GetShapeId uses them to find a
 * fingering by type, tension and root. ComputeChordParams picks the shape, slides it along the
 * neck and then works out which strings hold the root, the fifth and the alternate bass. The
 * setters store inputs without revoicing, so a new capo or position shows in the pitches after the
 * next ComputeChordParams.
 */
#include "Varix/Libs/ArrLib/GtrChordShapes.h"

#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Kernel/Utils/VarixAssert.h"


// -1 marks a type without tension rows; 0 would be a real row.
int32_t CGtrChordShapes::s_tensChordsFirst[CChord::knChordTypes] = {
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
WORD CGtrChordShapes::s_sortedShapes[sk_maxShapeID] = {};
int8_t CGtrChordShapes::s_shapeUseCount[sk_maxShapeID] = {};
CGtrChordShapes::SCompoundTension CGtrChordShapes::s_compoundTension[sk_numOfTensChords] = {};

namespace {

// Brings a signed pitch-class difference up to at least nFloor in octave steps.
int32_t RaiseByOctaves(int32_t nValue, int32_t nFloor) {
  while (nValue < nFloor) nValue += 12;
  // Values are raised but not lowered: -3 with floor 0 becomes 9, while 15 with floor 3 stays 15.
  return nValue;
}

// kcNoString is 0xFF as a byte and so has the flag bit set too; it must be ruled out first.
bool IsAltBassOnly(int8_t cFret) {
  return cFret != CGtrChordShapes::kcNoString && (cFret & CGtrChordShapes::kbyAltBassFlag) != 0;
}

// The byte 0x83, which is -125 as int8_t, gives fret 3.
int32_t AltBassFret(int8_t cFret) { return cFret & 0x7F; }

}  // namespace

CGtrChordShapes::CGtrChordShapes()
    : m_altBassPitch(-1),
      m_rootString(-1),
      m_upperRootString(-1),
      m_altBassString(-1),
      m_fifthString(-1),
      m_resultingChord(CChord::NoChord()),
      m_shift(0),
      mp_shape(nullptr),
      m_capo(0),
      m_position(0),
      m_stringSet(0) {
  for (int8_t& rcPitch : m_chordPitch) rcPitch = -1;
  InitStaticData();
}

// ---- Derived tables ----

void CGtrChordShapes::InitStaticData() {
  // Ids 0 and 1 sit at different places once the sorted index exists.
  if (s_sortedShapes[0] != s_sortedShapes[1]) return;

  for (int32_t n = 0; n < CChord::knChordTypes; ++n) {
    VARIX_ASSERT(s_tensChordsFirst[n] == -1);
  }
  for (int32_t i = 0; i < sk_numOfShapes; ++i) {
    VARIX_ASSERT(s_sortedShapes[sk_shapes[i].m_id] == 0);
    // Maps an id to its row in sk_shapes, so that the table need not be stored in id order.
    s_sortedShapes[sk_shapes[i].m_id] = static_cast<WORD>(i);
  }
  // Counting starts at -1, so the result is the number of table cells that name the shape, less
  // one: a shape named once ends at 0, and a value of 1 or more means several cells share it.
  for (int8_t& rcCount : s_shapeUseCount) rcCount = -1;
  for (const auto& rRow : sk_chordTypeShapes) {
    for (BYTE byId : rRow) ++s_shapeUseCount[byId];
  }
  for (const STensChord& rRow : sk_tensChords) {
    for (TShapeId id : rRow.m_shapes) ++s_shapeUseCount[id];
  }
  for (int32_t j = 0; j < sk_numOfTensChords; ++j) {
    const STensChord& rRow = sk_tensChords[j];
    s_compoundTension[j].m_type = rRow.m_type;
    s_compoundTension[j].m_tension =
        static_cast<BYTE>(rRow.m_ninth + 4 * rRow.m_eleventh + 16 * rRow.m_thirteenth);
  }
  // Finds the first tension row of each type. GetShapeId stops scanning when the type changes, so
  // rows of one type must stand together, which the assert on ascending types ensures.
  for (int32_t m = 0; m < sk_numOfTensChords; ++m) {
    VARIX_ASSERT(m == 0 || sk_tensChords[m - 1].m_type <= sk_tensChords[m].m_type);
    int32_t& rnFirst = s_tensChordsFirst[sk_tensChords[m].m_type];
    if (rnFirst == -1) rnFirst = m;
  }
}

// Puts back the values InitStaticData expects: equal entries for ids 0 and 1 let it run again, and
// -1 satisfies its assert. Until it has run, shape lookups have no valid tables.
void CGtrChordShapes::ResetStaticData() {
  for (int32_t& rnFirst : s_tensChordsFirst) rnFirst = -1;
  for (WORD& rwSorted : s_sortedShapes) rwSorted = 0;
  for (int8_t& rcCount : s_shapeUseCount) rcCount = 0;
  for (SCompoundTension& rEntry : s_compoundTension) rEntry = SCompoundTension{};
}

// ---- Shape lookup ----

CGtrChordShapes::TShapeId CGtrChordShapes::GetShapeId(CChord chord, int8_t root) {
  const int32_t type = chord.GetType();
  VARIX_ASSERT(type < CChord::knChordTypes);
  VARIX_ASSERT(root >= 0 && root < sk_numOfRoots);
  const BYTE tension = chord.GetTension();
  const int32_t first = s_tensChordsFirst[type];
  if (tension != 0 && first != -1) {
    VARIX_ASSERT(s_compoundTension[first].m_type == type);
    for (int32_t index = first;
         index < sk_numOfTensChords && s_compoundTension[index].m_type == type; ++index) {
      // The tension is compared as one packed number: ninth 1, eleventh 0 and thirteenth 2 give 1
      // + 0 + 32 = 33. A tension with no row of its own falls through to the plain shape of the
      // type.
      if (s_compoundTension[index].m_tension == tension) return sk_tensChords[index].m_shapes[root];
    }
  }
  return sk_chordTypeShapes[type][root];
}

// ---- Inputs ----

void CGtrChordShapes::SetCapo(int8_t capo) {
  if (capo < 0 || capo > sk_maxCapo) {
    const int8_t clamped = capo < 0 ? 0 : sk_maxCapo;
    CSystemApi::Print("CGtrChordShapes::SetCapo - Capo %d out of range, %d used\n", capo, clamped);
    capo = clamped;
  }
  m_capo = capo;
}

void CGtrChordShapes::SetStringSet(int32_t stringSet) {
  if (stringSet < 0 || stringSet >= sk_numOfStringSets) {
    CSystemApi::Print("CGtrChordShapes::SetStringSet - String set %d out of range, all strings used\n",
                      static_cast<int>(stringSet));
    stringSet = 0;
  }
  m_stringSet = stringSet;
}

void CGtrChordShapes::SetStringRange(int32_t first, int32_t second) {
  const int32_t kLast = sk_numOfStringRanges - 1;
  if (first < 0 || first > kLast || second < 0 || second > kLast) {
    CSystemApi::Print("CGtrChordShapes::SetStringRange - String range %d, %d out of range, clamped\n",
                      static_cast<int>(first), static_cast<int>(second));
    first = first < 0 ? 0 : (first > kLast ? kLast : first);
    second = second < 0 ? 0 : (second > kLast ? kLast : second);
  }
  m_stringSet = sk_stringRangeSets[first][second];
}

// ---- Voicing ----

void CGtrChordShapes::ClearVoicing() {
  // Resets results only; chord, capo, position and string set keep their values.
  for (int8_t& rcPitch : m_chordPitch) rcPitch = -1;
  m_altBassPitch = -1;
  m_rootString = -1;
  m_upperRootString = -1;
  m_altBassString = -1;
  m_fifthString = -1;
  m_shift = 0;
  mp_shape = nullptr;
}

void CGtrChordShapes::ComputeChordParams() {
  VARIX_ASSERT(!m_resultingChord.IsNull());
  ClearVoicing();
  const int32_t type = m_resultingChord.GetType();
  const int32_t r = m_resultingChord.GetRoot();
  // Checked before type and root index any table. ClearVoicing has already run, so the early
  // return leaves no chord voiced.
  if (type >= CChord::knChordTypes || r >= sk_numOfRoots) {
    CSystemApi::Print("CGtrChordShapes::ComputeChordParams - Chord 0x%08X has no shape\n",
                      static_cast<unsigned>(m_resultingChord.GetWord()));
    return;
  }
  const int32_t c = m_capo;

  // The chord as fingered behind the capo.
  const int32_t e = RaiseByOctaves(r - c, 0);
  TShapeId shapeId = GetShapeId(m_resultingChord, static_cast<int8_t>(e));
  int32_t count = 0;

  // Each step wants the shape one semitone lower, i.e. one fret higher up the neck. Shapes
  // named by a single cell are open forms that do not move and are passed over.
  if (m_position >= 1 && c <= 11) {
    int32_t found = 0;
    do {
      ++count;
      // Stepping below root 0 wraps round: a fingered root of 2 after 5 steps looks up root 9.
      const int32_t stepped = RaiseByOctaves(e - count, 0);
      const TShapeId candidate = GetShapeId(m_resultingChord, static_cast<int8_t>(stepped));
      // Neighbouring roots can name the same shape, merely moved by a fret. That is no new
      // position, so a step counts only when the shape changes.
      if (candidate != shapeId && s_shapeUseCount[candidate] >= 1) {
        shapeId = candidate;
        ++found;
      }
    } while (found < m_position && c + count < 12);
  }

  VARIX_ASSERT(shapeId < sk_maxShapeID);
  VARIX_ASSERT(s_sortedShapes[shapeId] < sk_numOfShapes);
  mp_shape = &sk_shapes[s_sortedShapes[shapeId]];

  // Never below the capo, and at least as many frets up as the position stepped.
  m_shift = static_cast<int8_t>(RaiseByOctaves(static_cast<int8_t>(r - mp_shape->m_baseRoot),
                                               c + count));

  for (int32_t s = 0; s < NumOfStrings; ++s) {
    // Both kcNoString and the flagged alternate-bass bytes are negative as int8_t, so this one
    // test keeps them out of the chord's pitches.
    const int8_t cFret = mp_shape->m_frets[s];
    m_chordPitch[s] =
        cFret >= 0 ? static_cast<int8_t>(cFret + m_shift + sk_openStringPitch[s]) : int8_t(-1);
  }

  // Runs from the lowest-sounding string upwards, so the deepest flagged string becomes the
  // alternate bass.
  for (int32_t s = NumOfStrings - 1; s >= 0; --s) {
    const int8_t cFret = mp_shape->m_frets[s];
    if (IsAltBassOnly(cFret)) {
      m_altBassString = static_cast<TStringCount>(s);
      m_altBassPitch = static_cast<int8_t>(m_shift + AltBassFret(cFret) + sk_openStringPitch[s]);
      break;
    }
  }

  const int8_t cFifth = CChord::GetFifthInterval(static_cast<CChord::EChordType>(type));
  // A type without a fifth gives -1, which no pitch class equals. Root 9 with a fifth of 7
  // semitones gives 16 % 12 = 4.
  const int32_t f = cFifth >= 0 ? (r + cFifth) % 12 : -1;
  for (int32_t s = NumOfStrings - 1; s >= 0; --s) {
    if (m_chordPitch[s] == -1) continue;
    const int32_t pitchClass = m_chordPitch[s] % 12;
    // Again from the low strings up: the first root found is the root string, the second the upper
    // one. The scan ends early once both roots and the fifth are known.
    if (pitchClass == r) {
      if (m_rootString == -1) {
        m_rootString = static_cast<TStringCount>(s);
      } else if (m_upperRootString == -1) {
        m_upperRootString = static_cast<TStringCount>(s);
      }
    } else if (pitchClass == f && m_fifthString == -1) {
      m_fifthString = static_cast<TStringCount>(s);
    }
    if (m_rootString != -1 && m_upperRootString != -1 && m_fifthString != -1) break;
  }
  // With a single root in the shape both roles name the same string.
  if (m_upperRootString == -1) m_upperRootString = m_rootString;
  // A flagged string takes precedence; without one the lowest fifth serves as alternate bass. If
  // the chord has neither, the role stays -1.
  if (m_altBassString == -1 && m_fifthString != -1) {
    m_altBassString = m_fifthString;
    m_altBassPitch = m_chordPitch[m_fifthString];
  }
}

// ---- Reading the voicing ----

int8_t CGtrChordShapes::GetChordPitch(TStringCount string) const {
  VARIX_ASSERT(string >= 0 && string < NumOfStrings);
  return m_chordPitch[string];
}

bool CGtrChordShapes::IsStringInSet(TStringCount string) const {
  VARIX_ASSERT(string >= 0 && string < NumOfStrings);
  return sk_stringSets[m_stringSet][string];
}

bool CGtrChordShapes::HasChordString(TStringCount string) const {
  return IsStringInSet(string) && m_chordPitch[string] != -1;
}

void CGtrChordShapes::GetNeckState(BYTE& capo, BYTE& barre, BYTE* frets) const {
  capo = static_cast<BYTE>(m_capo);
  if (mp_shape == nullptr) {
    barre = 0;
    for (int32_t s = 0; s < NumOfStrings; ++s) frets[s] = kbyNeckSilent;
    return;
  }
  const int8_t offset = mp_shape->m_barreOffset;
  if (offset <= 0) {
    // Offset 0 puts the barre at the shift, unless the shift equals the capo, which then holds the
    // strings down itself. A positive offset moves the barre up: shift 3 and offset 2 show fret 5.
    barre = (offset < 0 || m_shift == m_capo) ? 0 : static_cast<BYTE>(m_shift);
  } else {
    VARIX_ASSERT(m_shift >= m_capo);
    barre = static_cast<BYTE>(m_shift + offset);
  }
  for (int32_t s = 0; s < NumOfStrings; ++s) {
    const int8_t cFret = mp_shape->m_frets[s];
    if (!sk_stringSets[m_stringSet][s] || cFret == kcNoString) {
      frets[s] = kbyNeckSilent;
    } else if (IsAltBassOnly(cFret)) {
      // Frets are given from the nut: shift 3 and alternate-bass fret 1 show as 32 + 4 = 36.
      frets[s] = static_cast<BYTE>(kbyNeckAltBass + m_shift + AltBassFret(cFret));
    } else {
      frets[s] = static_cast<BYTE>(m_shift + cFret);
    }
  }
}
