#pragma once
// The sequence behind the two built-in style elements: for a style without a count-in it
// clicks one measure, one note pair per beat (the first beat its own pair); for a style
// without a break it plays one measure that begins with the two break notes and is
// otherwise silent. The style owns it, gives it its notes, its track and its meter, and
// makes it the sounding child while a built-in element is current.
#include "Varix/Kernel/SeqBase/Metronome.h"
#include "Varix/Libs/ArrLib/StyBaseOwner.h"

class CTrackBase;

class CSeqCountIn : public CMetronome {
 public:
  static constexpr WORD kwOrder = 4;
  enum ENote { noteFirstBeat = 0, noteOtherBeat, noteBreak1, noteBreak2, numof_notes };
  enum EBreakState { eBreakIdle = 0, eBreakWaiting = 1, eBreakPlaying = 2 };

  CSeqCountIn();

  TTICK GetDuration() override;
  BOOL SetTrackOwner(ITrackOwner* poOwner) override;
  TTICK OnHappen() override;
  void OnStart() override;
  WORD GetSlotOrder() const override { return kwOrder; }

  // The built-in break became current: its notes sound now when running, else at the
  // next start.
  void StartBreak();
  void ResetBreak() { m_eBreakState = eBreakIdle; }
  EBreakState GetBreakState() const { return m_eBreakState; }

  SCountInNote* GetNotes() { return m_atNotes; }
  const SCountInNote& GetNote(ENote eNote) const { return m_atNotes[eNote]; }
  void SetCountInTrack(DWORD dwTrack) { m_dwCountInTrack = dwTrack; }
  DWORD GetCountInTrack() const { return m_dwCountInTrack; }
  CTrackBase* GetTrack() const { return m_poTrack; }

 private:
  void PlayNote(const SCountInNote& rkNote);
  void PlayBreakNotes();

  SCountInNote m_atNotes[numof_notes];
  DWORD m_dwCountInTrack = 0;
  CTrackBase* m_poTrack = nullptr;
  EBreakState m_eBreakState = eBreakIdle;
};
