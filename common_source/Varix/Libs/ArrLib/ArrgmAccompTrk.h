#pragma once
// The accompaniment arrangement: the chord half of the note transposition tables, then the
// current chord's tensions: chord tones may gain an added tension note, the root may move
// onto the ninth or eleventh, and ninths, elevenths and thirteenths take their alteration.
#include "Varix/Libs/ArrLib/ArrgmNTTTrk.h"

class CAccompTrackArrangement : public CNTTTrackArrangement {
 public:
  CAccompTrackArrangement() : CNTTTrackArrangement(4) {}

  BOOL SetOwner(CArrOwner* poOwner) override;
  void RefreshParameters() override;
  void SetChord(CChord oChord, BYTE byChordByte, int8_t chNTT3Transposition) override;
  BOOL ProcessNoteOn(CLinkedEvent& roEvent) override { return ProcessAccompNote(roEvent); }
  BOOL ProcessNoteOff(CLinkedEvent& roEvent) override { return ProcessAccompNote(roEvent); }
  int GetKind() const override { return kindAccomp; }

  void ApplyChordSettings();
  BYTE GetTension() const { return m_cTension; }
  BYTE GetTensionsEnabled() const { return m_byTensionsEnabled; }

 private:
  // One operation for on and off, so that a note's off event moves like its on event.
  BOOL ProcessAccompNote(CLinkedEvent& roEvent);
  // The key shift and added tension note of a note at the interval above the root.
  void ApplyTension(int nInterval, int& rnShift, int& rnAdded) const;

  BYTE m_cTension = 0;
  const int8_t* m_pkcTensionAlteration = CChord::GetTranspTension(0);
  const int8_t* m_pkcChordTones = CChord::GetUpperTones(static_cast<CChord::EChordType>(0));
  const BYTE* m_pkbyTensionNotes = CChord::GetTensionNotes(0);
  bool m_bUpperTones = false;
  BYTE m_byTensionsEnabled = 1;
};
