#pragma once
// The guitar of a guitar track: voices the current chord as a shape on a six-string neck,
// knows the pitch of every string, sounds and releases strings and guitar noises on one
// router track, runs the scripts that the pattern's control notes select, lets ringing
// strings expire after 30 seconds and adds a fret squeak before a chord change that moves
// the hand along the neck.
//
// Two wake-up sequences on the owner's timer wheel time it: the script timer resumes a
// waiting script and releases rung-out strings, the squeak timer sounds the squeak.
// Everything runs on the engine thread.
#include <cstdint>

#include "Varix/Kernel/SeqBase/Chord.h"
#include "Varix/Kernel/SeqBase/SeqListeners.h"
#include "Varix/Kernel/SeqBase/SeqWakeUp.h"
#include "Varix/Libs/ArrLib/GtrChordShapes.h"
#include "Varix/Libs/ArrLib/GtrInterpreter.h"
#include "Varix/Libs/ArrLib/GtrOwner.h"
#include "Varix/Libs/ArrLib/GtrPendingStrings.h"
#include "Varix/Libs/ArrLib/GtrScript.h"
#include "Varix/Libs/ArrLib/GtrScriptPlayer.h"

class CTrackBase;

class CGtrEngine : public IGtrScriptPlayer, public IWheelProvider, public ITransportListener {
 public:
  typedef const CGtrScript* TScript;
  typedef CGtrPendingStrings CPendingStrings;

  static constexpr int32_t knKeys = 128;
  static constexpr int32_t knSqueakSounds = 7;
  static const int8_t sk_squeakSounds[knSqueakSounds];
  // The wake-ups run after the pattern players of the same tick.
  static constexpr WORD kwWakeUpOrder = 7;
  // A squeak sounds a sixteenth note before the next pattern event.
  static constexpr TTICK ktSqueakLead = 96;
  // Control key of the script that damps all six strings.
  static constexpr int8_t kcDampingKey = 42;
  // Ringing strings are released once no more than this is left of their time.
  static constexpr int32_t knReleaseWithinMs = 1000;

  CGtrEngine();
  virtual ~CGtrEngine();
  CGtrEngine(const CGtrEngine&) = delete;
  CGtrEngine& operator=(const CGtrEngine&) = delete;

  // ---- What scripts drive
  void StringOn(TStringCount a_string, int8_t velocity) override;
  void StringOff(TStringCount a_string) override;
  void SoundOn(int8_t key, int8_t velocity) override;
  void SoundOff(int8_t key) override;
  void OwnerNote(int8_t key, int8_t velocity) override;
  void OwnerNoteDefault(int8_t key) override;
  void RootStringOn(int8_t velocity) override;
  void RootStringOff() override;
  void UpperRootStringOn(int8_t velocity) override;
  void UpperRootStringOff() override;
  void AltBassOn(int8_t velocity) override;
  void AltBassOff() override;
  void FifthStringOn(int8_t velocity) override;
  void FifthStringOff() override;
  // Voices the pattern's chord (moved with the played chord) and damps every string.
  void SetPatternChord(CChord chord) override;
  bool HasChordString(TStringCount a_string) const override;
  void SetVoicing(int8_t position, int32_t stringSet) override;

  // Attaches owner, track and timer wheel, releasing everything on the previous track.
  virtual void SetOwner(CGtrOwner* poOwner);
  virtual void GetNeckState(BYTE& capo, BYTE& barre, BYTE* frets) const;

  // ---- Timer wheel and wake-ups
  int GetWheel() override;
  void OnTimeSignChanged(CSeqBase*, DWORD, TTICK) override {}
  void OnTempoChanged(CSeqBase*, DWORD) override {}
  void OnStarted(CSeqBase*) override {}
  void OnPaused(CSeqBase*) override {}
  void OnRepositioned(CSeqBase*) override {}
  void OnSought(CSeqBase*, TTICK) override {}
  // A wake-up has run out: resumes the script, expires strings or sounds the squeak;
  // answers the ticks to the next wake-up or SEQ_TERMINATE.
  TTICK OnSequenceEnded(CSeqBase* poSeq) override;

