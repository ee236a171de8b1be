/*
 * Plays one style at a time and replaces it with another, either at once or at the next bar line.
 * Two slots hold the settings and locked resources: a request looks at the pending slot,
 * activation swaps the slots and reads the style from the new active one, and the style's
 * questions are then answered from that slot. A metronome follows the style's meter and position
 * and decides whether a change falls on a bar line; if not, a wake-up is aimed at the line and its
 * end triggers the swap. Callbacks from the style keep metronome, wake-up, wheel tempo and
 * outgoing signals in step. Mount has to run before a change can wait, because it creates the
 * wake-up.
 */
#include "Varix/Modules/Arranger/StyleHandler.h"

#include <algorithm>

#include "Varix/Interfaces/TMI/EngineHooks.h"
#include "Varix/Kernel/ModBase/LevelMask.h"
#include "Varix/Kernel/ModBase/SysApiInstance.h"
#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Kernel/Modules/SeqTimer/SeqApi.h"
#include "Varix/Kernel/SeqBase/Tempo.h"
#include "Varix/Kernel/Utils/VarixAssert.h"
#include "Varix/Modules/Arranger/ArrRouterBase.h"
#include "Varix/Modules/Arranger/ArrangerModuleParams.h"
#include "Varix/Modules/Arranger/ArrangerUi.h"

namespace {
CSeqApi& Api() { return CSeqApiInstance::Instance(); }

constexpr WORD kwWakeUpOrder = 1;
const BYTE kabySustainOnly[] = {64, 0xFF};

TTICK MeasureLength(const CSeqBase& rkoSeq) { return rkoSeq.GetTimeSign().GetMeasureLength(); }
TTICK InMeasureTick(const CSeqBase& rkoSeq) { return rkoSeq.CalcInMeasTick(rkoSeq.GetCurrentTick()); }
// Packs the sequence's current signature into one number. 4/4 has denominator exponent 2 and gives
// 3 + 32 = 35; 6/8 has exponent 3 and gives 5 + 48 = 53.
DWORD PackedSignOf(const CSeqBase& rkoSeq) {
  const CTimeSign oSign = rkoSeq.GetTimeSign();
  return CStyleHandler::PackSign(oSign.m_byNum, oSign.m_byDenomExp);
}
}  // namespace

// Members are initialised in the order the class declares them, so m_poSignals must stay declared
// before m_oElemView, which receives it. The bar wake-up stays null until Mount, hence the null
// tests on it elsewhere.
CStyleHandler::CStyleHandler(CModule* poModule, CArrangerRouter* poRouter)
    : CSeqHandler(poModule, 0, poRouter),
      m_poStyle(new CStyle()),
      m_poMetronome(new CMetronome(this)),
      m_poSignals(new COutLinkArrSignalRT(this)),
      m_poEventsOut(new COutLinkIfc<IArrEventsProcRT>(this, "ArrEventsProcRT")),
      m_oElemView(m_poSignals),
      m_poArrRouter(poRouter) {
  Add(m_poSignals);
  Add(m_poEventsOut);
}

// The order matters. The style is paused while the metronome and wake-up that OnPaused uses still
// exist, and the stream is closed before the slots release the resource it was opened on.
CStyleHandler::~CStyleHandler() {
  if (IsStyleActive()) m_poStyle->Pause(0);
  m_poBarWakeUp.reset();
  m_oStyleStream.Close();
  for (CStyleExtraData& ro : m_aoSlots) ro.UnlockRes();
  m_poStyle.reset();
  m_poMetronome.reset();
}

// ---- Sequence handler

