#pragma once
// The base of the arrangements that follow the chord: the current chord with what comes
// with it, the track's note range and velocity offset.
#include "Varix/Libs/ArrLib/ArrOwner.h"
#include "Varix/Libs/ArrLib/TrackArrangement.h"

class CChordTrackArrangement : public CTrackArrangement {
 public:
  static constexpr int knVelocityMin = 1;
  static constexpr int knVelocityMax = 127;

  // A single SOUNDON: its velocity takes the offset, held within 1-127. Without a chord
  // the sound is not arranged.
  BOOL ProcessSoundOn(CLinkedEvent& roEvent) override;
  BOOL HasChord() const override { return m_oChord.IsNull() ? FALSE : TRUE; }

  CChord GetChord() const { return m_oChord; }
  int8_t GetRangeLow() const { return m_chRangeLow; }
  int8_t GetRangeHigh() const { return m_chRangeHigh; }
  int8_t GetVelocityOffset() const { return m_chVelocityOffset; }

  // A key above the range drops by octaves until it fits; otherwise one below it rises by
  // octaves. A range narrower than an octave or reaching past the keyboard can leave the
  // key outside 0-127: it is then folded back by octaves, since no event can carry it.
  int FitToRange(int nKey) const;
  static int AdjustVelocity(int nVelocity, int nOffset);

 protected:
  CChordTrackArrangement() = default;

  // Takes the chord data, range and velocity offset of the owner's answer.
  void ApplyArrangeParams(const SArrangeParams& rktParams);
  // Stores a chord; a word that is neither a chord nor "no chord" counts as no chord.
  void StoreChord(CChord oChord, BYTE byChordByte, int8_t chNTT3Transposition);

  CArrOwner* m_poOwner = nullptr;
  CChord m_oChord;
  BYTE m_byChordByte = 64;
  int8_t m_chNTT3Transposition = 0;
  int8_t m_chRangeLow = 0;
  int8_t m_chRangeHigh = 127;
  int8_t m_chVelocityOffset = 0;
};
