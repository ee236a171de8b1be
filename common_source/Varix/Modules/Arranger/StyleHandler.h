#pragma once
// The arranger's sequence handler: owns the one style, a metronome that keeps the style's
// bar and beat, and a bar wake-up for style changes that wait for the next bar line. Loads
// styles from the two activation slots, starts, stops, seeks and re-tempos them, answers
// the style's questions and tells the rest of the system what happens.
#include <memory>

#include "Varix/Kernel/MemStreams/BufStream.h"
#include "Varix/Kernel/ModBase/OutLinkIfc.h"
#include "Varix/Kernel/SeqBase/Metronome.h"
#include "Varix/Kernel/SeqBase/SeqHandler.h"
#include "Varix/Kernel/SeqBase/SeqWakeUp.h"
#include "Varix/Libs/ArrLib/Style.h"
#include "Varix/Modules/Arranger/ArrEventsProcRT.h"
#include "Varix/Modules/Arranger/ArrOutLinks.h"
#include "Varix/Modules/Arranger/StyElemView.h"
#include "Varix/Modules/Arranger/StyleExtraData.h"

class CArrangerRouter;

class CStyleHandler : public CSeqHandler, public ITransportListener, public IStyBaseOwner, public IStyOwner {
 public:
  using CStyleExtraData = ::CStyleExtraData;

  // RequestStyleActivation's answers.
  enum EActivation { activationNone = 0, activationNow = 1, activationAtBar = 2 };

  CStyleHandler(CModule* poModule, CArrangerRouter* poRouter);
  ~CStyleHandler() override;

  // ---- Sequence handler
  BOOL Mount(const char* pszWheel) override;
  // Clamped to the tempo limits (a tempo of 0 has no period).
  void SetTempo(DWORD dwBpm) override;
  void OnTimeSignChanged(CSeqBase* poSeq, DWORD dwSignWord, TTICK tSignTick) override;
  void OnTempoChanged(CSeqBase* poSeq, DWORD dwMicrosPerQuarter) override;
  void OnBeat(CSeqBase* poSeq, const SSeqPosition* poPosition) override;
  CSeqBase* GetMasterSequence() override { return m_poStyle.get(); }
  CSeqBase* GetLinkSequence(int) override;
  void OnSyncStart() override { StartSynced(CSeqBase::startOnMasterLink); }
  void OnSyncContinue() override { StartSynced(CSeqBase::startOnMasterLink); }
  void OnSyncStop() override { StopStyle(); }

  // ---- IStyBaseOwner
  void GetStyleContext(CStyBase* poStyle, SStyleContext& rtContext) override;
  void OnStyElemChanged(CStyBase* poStyle, EStyElemType eStyElem) override;
  void OnVarLevel(CStyBase*, BYTE) override {}
  void GetCountInNotes(SCountInNote* patNotes, int nCount) override;
  void OnChoVarDurationChanged(CStyBase*) override {}
  BYTE UseStyleSounds() override { return m_byUseStyleSounds; }
  const STrackPreset* GetCountInSound() override { return &m_tCountInSound; }
  DWORD GetCountInTrack() override { return m_dwCountInTrack; }

  // ---- IStyOwner
  void GetInitialSettings(CStyle* poStyle, SStyInitialSettings& rtSettings) override;
  void OnStyElemLamp(CStyle*, int nStyElem, int nStatus) override;
  BOOL PlayWholeIntro() override { return m_byPlayWholeIntro; }

  // ---- ITransportListener
  void OnStarted(CSeqBase* poSeq) override;
  void OnPaused(CSeqBase* poSeq) override;
  void OnRepositioned(CSeqBase* poSeq) override;
  void OnSought(CSeqBase*, TTICK) override {}
  TTICK OnSequenceEnded(CSeqBase* poSeq) override;

  // ---- Commands
  // 0 nothing to activate, 1 activated now, 2 at the next bar line.
  int RequestStyleActivation();
  // Unless the style runs or waits to start, and when one is loaded.
  void StartSynced(int nMode);
  void StopStyle();
  void PauseStyle(int nMode);
  void ContinueStyle();
  void SeekStyle(TTICK tTick);
  void RestartMeasure();
  void RewindStyle();
  void ReportTempo(BOOL bWithBeatWakeUp);
  void SetTempoQuiet(DWORD dwBpm) { SetTempo(dwBpm); }
  void SetProgramInhibit(BOOL bInhibit);
  void CancelPending();
  // The style's slot state when non-zero; else 1 while the bar wake-up waits or runs; else 0.
  int GetTransportState() const;
  void SetChord(DWORD dwChord, int8_t chTransposition);

