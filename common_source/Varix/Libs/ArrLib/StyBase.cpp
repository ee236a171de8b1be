/*
 * Ties a style resource to the child sequences that sound it. Read checks the header, keeps a
 * pointer to it and loads the pattern pools; from then on the style forwards seek, start and pause
 * to m_poActiveChild. The children report back to the style as their transport listener, and
 * OnSequenceEnded rewinds the one that ended so that it loops. The chord-variation player fetches
 * its playing parameters through GetVarParams, which hands out pointers into the header and the
 * style's own members, so these must outlive their use.
 */
#include "Varix/Libs/ArrLib/StyBase.h"

#include "Varix/Libs/ArrLib/PatSeekPoints.h"

#include <cstdio>
#include <cstring>

#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Kernel/Modules/SeqTimer/SeqApi.h"
#include "Varix/Kernel/RTEvents/LinkedEv.h"
#include "Varix/Kernel/RTEvents/RTRouter.h"
#include "Varix/Kernel/Utils/VarixAssert.h"
#include "Varix/Libs/ArrLib/ArrgmDrumTrk.h"
#include "Varix/Libs/ArrLib/Variator.h"
#include "Varix/Libs/ArrLib/ArrTrackBase.h"

namespace {

// An element as a style without resource data writes it, and as the built-in ones start.
void InitDefaultElem(SStyleElement& rtElem, BYTE byType) {
  // Fields not set below stay zero, so a field added to the element needs a line here if zero is
  // not its default.
  std::memset(&rtElem, 0, sizeof(rtElem));
  rtElem.m_byType = byType;
  rtElem.m_byNumerator = 4;
  // The denominator is stored as a power of two: 4 over 2^2 is 4/4.
  rtElem.m_byDenomExponent = 2;
  for (int t = 0; t < SStyleElement::knTracks; ++t) {
    rtElem.atKeyRange[t] = {0, 127};
    rtElem.atTrackPreset[t] = {100, 0, 0, 0};
    rtElem.adwStringRangeSecond[t] = 4;
  }
  for (WORD& rh : rtElem.ahChoVar) rh = StyleRes::kwNoHandle;
}

void InitDefaultHeader(SStyleResData& rtData) {
  std::memset(&rtData, 0, sizeof(rtData));
  for (DWORD& rdw : rtData.adwTransposeEnable) rdw = 4;
  for (SStyleElement& rtElem : rtData.atStyElems) InitDefaultElem(rtElem, elemUndefined);
}

}  // namespace

CStyBase::CStyBase() : m_poChoVar(new CVariator) {
  InitBuiltInElems();
  m_poChoVar->SetVarOwner(this);
  // The player is the active child from the start, because the transport methods use
  // m_poActiveChild without a null test.
  m_poActiveChild = m_poChoVar;
}

CStyBase::~CStyBase() {
  m_oCountIn.SetWheelProvider(nullptr);
  m_poChoVar->SetWheelProvider(nullptr);
  delete m_poChoVar;
}

void CStyBase::InitBuiltInElems() {
  InitDefaultElem(m_tCountInElem, elemCountIn);
  InitDefaultElem(m_tBreakElem, elemBreak);
}

// For 3 over 2^3 this is 3 x (1536 >> 3) = 576 ticks.
TTICK CStyBase::MeasureOf(BYTE byNum, BYTE byDenomExp) { return CTimeSign(byNum, byDenomExp).GetMeasureLength(); }

// ---- Serialisation ---------------------------------------------------------------------

BOOL CStyBase::CheckElems(const SStyleResData& rkData) {
  for (int e = 0; e < SStyleResData::knElements; ++e) {
    const SStyleElement& rkElem = rkData.atStyElems[e];
    if (!rkElem.IsPresent()) continue;
    // The stored type must equal the element's position in the array, because GetVarParams uses
    // the type as an index into the drum remap table.
    if (rkElem.m_byType != e) {
      CSystemApi::Print("CStyBase::Read - Element %d has type %u\n", e, rkElem.m_byType);
      return FALSE;
    }
    // Seeking and looping calculate with the measure length, so one present element with an
    // invalid meter refuses the whole style.
    if (!CTimeSign(rkElem.m_byNumerator, rkElem.m_byDenomExponent).IsValid()) {
      CSystemApi::Print("CStyBase::Read - Element %d has the meter %u/2^%u\n", e, rkElem.m_byNumerator,
                        rkElem.m_byDenomExponent);
      return FALSE;
    }
  }
  return TRUE;
}

