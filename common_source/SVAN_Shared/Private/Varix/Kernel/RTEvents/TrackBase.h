#pragma once
// One output track of a router: traces what passes (held notes with the transposition each
// sounded with, held sounds, controllers, program, pitch bend, pressure), transposes notes,
// filters by mute and queues events until the router flushes. From what it traces it can
// bring a receiver back to a consistent state at any time.
#include <cstdint>

#include "Varix/Kernel/RTEvents/Event.h"
#include "Varix/Kernel/RTEvents/RTRouterApi.h"
#include "Varix/Kernel/RTEvents/TraceCtrls.h"
#include "Varix/Kernel/RTEvents/TraceNotes.h"

class CChnMsgList;
class CLinkedEvent;

class CTrackBase : public INoteTransposerListener {
 public:
  // Controllers released on mute and restored on unmute: sustain, sostenuto.
  static const BYTE sm_kabyMuteCtrls[];
  // Controllers that "reset all controllers" forgets.
  static const BYTE sm_kabyResetAllCtrls[];

  explicit CTrackBase(unsigned uTrackNumber);

  // Queues the note-offs of a transpose conflict through the send filter.
  void OnRejectNotesForTransposeConflict(CNoteTracerTransposer& roTracer,
                                         CLinkedEvent* ap_rejectedBegin, CLinkedEvent* poLast,
                                         BYTE byKey) override;
  virtual ~CTrackBase();
  CTrackBase(const CTrackBase&) = delete;
  CTrackBase& operator=(const CTrackBase&) = delete;

  // Forgets notes, sounds, the listed controllers, pitch bend and pressure. No events.
  virtual void ResetTrack(const BYTE* pkbyCtrlList);
  virtual void OnResetNRPN() {}
  virtual void OnNoteOn(CLinkedEvent*) {}
  virtual void OnNoteOff(CLinkedEvent*) {}
  virtual void OnNoteRepitch(CLinkedEvent*) {}
  virtual void OnProgramChanged() {}
  virtual void OnMasterTranspChanged() {}
  virtual void OnTrackTranspChanged() {}
  // True when transposition is disabled for the track.
  virtual bool IsDrumMode() const { return m_byTransposeEnabled == 0; }
  virtual bool AcceptWhenMuted() const { return false; }

  // Put handlers: trace one single event of this track (and rewrite its keys); none sends.
  void PutNoteOn(CLinkedEvent* poSingleEvent);
  void PutNoteOff(CLinkedEvent* poSingleEvent);
  void PutKeyPressure(CLinkedEvent* poSingleEvent);
  void PutControlChg(CLinkedEvent* poSingleEvent);
  void PutProgramChg(CLinkedEvent* poSingleEvent);
  void PutChPressure(CLinkedEvent* poSingleEvent);
  void PutPitchBendChg(CLinkedEvent* poSingleEvent);
  void PutModeMsg(CLinkedEvent* poSingleEvent);
  void PutNoteRepitch(CLinkedEvent* poSingleEvent);
  void PutSoundOff(CLinkedEvent* poSingleEvent);
  void PutSoundOn(CLinkedEvent* poSingleEvent);
  // The handler for the event's code, then the send filter: what a router does per event.
  void PutAndSend(CLinkedEvent* poSingleEvent);

  // Send filter: queue on the pending list, or return to the pool by mute.
  void SendIfNotMuted(CLinkedEvent* poSingleEvent);
  void SendListIfNotMuted(CLinkedEvent* poFirst, CLinkedEvent* poLast);

  // State builders. The appends return how many events they linked after the tail.
  unsigned GetAppendedNotes(EEventShortCode eCodeOnOff, CLinkedEvent*& rpoTail) const;
  unsigned GetAppendedSounds(EEventShortCode eCodeOnOff, CLinkedEvent*& rpoTail) const;
  void SendCtrlValues(const BYTE* pkbyCtrlList, const BYTE* pkabyValueTable);
  void SendNonDefaultCtrls(const BYTE* pkbyCtrlList);
  void SendProgram();
  // NOTEOFF per held note, then the listed controllers, pressure and bend to defaults.
  void SendNotesOffAndDefaults(const BYTE* pkbyCtrlList);
  void ResetAllControllers(const BYTE* pkbyCtrlList);
  void ClearNotes() { m_oNoteTransposer.Clear(); }
  // The traced value, else the default, else 0xFF.
  BYTE GetCtrlValueDefOpt(BYTE byController) const;

