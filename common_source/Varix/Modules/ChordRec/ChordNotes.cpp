/*
 * Keeps the sounding notes in step with the recognised chord. Play releases what sounds, then adds
 * the chord tones and the bass, and flushes once so that the change leaves as one list. The
 * sounding set decides which note-offs are due, so each note must pass through SoundKey and
 * ReleaseInto.
 */
#include "Varix/Modules/ChordRec/ChordNotes.h"

#include "Varix/Kernel/RTEvents/Event.h"

void CChordNotes::Play(IChordRecHost& rHost, CChord oChord, BYTE byVelocity, int8_t cTransposition, bool bForce) {
  if (!bForce && oChord == m_oPlayed) return;
  int nEvents = ReleaseInto(rHost, byVelocity);
  if (!oChord.IsNull()) {
    const int8_t* pkcTones = CChord::GetSoundedTones(oChord.GetType());
    for (int i = 0; i < CChord::knSoundedTones; ++i) {
      if (pkcTones[i] == CChord::kcNoInterval) continue;
      int iKey = oChord.GetRoot() + pkcTones[i];
      if (iKey % 12 == oChord.GetBass()) continue;  // the bass note plays it below
      while (iKey < kbyBaseKey) iKey += 12;
      nEvents += SoundKey(rHost, iKey, byVelocity);
    }
    // Maps the bass into keys 42 to 53: bass 0 gives 42 + (0 - 6 + 12) % 12 = 48. A tone 7 above
    // root 0 is lifted to 55 instead.
    const int iBassKey = kbyBaseKey - 12 + (oChord.GetBass() - (kbyBaseKey - 12) % 12 + 12) % 12;
    nEvents += SoundKey(rHost, iBassKey, byVelocity);
  }
  if (nEvents) rHost.FlushNotes();
  m_oPlayed = oChord;
  m_cTranspositionAtPlay = cTransposition;
}

void CChordNotes::ReleaseAll(IChordRecHost& rHost, BYTE byVelocity) {
  if (ReleaseInto(rHost, byVelocity)) rHost.FlushNotes();
}

int CChordNotes::ReleaseInto(IChordRecHost& rHost, BYTE byVelocity) {
  int nEvents = 0;
  for (int iKey = kbyBaseKey - 12; iKey < 128; ++iKey) {
    if (!m_oSounding.Test(iKey)) continue;
    m_oSounding.Clear(iKey);
    rHost.PutNote(EVSC_NOTEOFF, static_cast<BYTE>(iKey), byVelocity);
    ++nEvents;
  }
  return nEvents;
}

bool CChordNotes::SoundKey(IChordRecHost& rHost, int iKey, BYTE byVelocity) {
  // Two tones can land on one key, which must get a single note-on.
  if (m_oSounding.Test(iKey)) return false;
  m_oSounding.Set(iKey);
  rHost.PutNote(EVSC_NOTEON, static_cast<BYTE>(iKey), byVelocity);
  return true;
}