BOOL CStyleHandler::Mount(const char* pszWheel) {
  // If the base class fails to mount, the wake-up is not created and the style gets no wheel
  // provider or owner from here.
  if (!CSeqHandler::Mount(pszWheel)) return FALSE;
  m_poBarWakeUp = std::make_unique<CSeqWakeUp>(kwWakeUpOrder);
  m_poBarWakeUp->SetWheelProvider(this);
  m_poBarWakeUp->SetTransportListener(this);
  m_poMetronome->SetWheelProvider(this);
  m_poStyle->SetWheelProvider(this);
  m_poStyle->SetTransportListener(this);
  m_poStyle->SetTrackOwner(this);
  m_poStyle->SetStyBaseOwner(this);
  m_poStyle->SetStyOwner(this);
  return TRUE;
}

void CStyleHandler::SetTempo(DWORD dwBpm) {
  const DWORD dwLow = BPM::GetLowerLimit(), dwHigh = BPM::GetUpperLimit();
  CSeqHandler::SetTempo(std::min(std::max(dwBpm, dwLow), dwHigh));
}

// The division drops the fraction: 500000 microseconds per quarter give 120, while 700000 give 85,
// not 85.7. Zero is answered separately to avoid dividing by it.
DWORD CStyleHandler::GetWheelTempoBpm() const {
  const DWORD dwMicros = Api().GetTempo(const_cast<CStyleHandler*>(this)->GetWheel());
  return dwMicros == 0 ? 0 : MICROS_PER_MINUTE / dwMicros;
}

// Only the style's own meter counts. The metronome takes the new signature first, because the
// wake-up is then aimed again using the metronome's measure length; with the old length it would
// miss the new bar line.
void CStyleHandler::OnTimeSignChanged(CSeqBase* poSeq, DWORD dwSignWord, TTICK tSignTick) {
  if (poSeq != m_poStyle.get()) return;
  m_poMetronome->SetTimeSign(dwSignWord, tSignTick);
  ReaimWakeUp(*m_poMetronome);
  const CTimeSign oSign = CLocator::SignOfWord(dwSignWord);
  SendSignal(COutLinkArrSignalRT::sigTimeSign, PackSign(oSign.m_byNum, oSign.m_byDenomExp));
}

void CStyleHandler::OnTempoChanged(CSeqBase*, DWORD dwMicrosPerQuarter) {
  // A zero tempo has no period: the wheel keeps its own.
  if (dwMicrosPerQuarter == 0) return;
  // The tempo is written to the wheel first and then read back, so the signal and the hook both
  // report the whole BPM value derived from the wheel.
  Api().UpdateTempo(GetWheel(), dwMicrosPerQuarter);
  const DWORD dwBpm = GetWheelTempoBpm();
  SendSignal(COutLinkArrSignalRT::sigTempo, dwBpm & 0xFFFF);
  CEngineHooks::Get().songSequencerSetTempo(static_cast<int>(dwBpm));
}

CSeqBase* CStyleHandler::GetLinkSequence(int) { return IsStyleLoaded() && IsStyleActive() ? m_poStyle.get() : nullptr; }

// The style's active child is the sequence whose position counts; the style itself stands in when
// there is no child.
CSeqBase& CStyleHandler::CurrentSequence() const {
  CSeqBase* poChild = m_poStyle->GetActiveChild();
  return poChild ? *poChild : *m_poStyle;
}

// The position passed in is ignored and worked out anew from the current sequence, so that beats
// and bars refer to the element being played.
void CStyleHandler::OnBeat(CSeqBase*, const SSeqPosition*) {
  CSeqBase& roSeq = CurrentSequence();
  SSeqPosition oPosition{};
  roSeq.GetPosition(oPosition, roSeq.GetCurrentTick());
  int32_t nMeasure = oPosition.m_wMeasure;
  const EStyElemType eElem = m_poStyle->GetCurrStyElemType();
  // For an undefined element, or one after the fourth variation, the measure becomes a countdown
  // to the element's end. With a length of two measures, 0 becomes -2 and 1 becomes -1. The 16-bit
  // position field then holds 65534 for -2, while the bar message carries it as 32 bits. Without a
  // finite duration or a measure length nothing is subtracted.
  if (eElem == elemUndefined || eElem > elemVariation4) {
    const TTICK tMeasure = MeasureLength(roSeq);
    const TTICK tDuration = roSeq.GetDuration();
    if (tMeasure != 0 && tDuration != SEQ_TERMINATE) nMeasure -= static_cast<int32_t>(tDuration / tMeasure);
  }
  oPosition.m_wMeasure = static_cast<WORD>(nMeasure);
  ArrangerUi::Post(ArrangerUi::kindBeat, 0, oPosition.m_wBeat);
  if (oPosition.m_wBeat == 0) ArrangerUi::Post(ArrangerUi::kindBar, 0, static_cast<uint32_t>(nMeasure));
  CEngineHooks::Get().beatClockSyncToArrangerBeat();
  CEngineHooks::Get().tellArrangerBeatPosition(oPosition.m_wBeat, oPosition.m_byDenomExp);
  SendPosition(&roSeq, &oPosition);
}

