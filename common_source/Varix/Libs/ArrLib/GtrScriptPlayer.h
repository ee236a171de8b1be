#pragma once
// What a guitar script drives: the strings and noises of one modelled guitar. The guitar
// engine implements it; the script interpreter calls it.
#include <cstdint>

#include "Varix/Kernel/SeqBase/Chord.h"

class IGtrScriptPlayer {
 public:
  // A string 0..5 (0 the highest), or -1 for "no string".
  typedef int8_t TStringCount;
  static constexpr TStringCount NumOfStrings = 6;

  virtual void StringOn(TStringCount a_string, int8_t velocity) = 0;
  virtual void StringOff(TStringCount a_string) = 0;
  virtual void SoundOn(int8_t key, int8_t velocity) = 0;
  virtual void SoundOff(int8_t key) = 0;
  // Passes a note on to the owner (only while a chord is voiced) / always, at velocity 64.
  virtual void OwnerNote(int8_t key, int8_t velocity) = 0;
  virtual void OwnerNoteDefault(int8_t key) = 0;
  virtual void RootStringOn(int8_t velocity) = 0;
  virtual void RootStringOff() = 0;
  virtual void UpperRootStringOn(int8_t velocity) = 0;
  virtual void UpperRootStringOff() = 0;
  virtual void AltBassOn(int8_t velocity) = 0;
  virtual void AltBassOff() = 0;
  virtual void FifthStringOn(int8_t velocity) = 0;
  virtual void FifthStringOff() = 0;
  virtual void SetPatternChord(CChord chord) = 0;
  // The shape sounds the string and the current string set allows it.
  virtual bool HasChordString(TStringCount a_string) const = 0;
  virtual void SetVoicing(int8_t position, int32_t stringSet) = 0;

 protected:
  ~IGtrScriptPlayer() = default;
};
