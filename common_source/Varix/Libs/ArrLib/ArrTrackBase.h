#pragma once
// An output track of the arranger router: a router track with glue notes, which re-pitch
// what sounds on a chord change, and the style's track presets (expression, bank,
// program) sent with or without change detection against what the track traces.
#include "Varix/Kernel/RTEvents/TrackBase.h"
#include "Varix/Libs/ArrLib/GlueNotes.h"

class CArrTrackBase : public CTrackBase {
 public:
  static constexpr BYTE kbyNone = 0xFF;
  static constexpr BYTE kbyExpressionCtrl = 11;
  static constexpr BYTE kbyBankMSBCtrl = 0;
  static constexpr BYTE kbyBankLSBCtrl = 32;
  static constexpr BYTE kbyUnknownExpression = 127;

  // As the style element stores it per track; 0xFF in the last three means none.
  struct STrackPreset {
    BYTE m_byExpression;
    BYTE m_byBankMSB;
    BYTE m_byBankLSB;
    BYTE m_byProgram;
    bool operator==(const STrackPreset& o) const {
      return m_byExpression == o.m_byExpression && m_byBankMSB == o.m_byBankMSB &&
             m_byBankLSB == o.m_byBankLSB && m_byProgram == o.m_byProgram;
    }
  };

  explicit CArrTrackBase(unsigned uTrackNumber) : CTrackBase(uTrackNumber) {}
  ~CArrTrackBase() override = default;

  // Glue notes over this track's tracer: Prepare before the tracer collects the new
  // chord's notes, then ApplyGlueNotes queues the difference; CancelGlue gives the tracer
  // its notes back instead.
  void PrepareGlue() { m_oGlueNotes.Prepare(GetNoteTransposer()); }
  void CancelGlue() { m_oGlueNotes.Discard(GetNoteTransposer()); }
  void ApplyGlueNotes();
  void SetGlueMode(DWORD dwMode) { m_oGlueNotes.SetGlueMode(dwMode); }
  DWORD GetGlueMode() const { return m_oGlueNotes.GetGlueMode(); }
  void SetGlueRepitch(bool bRepitch) { m_oGlueNotes.SetRepitch(bRepitch); }
  const CGlueNotes& GetGlueNotes() const { return m_oGlueNotes; }

  // A NOTEON per held note (a SOUNDON per held sound), queued; nothing when glue is off.
  void ResendNotesOn();
  void ResendSoundsOn();

  void PutExpressionIfChanged(const STrackPreset& rkPreset);
  void PutPresetIfChanged(const STrackPreset& rkPreset);
  void PutPreset(const STrackPreset& rkPreset);
  void GetPreset(STrackPreset& rPreset) const;
  void ResendTracedPreset();

  // Bytes of stored presets that no event can carry count as none.
  static STrackPreset Sanitized(const STrackPreset& rkPreset);

 private:
  BYTE GetTracedExpression() const;
  void SendCtrl(BYTE byController, BYTE byValue);
  void SendProgramChange(BYTE byProgram);
  // Bank MSB, bank LSB and program, each only when it is not none.
  void SendBankAndProgram(const STrackPreset& rkPreset);

  CGlueNotes m_oGlueNotes;
};