// ---- IStyBaseOwner

void CStyleHandler::GetStyleContext(CStyBase*, SStyleContext& rtContext) {
  // The context receives pointers into the active slot, not copies. After the next activation
  // swaps the slots, pointers obtained earlier refer to the slot that is now pending.
  CStyleExtraData& roSlot = ActiveSlot();
  rtContext.m_oChord = CChord(m_dwChord);
  rtContext.m_chChordTransposition = m_chChordTransposition;
  rtContext.m_pbyKeyRangeEnable = roSlot.m_abyKeyRangeEnables;
  rtContext.m_pchTransposeWindow = roSlot.m_acTranspWindows;
  rtContext.m_patDrumRemap = roSlot.m_atDrumRemaps;
}

// The range test comes before the cast, so a negative or too large number ends up with the default
// signature. That word has the numerator in its low byte and the exponent in its high byte: 0x0204
// is 4/4 and packs to 35.
DWORD CStyleHandler::PackedElemSign(int nStyElem) const {
  const SStyleElement* pktElem =
      nStyElem >= 0 && nStyElem <= elemFill4 ? m_poStyle->AvailableStyElemPtr(EStyElemType(nStyElem)) : nullptr;
  if (pktElem) return PackSign(pktElem->m_byNumerator, pktElem->m_byDenomExponent);
  const WORD wSign = m_poStyle->GetDefaultTimeSign();
  return PackSign(BYTE(wSign & 0xFF), BYTE(wSign >> 8));
}

// The element sits in the low byte with the packed signature above it: element 2 in 4/4 is sent as
// 2 + 256 x 35 = 8962.
void CStyleHandler::OnStyElemChanged(CStyBase*, EStyElemType eStyElem) {
  SendSignal(COutLinkArrSignalRT::sigElemTimeSign, DWORD(eStyElem) + 256 * PackedElemSign(eStyElem));
}

// The count is limited to the size of the local array; entries of patNotes beyond that limit are
// left untouched. Each word is split into its low byte, then its high byte.
void CStyleHandler::GetCountInNotes(SCountInNote* patNotes, int nCount) {
  WORD awNotes[SArrangerModuleParams::knCountInNotes];
  nCount = std::min(nCount, int(SArrangerModuleParams::knCountInNotes));
  CCountInNotes::Copy(awNotes, nCount);
  for (int i = 0; i < nCount; ++i) patNotes[i] = SCountInNote{BYTE(awNotes[i] & 0xFF), BYTE(awNotes[i] >> 8)};
}

void CStyleHandler::SetCountInSound(const BYTE (&rkabySound)[4]) {
  m_tCountInSound = STrackPreset{rkabySound[0], rkabySound[1], rkabySound[2], rkabySound[3]};
}

// ---- IStyOwner

void CStyleHandler::GetInitialSettings(CStyle*, SStyInitialSettings& rtSettings) {
  // Activation swaps the slots before it reads the style, so a question asked during the read
  // already gets the new style's settings.
  const CStyleExtraData& rkoSlot = ActiveSlot();
  rtSettings.eInitialStyElem = rkoSlot.m_eInitialStyElem;
  rtSettings.eInitialVariation = rkoSlot.m_eInitialVariation;
  for (int i = 0; i < SStyInitialSettings::knFillRows; ++i) rtSettings.adwFillRow[i] = rkoSlot.m_abyFillRows[i];
}