BOOL CStyBase::Read(CMStream& roStream) {
  // Only a stream open for writing makes the style editable.
  m_bEditable = roStream.GetStatus() == CMStream::stOpenWrite;
  // Cleared before anything can fail, so that an early return leaves the style unloaded instead of
  // pointing at the previous resource.
  m_pktResData = nullptr;
  m_pktCurrStyElem = nullptr;
  if (!SeekEvenInData(roStream, "CStyBase::Read")) return FALSE;
  const BYTE* pkbyHeader = roStream.GetConstDataPointer(sizeof(SStyleResData));
  if (!pkbyHeader) {
    CSystemApi::Print("CStyBase::Read - Resource ends inside the style header\n");
    return FALSE;
  }
  // The header is used in place and not copied, so the stream's memory must stay valid as long as
  // the style is loaded.
  const SStyleResData* pktData = reinterpret_cast<const SStyleResData*>(pkbyHeader);
  roStream.Skip(sizeof(SStyleResData));
  if (!CheckElems(*pktData)) return FALSE;

  m_pktResData = pktData;
  const WORD wSign = GetDefaultTimeSign();
  // The built-in elements start afresh for each style and take its default meter. A sign of 0x0204
  // splits into numerator 4 and exponent 2, which is 4/4.
  InitBuiltInElems();
  for (SStyleElement* ptElem : {&m_tCountInElem, &m_tBreakElem}) {
    ptElem->m_byNumerator = static_cast<BYTE>(wSign & 0xFF);
    ptElem->m_byDenomExponent = static_cast<BYTE>(wSign >> 8);
  }
  // The count-in sequence keeps a meter of its own, which must match the built-in elements or its
  // measure would have another length.
  m_oCountIn.ChangeTimeSign(m_tCountInElem.m_byNumerator, m_tCountInElem.m_byDenomExponent, 0);

  // A pool that does not read leaves the style unusable: nothing may be taken from it.
  const bool bPools = CDMSerial::ReadObject(&m_oDecoderPool, roStream) != nullptr &&
                      CDMSerial::ReadObject(&m_oChoVarPool, roStream) != nullptr;
  if (!bPools) {
    CSystemApi::Print("CStyBase::Read - Style pools unreadable, style refused\n");
    m_pktResData = nullptr;
    return FALSE;
  }
  // The context belongs to the style just read, so it is asked for again here, although
  // SetStyBaseOwner also fetches it.
  if (m_poOwner) m_poOwner->GetStyleContext(this, m_tContext);
  ApplyHeaderToTracks();
  CPatSeekPoints::Shared().Schedule(m_oDecoderPool);  // scanned in the ticks that follow
  return TRUE;
}

void CStyBase::ApplyHeaderToTracks() {
  if (!m_poTrackOwner) return;
  const BYTE* pkbyRead = sm_apkbyCtrlLists[listRead];
  for (int t = 0; t < knTracks; ++t) {
    CArrTrackBase* poTrack = GetTrack(t);
    if (!poTrack) continue;
    const bool bTranspose = m_pktResData->adwTransposeEnable[t] != 0;
    poTrack->SetTransposeEnable(bTranspose);
    // Glue applies only to a track that transposes; for the others the stored mode is ignored and
    // glue is switched off.
    poTrack->SetGlueMode(bTranspose ? m_pktResData->adwGlueNotesMode[t] : 0);
  }
  // A second pass, so that every track has its transpose and glue settings before the first
  // controller goes out.
  for (int t = 0; t < knTracks; ++t) {
    CArrTrackBase* poTrack = GetTrack(t);
    if (!poTrack) continue;
    poTrack->SendCtrlValues(pkbyRead, sm_aabySnapshot[t]);
    poTrack->ResetTrack(pkbyRead);
  }
}

BOOL CStyBase::Write(CMStream& roStream) {
  roStream.SeekEven();
  if (m_pktResData) {
    roStream.Write(m_pktResData, sizeof(SStyleResData));
  } else {
    // Without a loaded style a default header is written, so the output still has the layout that
    // Read expects.
    SStyleResData tDefault;
    InitDefaultHeader(tDefault);
    roStream.Write(&tDefault, sizeof(tDefault));
  }
  // Decoder pool first, then chord variations: Read takes them in this same order. If the first
  // write fails, the second is not tried.
  return m_oDecoderPool.WriteObject(roStream) && m_oChoVarPool.WriteObject(roStream);
}

