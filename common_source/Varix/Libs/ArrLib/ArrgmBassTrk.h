#pragma once
// The bass arrangement: the bass half of the note transposition tables, and besides that
// the bass note of a slash chord, and the new root on the first note after a root change.
#include "Varix/Libs/ArrLib/ArrgmNTTTrk.h"

class CBassTrackArrangement : public CNTTTrackArrangement {
 public:
  enum EBassMode : int32_t {
    modePlain = 0,       // the tables only
    modeRootChange = 1,  // the next note takes the new root
    modeChordToneBass = 2,  // slash bass on the third, fifth or seventh: replaces the root
    modeOtherBass = 3,   // any other slash bass: replaces every note
  };

  CBassTrackArrangement() : CNTTTrackArrangement(0) {}

  BOOL SetOwner(CArrOwner* poOwner) override;
  void SetChord(CChord oChord, BYTE byChordByte, int8_t chNTT3Transposition) override;
  BOOL ProcessNoteOn(CLinkedEvent& roEvent) override { return ProcessBassNote(roEvent); }
  BOOL ProcessNoteOff(CLinkedEvent& roEvent) override { return ProcessBassNote(roEvent); }
  int GetKind() const override { return kindBass; }

  BOOL ProcessBassNote(CLinkedEvent& roEvent);

  EBassMode GetBassMode() const { return m_eBassMode; }
  int GetBassNote() const { return m_chBassNote; }
  // The octave base of a note x semitones above the reference root.
  static int OctaveBase(int nDistance);

 private:
  // The pitch class placed in the transposition window around the reference root.
  int PlaceInWindow(int nPitchClass) const;
  // Modes 0, 2 and 3 from the current chord; false when the choice is left to the caller.
  bool ChooseSlashOrPlain();
  void StartRootChange();
  int BassKey(int nKey) const { return m_chBassNote + OctaveBase(nKey - m_nRefRoot); }

  // Key 0 is a key like any other: whether one is replaced is kept apart.
  int8_t m_chReplacedKey = 0;
  bool m_bKeyReplaced = false;
  int8_t m_chReplacementKey = 0;
  int8_t m_chBassNote = 0;
  EBassMode m_eBassMode = modePlain;
};