void CStyleHandler::OnStyElemLamp(CStyle*, int nStyElem, int nStatus) {
  m_oElemView.SetElemState(DWORD(nStyElem), DWORD(nStatus));
}

// ---- ITransportListener

void CStyleHandler::OnStarted(CSeqBase* poSeq) {
  if (poSeq != m_poStyle.get()) return;
  m_poMetronome->Start(CSeqBase::startNow);
  // The value tells a start from the beginning (0) from one at a later position (1).
  SendSignal(COutLinkArrSignalRT::sigStarted, CurrentSequence().GetCurrentTick() != 0 ? 1 : 0);
}

// The wake-up stops with the style, so a waiting change cannot fire during a pause. The pending
// slot stays locked: ContinueStyle starts the wake-up again, and StopStyle activates the pending
// style directly.
void CStyleHandler::OnPaused(CSeqBase* poSeq) {
  if (poSeq != m_poStyle.get()) return;
  m_poMetronome->Pause(0);
  if (m_poBarWakeUp) m_poBarWakeUp->Pause(0);
  GetMetroOut().SendValue(metroStylePaused, 0);
  SendSignal(COutLinkArrSignalRT::sigStopped, 0);
}

void CStyleHandler::OnRepositioned(CSeqBase*) {
  COutLinkIfcBase::CLevelLocker oLocker;
  m_poEventsOut->Target(oLocker).Event0();
}

// Handles the end of the bar wake-up first; any other sequence that ends is treated as the end of
// playback. The return value is the delay to the next wake-up, or SEQ_TERMINATE to finish.
TTICK CStyleHandler::OnSequenceEnded(CSeqBase* poSeq) {
  if (poSeq == m_poBarWakeUp.get()) {
    const TTICK tInMeasure = InMeasureTick(*m_poStyle);
    if (tInMeasure != 0 && IsStyleActive()) {
      // The style's bar line is elsewhere (its meter or position changed meanwhile): the
      // wake-up goes on to it.
      CSystemApi::Print("CStyleHandler::OnSequenceEnded - Wake-up %u ticks past the style's bar line; waiting for the next\n",
                  static_cast<unsigned>(tInMeasure));
      // With a measure of 1920 ticks and the style 480 ticks into it, the wake-up runs on for
      // another 1440.
      m_poBarWakeUp->m_tDelay = MeasureLength(*m_poStyle) - tInMeasure;
      return m_poBarWakeUp->m_tDelay;
    }
    // A wake-up can end with nothing pending, for instance the one-beat wait set by ReportTempo;
    // it then starts the loaded style on the clock.
    if (!PendingSlot().IsResLocked()) {
      if (IsStyleLoaded()) m_poStyle->Start(CSeqBase::startOnClock);
    } else {
      ImmediateStyleActivation(PendingSlot(), TRUE);
    }
    return SEQ_TERMINATE;
  }
  m_poMetronome->Pause(0);
  GetMetroOut().SendValue(metroStylePaused, 0);
  SendSignal(COutLinkArrSignalRT::sigStopped, 0);
  ArrangerUi::Post(ArrangerUi::kindEndOfPlayback, 0, 0);
  return SEQ_TERMINATE;
}

// ---- Activation

