#pragma once
// The notes a recognised chord sounds on the recogniser's own track: the chord tones in
// the octave from the base key and the bass in the octave below it.
#include "Varix/Kernel/SeqBase/Chord.h"
#include "Varix/Modules/ChordRec/BitSet.h"
#include "Varix/Modules/ChordRec/ChordRecHost.h"

class CChordNotes {
 public:
  static constexpr BYTE kbyBaseKey = 54;

  // Nothing when oChord is the played chord (unless bForce); otherwise releases every
  // sounding note and sounds oChord, all in one list, with byVelocity as second data byte,
  // and remembers the transposition it was played in.
  void Play(IChordRecHost& rHost, CChord oChord, BYTE byVelocity, int8_t cTransposition, bool bForce = false);
  // Releases every sounding note; the played chord stays.
  void ReleaseAll(IChordRecHost& rHost, BYTE byVelocity);

  CChord GetPlayed() const { return m_oPlayed; }
  int8_t GetTranspositionAtPlay() const { return m_cTranspositionAtPlay; }
  bool IsSounding(int iKey) const { return m_oSounding.Test(iKey); }

 private:
  int ReleaseInto(IChordRecHost& rHost, BYTE byVelocity);
  bool SoundKey(IChordRecHost& rHost, int iKey, BYTE byVelocity);

  CChord m_oPlayed;
  int8_t m_cTranspositionAtPlay = 0;
  TBitSet<128> m_oSounding;
};