  // ---- What the owner drives
  void SetPlayedChord(CChord chord);
  void SetSourceChord(CChord chord) { m_sourceChord = chord; }
  void ClearPatternChord();
  // Releases everything, then takes the capo for the next voicing.
  void SetCapo(int8_t capo);
  void SetStringRange(int32_t first, int32_t second);
  // Arms a squeak before the next pattern event when the hand moves along the neck.
  void ScheduleSqueak();
  // Freezes the running script and forgets the pending strings without sending.
  void OnPatternPaused();
  // Runs a script in time; late is how many ticks after its due start it begins, which
  // it catches up by skipping waits.
  void RunScript(TScript script, int8_t base, int8_t velocity, TTICK late);
  // Runs a script completely at once, waits ignored (a pattern being positioned).
  void RunScriptAtOnce(TScript script, int8_t base, int8_t velocity);
  // A notification of the track arrangement that the guitar has no use for.
  void OnArrangementNotification(int) {}

  // Members the owner keeps up to date.
  void SetKeyVelocity(BYTE byKey, int8_t velocity);
  int8_t GetKeyVelocity(BYTE byKey) const;
  void SetShift(int8_t shift) { m_oShapes.SetShift(shift); }
  int8_t GetShift() const { return m_oShapes.GetShift(); }
  int8_t GetPreviousShift() const { return m_previousShift; }
  void SetPosition(int8_t position) { m_oShapes.SetPosition(position); }
  void SetDirectKeyLayout(BYTE byLayout) { m_directKeyLayout = byLayout; }
  BYTE GetDirectKeyLayout() const { return m_directKeyLayout; }
  void SetLastScriptFamily(CGtrScript::EGtrScriptFamily eFamily) { m_lastScriptFamily = eFamily; }
  CGtrScript::EGtrScriptFamily GetLastScriptFamily() const { return m_lastScriptFamily; }

  // State, for the owner and for display.
  const CGtrChordShapes& GetVoicing() const { return m_oShapes; }
  const CPendingStrings& GetPendingStrings() const { return m_pendingStrings; }
  CChord GetPlayedChord() const { return m_playedChord; }
  CChord GetSourceChord() const { return m_sourceChord; }
  CChord GetPatternChord() const { return m_patternChord; }
  CChord GetResultingChord() const { return m_oShapes.GetResultingChord(); }
  bool IsScriptRunning() const { return m_interpreter.IsRunning(); }
  int8_t GetSqueakSound() const { return m_squeakSound; }
  const CSeqWakeUp& GetScriptTimer() const { return m_oScriptTimer; }
  const CSeqWakeUp& GetSqueakTimer() const { return m_oSqueakTimer; }

  // One tick at the lowest tempo, in milliseconds as 16.16 fixed point; computed once.
  static DWORD GetTickLength();
  // The state every guitar shares (random generator, tick length, shape tables) back to
  // what a fresh process has, so that tests do not depend on their order.
  static void ResetSharedState();

 private:
  // The chord to voice: the played chord, or the pattern's chord moved by the distance
  // from the source chord to the played chord.
  CChord DeriveResultingChord() const;
  // Voices the resulting chord (or clears the voicing) and tells the owner.
  void Revoice(CChord resultingChord);
  void SoundString(TStringCount a_string, int8_t pitch, int8_t velocity);
  void SendOnTrack(BYTE byCode, BYTE byKey, BYTE byVelocity);
  int8_t Humanized(int8_t velocity) const;
  void ReleaseEverything();
  // Answer of the script timer once its script has ended: re-arm or release.
  TTICK ExpiryAnswer();
  void ArmExpiry();
  static void StartWakeUp(CSeqWakeUp& roWakeUp, TTICK tDelay);
  static void PauseWakeUp(CSeqWakeUp& roWakeUp);
  static TTICK MsToTicks(DWORD dwMs);
  bool IsStringScriptComing() const;
  void SoundSqueak();

  CGtrOwner* mp_owner = nullptr;
  CTrackBase* mp_track = nullptr;
  CSeqWakeUp m_oScriptTimer{kwWakeUpOrder};
  CSeqWakeUp m_oSqueakTimer{kwWakeUpOrder};
  CGtrInterpreter m_interpreter;
  CPendingStrings m_pendingStrings;
  // Shape, string pitches and roles, capo, position, string set and the resulting chord.
  CGtrChordShapes m_oShapes;
  CChord m_playedChord;
  CChord m_sourceChord;
  CChord m_patternChord;
  CChord m_previousPlayedChord;
  int8_t m_keyVelocity[knKeys];
  int8_t m_squeakSound = 0;
  int8_t m_previousShift = 0;
  BYTE m_directKeyLayout = 0;
  bool m_humanize = false;
  CGtrScript::EGtrScriptFamily m_lastScriptFamily = CGtrScript::familyNone;

  static DWORD s_tickLength;
};