int CStyleHandler::RequestStyleActivation() {
  if (!IsStyleActive()) {
    if (!PendingSlot().IsResLocked()) return activationNone;
    ImmediateStyleActivation(PendingSlot(), FALSE);
    return activationNow;
  }
  if (!PendingSlot().IsResLocked()) return activationNone;
  // A request while one waits for the bar line replaces it (the pending slot was filled
  // anew); the wake-up already aims at that bar line.
  if (m_poBarWakeUp && m_poBarWakeUp->GetSlotState() != slotNotRunning && m_poBarWakeUp->m_tDelay != 0)
    return activationAtBar;
  // The metronome is the reference for the bar. At tick 0 of a measure the change happens at once;
  // anywhere else the wake-up is aimed first, since that sets its delay, and then started.
  if (InMeasureTick(*m_poMetronome) != 0) {
    AimWakeUpAtBar(*m_poMetronome);
    m_poBarWakeUp->Start(CSeqBase::startNow);
    return activationAtBar;
  }
  ImmediateStyleActivation(PendingSlot(), TRUE);
  return activationNow;
}

void CStyleHandler::ImmediateStyleActivation(const CStyleExtraData& rkoPending, BOOL bRunning) {
  CEngineHooks::Get().markStyleChanging();
  VARIX_ASSERT(&rkoPending == &PendingSlot());
  // From here PendingSlot() means the outgoing style, while rkoPending still refers to the slot
  // that has just become active. The outgoing resource stays locked for now, because the stream is
  // open on it until ReadStyle closes it.
  m_byActiveSlot ^= 1;
  const CStyleExtraData& rkoExtraData = ActiveSlot();
  VARIX_ASSERT(rkoExtraData.IsResLocked());
  if (bRunning) {
    m_poArrRouter->AllNotesOff();
    m_poArrRouter->AllSoundsOff();
  }
  // Set before the read, so that UseStyleSounds already answers for the new style.
  m_byUseStyleSounds = rkoExtraData.m_dwProgramInhibit == 0;
  // On failure the stream is closed before both slots are unlocked. The closed stream is what
  // makes IsStyleLoaded false, and later start and seek commands then do nothing.
  if (!ReadStyle(rkoExtraData)) {
    // Nothing of it can play: no style is loaded until the next selection.
    CSystemApi::Print("CStyleHandler::ImmediateStyleActivation - Style unreadable, no style active\n");
    if (IsStyleActive()) m_poStyle->Pause(0);
    m_oStyleStream.Close();
    ActiveSlot().UnlockRes();
    PendingSlot().UnlockRes();
    m_poArrRouter->Flush();
    CEngineHooks::Get().updateStyleData();
    return;
  }
  // The style reads without the chord that is held; it takes it here, so that a style selected
  // while a chord is held follows it at once.
  if (m_dwChord != CChord::kdwNoChord) m_poStyle->SetChord(CChord(m_dwChord), m_chChordTransposition);
  SetTempo(rkoExtraData.m_dwTempo);
  SendSignal(COutLinkArrSignalRT::sigTempo, GetWheelTempoBpm() & 0xFFFF);
  SendSignal(COutLinkArrSignalRT::sigStyleActivated, 0);
  if (bRunning) m_poArrRouter->ResendNotesOn();
  m_poArrRouter->Flush();
  // The stream now reads the new resource, so the outgoing one can be released. This also empties
  // the pending slot: until it is filled again, a further request answers activationNone.
  PendingSlot().UnlockRes();
  GetMetroOut().SendValue(metroStyleTimeSign, PackedSignOf(*m_poMetronome));
  TellApplicationMeter();
  m_poStyle->SetFillMode(m_nFillMode);
  CEngineHooks::Get().updateStyleData();
}

// Reads into the existing style object, so its providers and owners from Mount need not be set
// again. The stream is left open afterwards, even on failure, since its open state marks a style
// as loaded; the caller closes it when the read fails.
bool CStyleHandler::ReadStyle(const CStyleExtraData& rkoExtraData) {
  ResManAdapter::CTinyResTable& roTable = ResManAdapter::CTinyResTable::Instance();
  m_oStyleStream.Close();
  m_oStyleStream.OpenRead(roTable.GetResPtr(rkoExtraData.GetRes()), roTable.GetResSize(rkoExtraData.GetRes()));
  return CDMSerial::ReadObject(m_poStyle.get(), m_oStyleStream) != nullptr;
}

