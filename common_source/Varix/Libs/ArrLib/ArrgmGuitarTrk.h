#pragma once
// The guitar arrangement: a guitar pattern's keys select scripts of the guitar engine it
// owns, which strums and picks the current chord's shape on its own. A note the engine
// passes on goes through an embedded accompaniment arrangement, so that it also follows the
// chord's tensions and the track's note range. The arrangement is the engine's owner.
//
// A control note's velocity is kept per pattern key and handed to the note-off script of
// the same key.
#include "Varix/Libs/ArrLib/ArrgmAccompTrk.h"
#include "Varix/Libs/ArrLib/GtrEngine.h"

class CGuitarTrackArrangement : public CChordTrackArrangement, public CGtrOwner {
 public:
  static constexpr int8_t kcNoNote = -1;

  CGuitarTrackArrangement() = default;
  ~CGuitarTrackArrangement() override;

  BOOL SetOwner(CArrOwner* poOwner) override;
  void RefreshParameters() override;
  void SetChord(CChord oChord, BYTE byChordByte, int8_t chNTT3Transposition) override;
  // The control note's script runs on the engine; the event becomes the note the engine
  // passes on (arranged), or is not arranged when it passes none.
  BOOL ProcessNoteOn(CLinkedEvent& roEvent) override;
  BOOL ProcessNoteOff(CLinkedEvent& roEvent) override;
  void OnPatternHook(DWORD dwValue) override { m_oEngine.OnArrangementNotification(static_cast<int>(dwValue)); }
  void ClearPatternChord() override { m_oEngine.ClearPatternChord(); }
  // Before a seek: the string range again, the lowest position, no pattern chord.
  void PrepareSeek() override;
  int GetKind() const override { return kindGuitar; }

  // The script of a control note in time: a late one catches up its lateness.
  void RunControlNote(bool bNoteOn, BYTE byKey, BYTE byVelocity, TTICK tLate);
  // The same with every wait ignored (a pattern being positioned).
  void RunControlNoteAtOnce(bool bNoteOn, BYTE byKey, BYTE byVelocity);

  // ---- The engine's owner
  CTrackBase* GetTrack(CGtrEngine* poPlayer) override;
  int GetWheel(CGtrEngine* poPlayer) override;
  void OnChordParams(CGtrEngine* poPlayer) override;
  void AdjustVelocity(CGtrEngine* poPlayer, int8_t& rVelocity) override;
  void SetOwnerNote(CGtrEngine* poPlayer, int8_t key, int8_t velocity) override;
  TTICK TicksToNextEvent(CGtrEngine* poPlayer) override;
  CChord GetPrevChord(CGtrEngine* poPlayer) override;
  const CLinkedEvent* GetNextEvents(CGtrEngine* poPlayer) override;

  CGtrEngine& GetEngine() { return m_oEngine; }
  const CGtrEngine& GetEngine() const { return m_oEngine; }
  CAccompTrackArrangement& GetAccompaniment() { return m_oAccomp; }
  const CAccompTrackArrangement& GetAccompaniment() const { return m_oAccomp; }
  int8_t GetEngineNote() const { return m_cEngineNote; }
  int8_t GetEngineVelocity() const { return m_cEngineVelocity; }

 private:
  // The engine's part of SetOwner and RefreshParameters: chords, capo, string range and
  // key layout from the owner.
  void ApplyOwnerToEngine();
  void ApplyStringRange();
  // Records the note-on velocity, finds the script of the key and notes its family;
  // answers the script (null when none), its table index and the velocity it runs with.
  CGtrEngine::TScript PrepareControlNote(bool bNoteOn, BYTE byKey, BYTE byVelocity, int8_t& rBase,
                                         int8_t& rVelocity);
  // The event becomes the engine's note, arranged; FALSE when the engine passed none.
  BOOL ArrangeEngineNote(CLinkedEvent& roEvent, bool bTakeVelocity);

  CGtrEngine m_oEngine;
  CAccompTrackArrangement m_oAccomp;
  int8_t m_cEngineNote = kcNoNote;
  int8_t m_cEngineVelocity = 64;
};