  // ---- Configuration (the module's Prepare)
  void SetPlayWholeIntro(BYTE byOn) { m_byPlayWholeIntro = byOn; }
  void SetCountInSound(const BYTE (&rkabySound)[4]);
  void SetCountInTrack(DWORD dwTrack) { m_dwCountInTrack = dwTrack; }

  // ---- State
  bool IsStyleLoaded() const { return m_oStyleStream.IsOpen(); }
  // Registered with a non-zero slot state.
  bool IsStyleActive() const { return m_poStyle->IsRegistered() && m_poStyle->GetSlotState() != slotNotRunning; }
  CStyle& Style() { return *m_poStyle; }
  const CStyle& Style() const { return *m_poStyle; }
  CMetronome& Metronome() { return *m_poMetronome; }
  CSeqWakeUp* GetBarWakeUp() const { return m_poBarWakeUp.get(); }
  CStyElemView& ElemView() { return m_oElemView; }
  CStyleExtraData& ActiveSlot() { return m_aoSlots[m_byActiveSlot]; }
  CStyleExtraData& PendingSlot() { return m_aoSlots[m_byActiveSlot ^ 1]; }
  DWORD GetChordWord() const { return m_dwChord; }
  int8_t GetChordTransposition() const { return m_chChordTransposition; }
  BYTE GetUseStyleSoundsFlag() const { return m_byUseStyleSounds; }
  BYTE GetPlayWholeIntroFlag() const { return m_byPlayWholeIntro; }
  const STrackPreset& GetCountInSoundRecord() const { return m_tCountInSound; }
  int GetFillMode() const { return m_nFillMode; }
  // 60000000 / the wheel's microseconds per quarter; 0 without a tempo.
  DWORD GetWheelTempoBpm() const;
  CArrangerRouter& ArrRouter() { return *m_poArrRouter; }
  COutLinkArrSignalRT& Signals() { return *m_poSignals; }

  // (numerator - 1) + 16 x denominator exponent.
  static DWORD PackSign(BYTE byNumerator, BYTE byDenomExp) { return DWORD(byNumerator - 1) + 16u * byDenomExp; }
  // The signature of an element, or the style's default one when the style lacks it.
  DWORD PackedElemSign(int nStyElem) const;

 private:
  void ImmediateStyleActivation(const CStyleExtraData& rkoExtraData, BOOL bRunning);
  bool ReadStyle(const CStyleExtraData& rkoExtraData);
  void TellApplicationMeter();
  // Seeks a sequence; when it runs, its slot moves to the new wake-up.
  static void Reposition(CSeqBase& roSeq, TTICK tTick);
  // The wake-up ends at the reference's next bar line.
  void AimWakeUpAtBar(const CSeqBase& rkoReference);
  void ReaimWakeUp(const CSeqBase& rkoReference);
  void SilenceStyleTracks();
  void RepositionStyleAndMetronome(TTICK tTick);
  // The position of the sequence that sounds for the current element.
  CSeqBase& CurrentSequence() const;
  void SendSignal(BYTE byKind, DWORD dwValue) { m_poSignals->SendValue(byKind, dwValue); }

  CBufStream m_oStyleStream;
  std::unique_ptr<CStyle> m_poStyle;
  std::unique_ptr<CMetronome> m_poMetronome;
  DWORD m_dwChord = CChord::kdwNoChord;
  int8_t m_chChordTransposition = 0;
  CStyleExtraData m_aoSlots[2];
  BYTE m_byActiveSlot = 0;
  std::unique_ptr<CSeqWakeUp> m_poBarWakeUp;  // made when the handler mounts its wheel
  COutLinkArrSignalRT* m_poSignals;
  COutLinkIfc<IArrEventsProcRT>* m_poEventsOut;
  CStyElemView m_oElemView;
  BYTE m_byPlayWholeIntro = 0;
  BYTE m_byUseStyleSounds = 1;
  STrackPreset m_tCountInSound = {100, 0, 0, 0};
  DWORD m_dwCountInTrack = 0;
  int m_nFillMode = 1;
  CArrangerRouter* m_poArrRouter;
};