void CStyleHandler::TellApplicationMeter() {
  const CTimeSign oSign = m_poMetronome->GetTimeSign();
  const SEngineHooks& rkHooks = CEngineHooks::Get();
  rkHooks.notifyTimeSignature(oSign.m_byNum, oSign.m_byDenomExp);
  rkHooks.setSeqTimeSignature(oSign.m_byNum, oSign.m_byDenomExp);
  rkHooks.setBeatsPerMeasure(oSign.m_byNum);
  rkHooks.followToStyleTimeSig(oSign.m_byNum, oSign.m_byDenomExp);
  rkHooks.metronomeRestart();
}

// ---- Transport

void CStyleHandler::Reposition(CSeqBase& roSeq, TTICK tTick) {
  // A sequence that isn't running is only sought. For a running one, Seek's result is the distance
  // to its next wake-up and the slot is moved to match; SEQ_TERMINATE leaves the slot where it is.
  const TTICK tDelta = roSeq.Seek(tTick, seekModeNormal);
  if (tDelta == SEQ_TERMINATE || !roSeq.IsRegistered() || roSeq.GetSlotState() != slotRunning) return;
  roSeq.SetSlot(Api().Move(roSeq.GetSlot(), tDelta));
  if (roSeq.IsRegistered()) roSeq.SetStartTick(Api().GetCurrentTick(roSeq.GetSlot()));
}

// Needs the wake-up made by Mount. At 480 ticks into a 1920-tick measure the delay is 1440;
// exactly on a bar line it is a whole measure, not 0. The wake-up is put back to its start so that
// the full delay counts from now.
void CStyleHandler::AimWakeUpAtBar(const CSeqBase& rkoReference) {
  m_poBarWakeUp->m_tDelay = MeasureLength(rkoReference) - InMeasureTick(rkoReference);
  Reposition(*m_poBarWakeUp, 0);
}

// A delay of 0 means the wake-up has never been aimed, and it is then left alone.
void CStyleHandler::ReaimWakeUp(const CSeqBase& rkoReference) {
  if (m_poBarWakeUp && m_poBarWakeUp->m_tDelay != 0) AimWakeUpAtBar(rkoReference);
}

// Both move to the same tick; otherwise the metronome's bar line, which decides when a style
// change happens, would drift from the style's.
void CStyleHandler::RepositionStyleAndMetronome(TTICK tTick) {
  Reposition(*m_poStyle, tTick);
  Reposition(*m_poMetronome, tTick);
}

void CStyleHandler::StartSynced(int nMode) {
  if (IsStyleActive() || !IsStyleLoaded()) return;
  m_poStyle->Start(nMode);
}

// When no style is running, only the wake-up is stopped and a pending style stays pending.
// Otherwise the style is silenced and both sequences are rewound before a pending style is
// activated, so the new one does not begin at the old position. With nothing pending, the same
// style returns to its variation.
void CStyleHandler::StopStyle() {
  if (!(IsStyleLoaded() && IsStyleActive())) {
    if (m_poBarWakeUp) m_poBarWakeUp->Pause(0);
    return;
  }
  m_poStyle->Pause(0);
  FlushRouter();
  if (m_poStyle->IsRegistered()) Api().StopSlotSync(m_poStyle->GetSlot());
  RepositionStyleAndMetronome(0);
  if (PendingSlot().IsResLocked()) {
    ImmediateStyleActivation(PendingSlot(), FALSE);
    return;
  }
  m_oElemView.ClearVariationStates();
  m_poStyle->ReturnToVariation();
}

void CStyleHandler::PauseStyle(int nMode) {
  if (IsStyleLoaded()) m_poStyle->Pause(nMode);
}

// OnPaused stopped the wake-up along with the style, so a change still pending needs both started
// again.
void CStyleHandler::ContinueStyle() {
  if (PendingSlot().IsResLocked() && m_poBarWakeUp) m_poBarWakeUp->Start(CSeqBase::startOnClock);
  if (IsStyleLoaded()) m_poStyle->Start(CSeqBase::startOnClock);
}