BOOL CStyBase::ReadHeader(CMStream& roStream) {
  if (!CDMSerial::ReadHeader(roStream)) return FALSE;
  if (!SeekEvenInData(roStream, "CStyBase::ReadHeader")) return FALSE;
  // A skip shorter than the header means that the resource ends too early.
  if (roStream.Skip(sizeof(SStyleResData)) != sizeof(SStyleResData)) return FALSE;
  // One temporary pool steps over both pool headers in turn, which leaves the style's own pools
  // untouched.
  CSerializedObjPool oPool;
  return oPool.ReadHeader(roStream) && oPool.ReadHeader(roStream);
}

BOOL CStyBase::ReleaseResource() {
  // A style refused while it plays: its chord variation stops before its patterns go.
  if (m_poChoVar->IsPlaying()) m_poChoVar->Pause(0);
  // The player lets go first. If it refuses, the method stops here and the pools and the header
  // pointer stay as they are.
  if (!m_poChoVar->ReleaseResource()) return FALSE;
  m_oDecoderPool.ReleaseResource();
  m_oChoVarPool.ReleaseResource();
  m_hCurrChoVar = StyleRes::kwNoHandle;
  m_pktResData = nullptr;
  m_pktCurrStyElem = nullptr;
  m_bEditable = false;
  return TRUE;
}

// ---- Owner and tracks ------------------------------------------------------------------

void CStyBase::SetStyBaseOwner(IStyBaseOwner* poOwner) {
  m_poOwner = poOwner;
  if (poOwner) {
    // The owner writes straight into the count-in's own note array, so no separate copy has to be
    // handed over.
    poOwner->GetCountInNotes(m_oCountIn.GetNotes(), IStyBaseOwner::knCountInNotes);
    poOwner->GetStyleContext(this, m_tContext);
    if (const STrackPreset* pktSound = poOwner->GetCountInSound()) m_tCountInSound = *pktSound;
    m_dwCountInTrack = poOwner->GetCountInTrack();
    if (m_dwCountInTrack >= static_cast<DWORD>(knTracks)) {
      CSystemApi::Print("CStyBase::SetStyBaseOwner - Count-in track %u out of range, drum track taken\n",
                        static_cast<unsigned>(m_dwCountInTrack));
      m_dwCountInTrack = 0;
    }
    m_oCountIn.SetCountInTrack(m_dwCountInTrack);
    // Must follow SetCountInTrack, because this call turns the track number into the track
    // pointer.
    m_oCountIn.SetTrackOwner(m_poTrackOwner);
  }
  m_poChoVar->SetVarOwner(this);
}

CArrTrackBase* CStyBase::GetTrack(int nTrack) const {
  // Null also stands for an index out of range, so callers test the result before they use it.
  if (!m_poTrackOwner || nTrack < 0 || nTrack >= knTracks) return nullptr;
  // The track owner is the arranger, whose router makes arranger tracks.
  return static_cast<CArrTrackBase*>(m_poTrackOwner->GetOutputTrack(nTrack));
}

void CStyBase::FlushRouter() const {
  if (!m_poTrackOwner) return;
  if (CRTRouter* poRouter = m_poTrackOwner->GetRouter()) poRouter->Flush();
}

void CStyBase::SilenceTracks() {
  for (int t = 0; t < knTracks; ++t) {
    CArrTrackBase* poTrack = GetTrack(t);
    if (!poTrack) continue;
    CLinkedEvent oHead;
    // oHead is a dummy on the stack. Note-offs and then sound-offs are chained behind it, so a
    // null Next() means that the track held nothing.
    CLinkedEvent* poTail = &oHead;
    oHead.SetNext(nullptr);
    poTrack->GetAppendedNotes(EVSC_NOTEOFF, poTail);
    poTrack->GetAppendedSounds(EVSC_SOUNDOFF, poTail);
    if (oHead.Next()) poTrack->SendListIfNotMuted(oHead.Next(), poTail);
    // The dummy lets go of the events already sent before it goes out of scope.
    oHead.SetNext(nullptr);
    // Those notes are off now: the tracer must not send them again.
    poTrack->ClearNotes();
  }
}

void CStyBase::ResendGluedNotes() {
  for (int t = 0; t < knTracks; ++t) {
    CArrTrackBase* poTrack = GetTrack(t);
    if (poTrack && poTrack->GetGlueMode() != 0) poTrack->ResendNotesOn();
  }
}

void CStyBase::ForEachTrackSendCtrls(const BYTE* pkbyList) {
  for (int t = 0; t < knTracks; ++t)
    if (CArrTrackBase* poTrack = GetTrack(t)) poTrack->SendCtrlValues(pkbyList, sm_aabySnapshot[t]);
}

