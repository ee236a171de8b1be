#pragma once
// Guitar chord shapes: the library of fingerings of a six-string guitar in standard tuning and
// the voicing of a chord on the neck (capo, neck position, string set).
//
// The guitar engine holds one CGtrChordShapes as its voicing state: it sets the inputs (the
// resulting chord, capo, position, string set), calls ComputeChordParams whenever the chord,
// the position or the string set changes while a chord is voiced, and reads back the pitch of
// every string, the alternate bass and the strings that hold the root and the fifth.
//
// Strings are numbered 0..5, string 0 the highest (E4 B3 G3 D3 A2 E2).
#include "Varix/Kernel/SeqBase/Chord.h"
#include "Varix/Kernel/Utils/VarixTypes.h"

#include <cstdint>

class CGtrChordShapes {
 public:
  typedef WORD TShapeId;
  // A string 0..5, or -1 for "no string" in the string roles.
  typedef int8_t TStringCount;

  static constexpr TStringCount NumOfStrings = 6;
  static constexpr int32_t sk_numOfRoots = 12;
  static constexpr int32_t sk_numOfShapes = 208;
  static constexpr TShapeId sk_maxShapeID = 210;  // ids 86 and 87 name no shape
  static constexpr int32_t sk_numOfTensChords = 52;
  static constexpr int32_t sk_numOfStringSets = 15;
  static constexpr int32_t sk_numOfStringRanges = 5;
  static constexpr int8_t sk_numOfPositions = 6;
  // The neck has no more frets than this; a capo from style data is kept within 0..24, which
  // also keeps every string pitch within 0..127.
  static constexpr int8_t sk_maxCapo = 24;

  // Fret bytes of a shape: 0..6 a fretted or open string, kcNoString a string that never
  // sounds, kcAltBassFlag + f a string outside the chord that may serve as alternate bass at
  // fret f.
  static constexpr int8_t kcNoString = -1;
  static constexpr BYTE kbyAltBassFlag = 0x80;
  // Neck state bytes for display.
  static constexpr BYTE kbyNeckSilent = 31;
  static constexpr BYTE kbyNeckAltBass = 32;

  struct SShape {
    TShapeId m_id;
    int8_t m_barreOffset;  // -1 no barre, 0, 1 or 2
    int32_t m_baseRoot;    // pitch class the shape sounds at shift 0
    int8_t m_frets[NumOfStrings];
  };

  struct STensChord {
    int32_t m_type;
    int32_t m_ninth;
    int32_t m_eleventh;
    int32_t m_thirteenth;
    TShapeId m_shapes[sk_numOfRoots];
  };

  struct SCompoundTension {
    int32_t m_type;
    BYTE m_tension;  // ninth + 4 * eleventh + 16 * thirteenth
  };

  // Prepares the shared tables (once per process), no chord voiced, every input 0.
  CGtrChordShapes();

  // Derived tables, built once and shared by every guitar; Reset lets tests start afresh.
  static void InitStaticData();
  static void ResetStaticData();

  // Shape for the chord's type and tension at the given root (0..11, asserted; the chord
  // type must be 0..23).
  static TShapeId GetShapeId(CChord chord, int8_t root);

  // ---- Inputs ----
  void SetResultingChord(CChord chord) { m_resultingChord = chord; }
  CChord GetResultingChord() const { return m_resultingChord; }
  // Below 0 or above sk_maxCapo: reported and clamped. Takes effect at the next voicing.
  void SetCapo(int8_t capo);
  int8_t GetCapo() const { return m_capo; }
  // Negative positions count as 0; more positions than the neck offers give the highest.
  void SetPosition(int8_t position) { m_position = position; }
  int8_t GetPosition() const { return m_position; }
  // Row 0..14 of the string-set table; any other row is reported and taken as row 0.
  void SetStringSet(int32_t stringSet);
  int32_t GetStringSet() const { return m_stringSet; }
  // String set covering strings first .. second + 1 (both 0..4; out of range: reported and
  // clamped); second below first gives all six strings.
  void SetStringRange(int32_t first, int32_t second);
  // The arrangement restores a remembered placement (track memory) before the next voicing.
  void SetShift(int8_t shift) { m_shift = shift; }

  // ---- Voicing ----
  // Voices the resulting chord (must not be null, asserted). A chord word with a type above
  // 23 or a root above 11 is reported and leaves no chord voiced.
  void ComputeChordParams();
  // No chord voiced: every pitch and string role -1, shift 0, no shape.
  void ClearVoicing();

  int8_t GetChordPitch(TStringCount string) const;  // string < NumOfStrings, asserted
  const int8_t* GetChordPitches() const { return m_chordPitch; }
  int8_t GetAltBassPitch() const { return m_altBassPitch; }
  TStringCount GetRootString() const { return m_rootString; }
  TStringCount GetUpperRootString() const { return m_upperRootString; }
  TStringCount GetAltBassString() const { return m_altBassString; }
  TStringCount GetFifthString() const { return m_fifthString; }
  int8_t GetShift() const { return m_shift; }
  const SShape* GetShape() const { return mp_shape; }

  // The current string set allows the string (string < NumOfStrings, asserted).
  bool IsStringInSet(TStringCount string) const;
  // The shape sounds the string and the string set allows it.
  bool HasChordString(TStringCount string) const;
  // Current voicing as display bytes: capo, barre fret, and six frets (kbyNeckSilent for a
  // string that does not sound, kbyNeckAltBass + fret for an alternate-bass-only string).
  void GetNeckState(BYTE& capo, BYTE& barre, BYTE* frets) const;

  // ---- Tables ----
  static const int8_t sk_openStringPitch[NumOfStrings];
  static const SShape sk_shapes[sk_numOfShapes];
  static const BYTE sk_chordTypeShapes[CChord::knChordTypes][sk_numOfRoots];
  static const STensChord sk_tensChords[sk_numOfTensChords];
  static const bool sk_stringSets[sk_numOfStringSets][NumOfStrings];
  static const int32_t sk_stringRangeSets[sk_numOfStringRanges][sk_numOfStringRanges];

  // Derived tables, read-only views.
  static int32_t GetTensChordsFirst(int32_t type) { return s_tensChordsFirst[type]; }
  static WORD GetSortedShape(TShapeId id) { return s_sortedShapes[id]; }
  static int8_t GetShapeUseCount(TShapeId id) { return s_shapeUseCount[id]; }
  static const SCompoundTension& GetCompoundTension(int32_t row) { return s_compoundTension[row]; }

 private:
  static int32_t s_tensChordsFirst[CChord::knChordTypes];
  static WORD s_sortedShapes[sk_maxShapeID];
  static int8_t s_shapeUseCount[sk_maxShapeID];
  static SCompoundTension s_compoundTension[sk_numOfTensChords];

  int8_t m_chordPitch[NumOfStrings];
  int8_t m_altBassPitch;
  TStringCount m_rootString;
  TStringCount m_upperRootString;
  TStringCount m_altBassString;
  TStringCount m_fifthString;
  CChord m_resultingChord;
  int8_t m_shift;
  const SShape* mp_shape;
  int8_t m_capo;
  int8_t m_position;
  int32_t m_stringSet;
};