void CStyleHandler::SeekStyle(TTICK tTick) {
  if (!IsStyleLoaded()) return;
  RepositionStyleAndMetronome(tTick);
  ReaimWakeUp(*m_poStyle);
}

void CStyleHandler::SilenceStyleTracks() {
  m_poArrRouter->AllNotesOff();
  m_poArrRouter->AllSoundsOff();
}

// The position is taken before anything moves. At tick 2400 with 1920-tick measures, 480 ticks are
// taken off and both sequences go back to 1920. The wake-up is aimed again, as its bar line is now
// further away.
void CStyleHandler::RestartMeasure() {
  CSeqBase& roSeq = CurrentSequence();
  const TTICK tPosition = roSeq.GetCurrentTick();
  const TTICK tInMeasure = roSeq.CalcInMeasTick(tPosition);
  SilenceStyleTracks();
  m_poArrRouter->ResetControllers(kabySustainOnly);
  if (IsStyleLoaded()) RepositionStyleAndMetronome(tPosition - tInMeasure);
  ReaimWakeUp(*m_poStyle);
}

void CStyleHandler::RewindStyle() {
  SilenceStyleTracks();
  m_poArrRouter->ResetControllers(kabySustainOnly);
  if (IsStyleLoaded()) RepositionStyleAndMetronome(0);
  ReaimWakeUp(*m_poStyle);
}

void CStyleHandler::ReportTempo(BOOL bWithBeatWakeUp) {
  SendSignal(COutLinkArrSignalRT::sigTempo, GetWheelTempoBpm() & 0xFFFF);
  if (!bWithBeatWakeUp || !IsStyleLoaded() || !m_poBarWakeUp) return;
  // One beat of the style's meter: exponent 2 gives a quarter note, exponent 3 half of that. When
  // it runs out, OnSequenceEnded activates a pending style or starts the loaded one.
  m_poBarWakeUp->m_tDelay = (TICKS_PER_QUARTER * 4) >> m_poStyle->GetTimeSign().m_byDenomExp;
  Reposition(*m_poBarWakeUp, 0);
  m_poBarWakeUp->Start(CSeqBase::startOnClock);
}

// The setting is kept both in the active slot and in the flag the style asks for. Lifting the
// inhibit also sends the track presets, provided there is a current element; setting it sends
// nothing.
void CStyleHandler::SetProgramInhibit(BOOL bInhibit) {
  const CLevelMask oMask(2);
  if (bInhibit) {
    ActiveSlot().m_dwProgramInhibit = 1;
    m_byUseStyleSounds = 0;
  } else {
    ActiveSlot().m_dwProgramInhibit = 0;
    m_byUseStyleSounds = 1;
    if (m_poStyle->GetCurrStyElem()) m_poStyle->SendTracksPreset();
    m_poArrRouter->Flush();
  }
}

// The wake-up is paused too, because if it ended with an empty pending slot it would start the
// loaded style.
void CStyleHandler::CancelPending() {
  if (!PendingSlot().IsResLocked()) return;
  PendingSlot().UnlockRes();
  if (m_poBarWakeUp) m_poBarWakeUp->Pause(0);
}

int CStyleHandler::GetTransportState() const {
  const int nState = m_poStyle->GetSlotState();
  if (nState != slotNotRunning) return nState;
  if (m_poBarWakeUp && m_poBarWakeUp->IsRegistered()) return m_poBarWakeUp->GetSlotState() != slotNotRunning ? 1 : 0;
  return 0;
}

// The chord is stored even when no style is loaded, so that the next activation can pass it on.
void CStyleHandler::SetChord(DWORD dwChord, int8_t chTransposition) {
  m_dwChord = dwChord;
  m_chChordTransposition = chTransposition;
  if (IsStyleLoaded()) m_poStyle->SetChord(CChord(dwChord), chTransposition);
}