void CStyBase::ForEachTrackSendNonDefault(const BYTE* pkbyList) {
  for (int t = 0; t < knTracks; ++t)
    if (CArrTrackBase* poTrack = GetTrack(t)) poTrack->SendNonDefaultCtrls(pkbyList);
}

// ---- Sequence --------------------------------------------------------------------------

BOOL CStyBase::SetWheelProvider(IWheelProvider* poProvider) {
  // The calls are chained with &&, so a failure keeps the later sequences from getting the
  // provider.
  return CSeqBase::SetWheelProvider(poProvider) && m_oCountIn.SetWheelProvider(poProvider) &&
         m_poChoVar->SetWheelProvider(poProvider);
}

BOOL CStyBase::SetTransportListener(ITransportListener* poListener) {
  CSeqBase::SetTransportListener(poListener);
  // The children report to the style and not to the outside listener, which hears of a child's
  // move through OnRepositioned with the style as the sender.
  m_oCountIn.SetTransportListener(this);
  return m_poChoVar->SetTransportListener(this);
}

BOOL CStyBase::SetTrackOwner(ITrackOwner* poOwner) {
  m_poTrackOwner = poOwner;
  m_oCountIn.SetTrackOwner(poOwner);
  return m_poChoVar->SetTrackOwner(poOwner);
}

bool CStyBase::IsRunning() const { return IsRegistered() && GetSlotState() == slotRunning; }

bool CStyBase::IsChildChoVar() const { return m_poActiveChild == m_poChoVar; }

void CStyBase::SeekChild(CSeqBase& roChild, TTICK tTick) {
  // A child whose seek answers SEQ_TERMINATE has no next wake-up, so its slot is not moved.
  if (roChild.Seek(tTick, seekModeNormal) != SEQ_TERMINATE) roChild.MoveRunningSlot();
}

// The style sends no events itself; the children do the timed work.
TTICK CStyBase::OnHappen() { return SEQ_SUSPEND; }

TTICK CStyBase::OnSeek(TTICK& rtTick, ESeekMode) {
  const CTimeSign oSign = m_poActiveChild->GetTimeSign();
  // The style takes over the child's meter, so both count measures alike.
  ChangeTimeSign(oSign.m_byNum, oSign.m_byDenomExp, 0);
  const BYTE* pkbyStop = sm_apkbyCtrlLists[listStop];
  for (int t = 0; t < knTracks; ++t) {
    CArrTrackBase* poTrack = GetTrack(t);
    if (!poTrack) continue;
    poTrack->ClearNotes();
    poTrack->ResetAllControllers(pkbyStop);
  }
  const TTICK tLength = m_poActiveChild->GetDuration();
  // The position wraps into the child's length: tick 4000 in a child of 1536 ticks becomes 928.
  // The test also keeps a zero length out of the modulo.
  if (tLength != 0 && tLength != SEQ_TERMINATE) SeekChild(*m_poActiveChild, rtTick % tLength);
  return SEQ_SUSPEND;
}

void CStyBase::OnStart() {
  // The child has no slot when the pool was exhausted; the style then runs silent.
  if (!m_poActiveChild->Start(startNow)) CSystemApi::Print("CStyBase::OnStart - Element sequence not started\n");
}

void CStyBase::OnPause() {
  // The child stops first so that it adds no notes after the silencing. Note-offs then go out
  // before the stop controllers, and the flush comes last to cover both.
  m_poActiveChild->Pause(0);
  const BYTE* pkbyStop = sm_apkbyCtrlLists[listStop];
  SilenceTracks();
  ForEachTrackSendCtrls(pkbyStop);
  FlushRouter();
}

void CStyBase::OnRepositioned(CSeqBase*) {
  if (ITransportListener* poListener = GetTransportListener()) poListener->OnRepositioned(this);
}

// Runs when a child reaches its end. Held notes are ended first so that none rings across the loop
// point, and the return value is the wait until the next event, or SEQ_TERMINATE to stop.
TTICK CStyBase::OnSequenceEnded(CSeqBase* poSeq) {
  SilenceTracks();
  const TTICK tLength = poSeq->GetDuration();
  // Looping a sequence that ended where it began would run it again in the same tick for ever.
  if (tLength == 0 || tLength == SEQ_TERMINATE || poSeq->GetCurrentTick() == 0) {
    CSystemApi::Print("CStyBase::OnSequenceEnded - Sequence ends without time passing; stopped\n");
    FlushRouter();
    return SEQ_TERMINATE;
  }
  // The chord variation loops: on from its start, counted from now.
  const TTICK tDelta = poSeq->Seek(0, seekModeNormal);
  // The start tick moves to now, because the old one would still count the pass just finished.
  // Only a registered sequence has a slot to ask for the time.
  if (poSeq->IsRegistered()) poSeq->SetStartTick(CSeqApiInstance::Instance().GetCurrentTick(poSeq->GetSlot()));
  return tDelta;
}

