#pragma once
// What a loaded style asks of the arranger that owns it: the context of the activation
// (chord, ranges, windows, drum remaps), the count-in notes and sound, and the element
// and chord-variation changes it reports back.
#include <cstdint>

#include "Varix/Kernel/SeqBase/Chord.h"
#include "Varix/Kernel/Utils/VarixTypes.h"
#include "Varix/Libs/ArrLib/ArrOwner.h"
#include "Varix/Libs/ArrLib/StyleResData.h"

class CStyBase;

// Where the style finds the owner's per-activation data. The pointers stay valid for as
// long as the style is active: the owner keeps the record in place.
struct SStyleContext {
  CChord m_oChord;
  int8_t m_chChordTransposition = 0;
  const BYTE* m_pbyKeyRangeEnable = nullptr;          // 8 bytes, one per style track
  const int8_t* m_pchTransposeWindow = nullptr;       // 8 bytes, one per style track
  const SDrumRemap* m_patDrumRemap = nullptr;         // 15 triples, indexed by EStyElemType
};

// One click or break note of the count-in sequence; 0xFF = none.
struct SCountInNote {
  BYTE m_byKey;
  BYTE m_byVelocity;
};

class IStyBaseOwner {
 public:
  static constexpr int knCountInNotes = 4;

  virtual void GetStyleContext(CStyBase* poStyle, SStyleContext& rtContext) = 0;
  // The current element changed (also to a built-in one).
  virtual void OnStyElemChanged(CStyBase* poStyle, EStyElemType eStyElem) = 0;
  virtual void OnVarLevel(CStyBase* poStyle, BYTE byValue) = 0;
  // Writes nCount (at most knCountInNotes) pairs: first-beat click, other beats' click,
  // first and second break note.
  virtual void GetCountInNotes(SCountInNote* patNotes, int nCount) = 0;
  // The chord variation just read is not as long as the one before it.
  virtual void OnChoVarDurationChanged(CStyBase* poStyle) = 0;
  // Non-zero: tracks take bank and program of the element presets, not only expression.
  virtual BYTE UseStyleSounds() = 0;
  // The sound of the count-in track while a built-in element plays.
  virtual const STrackPreset* GetCountInSound() = 0;
  // The style track (0-7) that plays the count-in and the built-in break.
  virtual DWORD GetCountInTrack() = 0;

 protected:
  ~IStyBaseOwner() = default;
};