  // A row of track settings (mute, own transpose, controllers, program), with or without
  // the events that go with it.
  void ConfigTrack(const CRTRouterApi::STrackConfig& rkoRow, const BYTE* pkbyCtrlList);
  void ConfigTrackNoOutput(const CRTRouterApi::STrackConfig& rkoRow, const BYTE* pkbyCtrlList);

  // Transposition. Each change recomputes the sounding transposition of later notes.
  void SetMasterTranspose(int8_t chSemitones);
  int8_t GetMasterTranspose() const { return m_chMasterTranspose; }
  void SetTrackTranspose(int8_t chSemitones);
  int8_t GetTrackTranspose() const { return m_chOwnTranspose; }
  void SetTransposeEnable(bool bEnable);
  bool IsTransposeEnabled() const { return m_byTransposeEnabled != 0; }
  bool IsTransposable() const { return m_byTransposable != 0; }
  void SetMIDIProtocol(BYTE byProtocol);
  BYTE GetMIDIProtocol() const { return m_poAppendedCtrls->GetMIDIProtocol(); }
  int8_t GetNoteOnTranspose() const { return m_oNoteTransposer.GetTransposition(); }
  int8_t GetNoteOffTranspose(BYTE byKey) const { return m_oNoteTransposer.GetNoteOffTranspose(byKey); }

  void SetTrackMuteFlag(BOOL bMute) { m_bTrackMute = bMute ? TRUE : FALSE; }
  BOOL IsTrackMuted() const { return m_bTrackMute; }
  void SetGlobalMuteFlag(BOOL bMute) { m_bGlobalMute = bMute ? TRUE : FALSE; }
  BOOL IsGlobalMuted() const { return m_bGlobalMute; }

  // Null selects the shared dummy monitor; GetMonitorPtr is null while it is in use.
  void SetMonitor(CRTRouterApi::CTrackMonitor* poMonitor);
  CRTRouterApi::CTrackMonitor* GetMonitorPtr() const;

  void SetPriority(uint32_t uPriority) { m_uPriority = uPriority; }
  uint32_t GetPriority() const { return m_uPriority; }

  // The pending list stays linked as queued; the router chains and releases it.
  CLinkedEvent* GetPendingFirst() const { return m_poPendingFirst; }
  CLinkedEvent* GetPendingLast() const { return m_poPendingLast; }
  CLinkedEvent* TakePending();

  unsigned GetTrackNumber() const { return m_kuTrackNumber; }
  CControllerTracer& GetCtrlTracer() { return *m_poAppendedCtrls; }
  const CControllerTracer& GetCtrlTracer() const { return *m_poAppendedCtrls; }
  CNoteTracerTransposer& GetNoteTransposer() { return m_oNoteTransposer; }
  const CNoteTracerTransposer& GetNoteTransposer() const { return m_oNoteTransposer; }
  const CNoteTracer& GetSoundsTracer() const { return m_oSoundsTracer; }
  bool HasSounds() const { return m_oSoundsTracer.GetCount() != 0; }

 private:
  void AppendPending(CLinkedEvent* poFirst, CLinkedEvent* poLast);
  void SendBuilt(CChnMsgList& roList);
  void HandleProgram(BYTE byProgram);
  void EvaluateTransposability();
  void RecomputeTransposition();
  void ApplyConfig(const CRTRouterApi::STrackConfig& rkoRow, const BYTE* pkbyCtrlList, bool bOutput);
  void TraceAndMirrorCtrl(BYTE byController, BYTE byValue);

  const unsigned m_kuTrackNumber;
  CControllerTracer* m_poAppendedCtrls;
  CNoteTracerTransposer m_oNoteTransposer;
  CNoteTracer m_oSoundsTracer;
  CRTRouterApi::CTrackMonitor* m_poMonitor;
  BOOL m_bTrackMute = FALSE;
  BOOL m_bGlobalMute = FALSE;
  BYTE m_byTransposeEnabled = 1;
  BYTE m_byTransposable = 1;
  int8_t m_chOwnTranspose = 0;
  int8_t m_chMasterTranspose = 0;
  uint32_t m_uPriority;
  CLinkedEvent* m_poPendingFirst = nullptr;
  CLinkedEvent* m_poPendingLast = nullptr;
};
