#pragma once
// The chord word: the one representation of a chord everywhere in the engine.
//
//   bits  0-5   tension: ninth code in bits 0-1, eleventh in 2-3, thirteenth in 4-5
//   bits  8-11  root pitch class 0-11 (0 = C)
//   bits 16-19  bass pitch class 0-11
//   bits 24-31  chord type 0-23, or typeNull
//
// Every other bit is zero. 0xFF000000 is "no chord". The word is passed by value and two
// chords are the same chord exactly when their words are equal.
#include "Varix/Kernel/Utils/VarixTypes.h"

#include <cstdint>
#include <type_traits>

class CChord {
 public:
  // Chord types 0-23 carry no names of their own: they are the columns of the tables below.
  enum EChordType : BYTE { typeNull = 0xFF };

  static constexpr int32_t knChordTypes = 24;
  // Types below this have a chord-tone (upper-tones) row; 20-23 have none.
  static constexpr int32_t knUpperToneTypes = 20;
  static constexpr int32_t knTensions = 48;
  static constexpr int32_t knSoundedTones = 4;
  static constexpr int32_t knUpperTones = 4;
  static constexpr int32_t knTensionNotes = 4;
  static constexpr int32_t knTranspTensionEntries = 16;

  static constexpr DWORD kdwNoChord = 0xFF000000u;
  static constexpr int8_t kcNoInterval = -1;    // interval and sounded-tone tables
  static constexpr int8_t kcNoUpperTone = -128; // chord-tone rows: never equals an interval

  // Tension codes, each in its own 2-bit field.
  static constexpr BYTE kbyNinthMask = 0x03;
  static constexpr BYTE kbyEleventhMask = 0x0C;
  static constexpr BYTE kbyThirteenthMask = 0x30;
  static constexpr BYTE kbyTensionMask = 0x3F;
  // Eleventh code 1 marks a tension that the tension tables treat as none at all.
  static constexpr BYTE kbyEleventhNoTension = 1;

  constexpr CChord() : m_dwWord(kdwNoChord) {}
  constexpr explicit CChord(DWORD dwWord) : m_dwWord(dwWord) {}
  // eType 0-23, root and bass 0-11, tension 0-47 (asserted).
  CChord(EChordType eType, BYTE byRoot, BYTE byBass, BYTE byTension = 0);

  static constexpr CChord NoChord() { return CChord(); }

  constexpr DWORD GetWord() const { return m_dwWord; }
  // Any type byte 0xFF is no chord, whatever the lower bits hold.
  constexpr bool IsNull() const { return GetType() == typeNull; }
  // A chord word as this engine writes it: the exact no-chord word, or type 0-23, root and
  // bass 0-11, tension 0-47 and every unused bit zero. Words taken from stored data are
  // checked with this before use.
  static bool IsValidWord(DWORD dwWord);

  constexpr EChordType GetType() const { return static_cast<EChordType>(m_dwWord >> 24); }
  constexpr BYTE GetRoot() const { return static_cast<BYTE>((m_dwWord >> 8) & 0x0F); }
  constexpr BYTE GetBass() const { return static_cast<BYTE>((m_dwWord >> 16) & 0x0F); }
  constexpr BYTE GetTension() const { return static_cast<BYTE>(m_dwWord & kbyTensionMask); }
  constexpr BYTE GetNinth() const { return static_cast<BYTE>(m_dwWord & kbyNinthMask); }
  constexpr BYTE GetEleventh() const {
    return static_cast<BYTE>((m_dwWord & kbyEleventhMask) >> 2);
  }
  constexpr BYTE GetThirteenth() const {
    return static_cast<BYTE>((m_dwWord & kbyThirteenthMask) >> 4);
  }
  constexpr bool IsRootPosition() const { return GetRoot() == GetBass(); }

  // Setters keep the other fields; values are asserted to be in range (types 0-23, pitch
  // classes 0-11, tension 0-47: ninth and eleventh codes 0-3, thirteenth 0-2).
  void SetType(EChordType eType);
  void SetRoot(BYTE byRoot);
  void SetBass(BYTE byBass);
  void SetTension(BYTE byTension);
  void SetNinth(BYTE byCode);
  void SetEleventh(BYTE byCode);
  void SetThirteenth(BYTE byCode);

  // Root and bass move by nSemitones (either sign, any size) and wrap into 0-11; type and
  // tension stay. The no-chord word stays as it is.
  CChord Transposed(int32_t nSemitones) const;
  void Transpose(int32_t nSemitones) { *this = Transposed(nSemitones); }

  constexpr bool operator==(const CChord& rOther) const { return m_dwWord == rOther.m_dwWord; }
  constexpr bool operator!=(const CChord& rOther) const { return m_dwWord != rOther.m_dwWord; }

  // Interval table lookups: semitones above the root, kcNoInterval when the type has no
  // such tone. eType must be a chord type 0-23.
  static int8_t GetThirdInterval(EChordType eType);
  static int8_t GetFifthInterval(EChordType eType);
  static int8_t GetSeventhInterval(EChordType eType);

  // The tones chord recognition sounds above its bass: knSoundedTones signed intervals
  // above the root in table order, padded with kcNoInterval.
  static const int8_t* GetSoundedTones(EChordType eType);

  // The accompaniment's chord-tone word: bytes 0-2 chord tones above the root, byte 3 the
  // root marker; kcNoUpperTone = none. Types without a row (HasUpperTones false) get a row
  // of nothing but kcNoUpperTone, and their tension handling is to be skipped.
  static bool HasUpperTones(EChordType eType);
  static const int8_t* GetUpperTones(EChordType eType);

  // Tension table lookups; byTension must be below knTensions.
  static const BYTE* GetTensionNotes(BYTE byTension);
  static const int8_t* GetTranspTension(BYTE byTension);

 private:
  static void AssertChordType(EChordType eType);

  DWORD m_dwWord;
};

// Copied by value, through memcpy and into 32-bit atomics.
static_assert(std::is_trivially_copyable<CChord>::value, "CChord must stay a plain word");

// The shared constant tables behind the lookups above (defined once, in Chord.cpp).

// Third, fifth and seventh interval of each chord type (row 0, 1, 2).
extern const int8_t aakcChordIntervals[3][CChord::knChordTypes];
// Tones sounded by chord recognition, by chord type.
extern const int8_t aakcSoundedTones[CChord::knChordTypes][CChord::knSoundedTones];
// The accompaniment's chord-tone words; rows for types 0-19 only.
extern const int8_t aakcUpperTones[CChord::knUpperToneTypes][CChord::knUpperTones];
// Tension notes by tension: semitones above the root for the four chord-tone positions,
// 0 = none.
extern const BYTE aakbyTensionNotes[CChord::knTensions][CChord::knTensionNotes];
// Per tension, the semitone corrections of a pattern note by its interval above the root
// (entries 2, 5 and 9 alter the ninth, eleventh and thirteenth).
extern const int8_t* const akpkcTranspTension[CChord::knTensions];