void CStyBase::OnVarLevel(BYTE byValue) {
  if (m_poOwner) m_poOwner->OnVarLevel(this, byValue);
}

void CStyBase::CancelGlue(BYTE byTrack) {
  if (CArrTrackBase* poTrack = GetTrack(byTrack)) poTrack->CancelGlue();
}

void CStyBase::SetTrackMemory(BYTE byTrack, int8_t chValue) {
  // A track number out of range is ignored, so it cannot write past the array.
  if (byTrack < knTracks) m_achTrackMemory[byTrack] = chValue;
}

namespace {
const BYTE kabyNoTension[SStyleResData::knTracks] = {};
constexpr BYTE kbyDesignations = 4;

// Too large an index becomes the last valid one: 7 with a count of 4 gives 3. The count must be at
// least 1, since 0 would give 255.
BYTE ClampIndex(BYTE byIndex, unsigned uCount) { return byIndex < uCount ? byIndex : static_cast<BYTE>(uCount - 1); }
}  // namespace

void CStyBase::GetVarParams(CVariator*, SVarParams& rtParams) {
  // A regular element must be current, because the code below reads it and the resource header
  // without further tests.
  VARIX_ASSERT(m_pktCurrStyElem);
  VARIX_ASSERT(!IsDefaultStyElem(m_pktCurrStyElem));
  const SStyleElement& rkElem = *m_pktCurrStyElem;
  const BYTE byType = rkElem.m_byType;
  // Intro 1 and ending 1 play as recorded: no tensions, bass not following the chord.
  const bool bAsRecorded = byType == elemIntro1 || byType == elemEnding1;
  // Without a remap table from the owner, the triple is all zeros.
  const SDrumRemap tRemap = m_tContext.m_patDrumRemap ? m_tContext.m_patDrumRemap[byType] : SDrumRemap{};

  rtParams.m_oPrevChord = m_oPrevChord;
  rtParams.m_oChord = m_oChord;
  rtParams.m_byChordByte = 64;
  rtParams.m_chChordTransposition = m_chChordTransposition;
  // This is a pointer to the live array, so values stored later through SetTrackMemory show up in
  // it.
  rtParams.m_pkcTrackMemory = m_achTrackMemory;
  rtParams.m_byNumerator = rkElem.m_byNumerator;
  rtParams.m_byDenomExp = rkElem.m_byDenomExponent;
  // The triple comes from a stored style performance: it indexes the drum tables only in range.
  rtParams.m_abyDrumRemap[0] = ClampIndex(tRemap.byDrumRemapTableIdx, CDrumTrackArrangement::sm_kuNumOfDrumMappingTables);
  rtParams.m_abyDrumRemap[1] = ClampIndex(tRemap.bySnareDesigTableIdx, kbyDesignations);
  rtParams.m_abyDrumRemap[2] = ClampIndex(tRemap.byKickDesigTableIdx, kbyDesignations);
  rtParams.m_byBassFollowsChord = bAsRecorded ? 0 : 1;
  rtParams.byNumTracks = knTracks;
  rtParams.m_pkdwNTT = rkElem.aeNTT;
  rtParams.m_pkdwNTTMode = rkElem.adwNTTMode;
  rtParams.m_pkbyKeyRangeEnable = m_tContext.m_pbyKeyRangeEnable;
  rtParams.m_pktKeyRange = rkElem.atKeyRange;
  rtParams.m_pkcTranspWindow = m_tContext.m_pchTransposeWindow;
  // The all-zero table switches tensions off for every track of an element played as recorded;
  // other elements use the flags in the style header.
  rtParams.m_pkbyTensionEnable = bAsRecorded ? kabyNoTension : m_pktResData->abyTensionEnable;
  rtParams.m_pkbyDrumRemapEnable = m_pktResData->abyDrumRemapEnable;
  rtParams.m_pkcVelocityOffset = rkElem.acVelocityOffset;
  rtParams.m_pkbyTimingSpread = rkElem.abyTimingSpread;
  rtParams.m_pkcCapo = rkElem.abyCapo;
  rtParams.m_pkdwStringRangeFirst = rkElem.adwStringRangeFirst;
  rtParams.m_pkdwStringRangeSecond = rkElem.adwStringRangeSecond;
}
