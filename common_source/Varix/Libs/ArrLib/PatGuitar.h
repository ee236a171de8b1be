#pragma once
// The guitar pattern player: its pattern holds control notes for the guitar engine, read
// through the guitar look-ahead (its decoder is a CDecGtrAdvancer), so that strums that
// must start before their beat come out early and late ones catch up. The guitar
// arrangement it contains runs each control note's script on the engine; what the engine
// passes on is arranged and sent like any note.
//
// A seek replays the pattern silently: control notes run their scripts at once, so that
// the engine's chord, voicing and strings at the target are as the pattern left them.
#include "Varix/Libs/ArrLib/ArrgmGuitarTrk.h"
#include "Varix/Libs/ArrLib/DecGtrAdvancer.h"
#include "Varix/Libs/ArrLib/PatBase.h"

class CPatGuitar : public TPatArranged<CGuitarTrackArrangement>, public TPatPooled<CPatGuitar, 8> {
 public:
  static constexpr WORD kwClassId = 14;
  static const SRTClassInfo sm_oClassInfo;
  // Squeaks are planned only while the player's slot is scheduled.
  static constexpr int knSlotIdle = 0;

  const SRTClassInfo* GetClassInfo() const override { return &sm_oClassInfo; }
  using TPatPooled<CPatGuitar, 8>::operator new;
  using TPatPooled<CPatGuitar, 8>::operator delete;

  // Freezes the engine's script and forgets its ringing strings.
  void OnPause() override { m_oArrangement.GetEngine().OnPatternPaused(); }

  // The decoder must be a guitar decoder: FALSE (with a message) for any other.
  BOOL SetPatOwner(IPatOwnerBase* poOwner) override;
  void OnParamsChanged() override;
  // A control note that comes out late: its script catches up the lateness. Never sent.
  BOOL ProcessNoteDur(CLinkedEvent& roEvent) override;
  void OnChordChanged() override;
  void Refresh() override {}
  void PrepareSeek() override {
    m_oArrangement.PrepareSeek();
    CPatBase::PrepareSeek();
  }
  // The seek's replay of one list: control notes at once, the engine's notes into the
  // extractor, controllers traced silently.
  void ReplaySilently(CLinkedEvent* poList) override;
  // The held notes of the extractor, arranged and traced in the track, never sent.
  void TraceExtractedNotes() override;
  bool UsesSeekPoints() const override { return false; }  // its replay chases strums

  // What the engine asks of its pattern: the script table and the look-ahead's head.
  BYTE GetScriptTableId() override;
  TTICK TicksToNextEvent() override;
  const CLinkedEvent* GetNextEvents() override;

  const CGuitarTrackArrangement& GetGuitarArrangement() const { return m_oArrangement; }
  CDecGtrAdvancer* GetGuitarDecoder() const;

 private:
  // The owner's timing spread: that many ticks early, half as many late.
  void ApplyTimingSpread();
  void ChaseControlNote(bool bNoteOn, BYTE byKey, BYTE byVelocity);
};
