/*
 * Plays the control track of a chord variation and keeps the patterns it starts in step with it.
 * OnHappen takes the control events that are due and hands them to MetaEvent, which starts or
 * pauses patterns, sets the level or changes the tempo; OnSeek replays the same events from the
 * beginning and then places the patterns left playing. The start tick in m_atPatterns is the
 * record of whether a pattern plays, and its position is worked out from it. Patterns ask this
 * player for the parameters of their track, and the answers come from m_tParams, which Read and
 * RefreshParams fill from the variation owner.
 */
#include "Varix/Libs/ArrLib/Variator.h"


#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Kernel/Utils/SerObjPool.h"
#include "Varix/Libs/ArrLib/DecProp.h"

const SRTClassInfo CVariator::sm_oClassInfo = {CVariator::kwClassId, &TRTClassFactory<CVariator>::Create,
                                               &TRTClassFactory<CVariator>::Destroy};

namespace {
// Registers the class during static initialisation. The class info has to be defined above this
// line, because objects in one source file are initialised in the order they are written.
const BOOL s_bRegistered = CDMSerial::RegisterClass(&CVariator::sm_oClassInfo);

// One below the size of m_atPatterns, so the append in Read stays inside the array; a stored count
// of 64 or more is refused before any pattern is read.
constexpr unsigned kuMaxPatterns = 63;

void SpuriousMeta() { CSystemApi::Print("CVariator::MetaEvent - Spurious meta event found !\n"); }

template <class T>
T EntryOf(const T* pkTable, unsigned uTrack) {
  return pkTable ? pkTable[uTrack] : T(0);
}
}  // namespace

CVariator::CVariator() { SetDecoder(new CDecProp); }

// In a destructor the virtual call resolves to this class's own DetachAll, so the patterns go
// first and the decoder after them.
CVariator::~CVariator() { DetachAll(); }

const CVariator::SPatData& CVariator::GetPatData(unsigned uIndex) const {
  VARIX_ASSERT(uIndex < m_uNumPatterns);
  return m_atPatterns[uIndex];
}

// ---- patterns

void CVariator::StopPatterns() {
  // Unlike OnPause, this also forgets the start ticks, so a later OnStart does not bring the
  // patterns back.
  for (unsigned u = 0; u < m_uNumPatterns; ++u) {
    SPatData& rtPat = m_atPatterns[u];
    if (!rtPat.IsPlaying()) continue;
    rtPat.poPattern->Pause(0);
    rtPat.tStartTime = kNotPlaying;
  }
}

// Patterns are paused before they are deleted, and each entry is reset so that no stale pointer or
// start tick remains in the array.
void CVariator::DestroyPatterns() {
  StopPatterns();
  while (m_uNumPatterns != 0) {
    SPatData& rtPat = m_atPatterns[--m_uNumPatterns];
    delete rtPat.poPattern;  // back to its class's pool
    rtPat = SPatData();
  }
}

// All or nothing: one pattern that refuses its owner drops the whole set, including those that had
// already accepted.
BOOL CVariator::OwnPatterns() {
  for (unsigned u = 0; u < m_uNumPatterns; ++u) {
    if (m_atPatterns[u].poPattern->SetPatOwner(this)) continue;
    CSystemApi::Print("CVariator::SetTrackOwner - Pattern %u cannot play; the chord variation plays none\n", u);
    DestroyPatterns();
    return FALSE;
  }
  return TRUE;
}

// The ticks since the start, added to the pattern's own starting tick. A pattern started at
// control tick 480 with offset 96 is at 600 + 96 - 480 = 216 when the player is at 600.
TTICK CVariator::PatternPosition(const SPatData& rtPat, TTICK tPlayerTick) const {
  return tPlayerTick + rtPat.tStartOffset - rtPat.tStartTime;
}

// A pattern whose stream holds nothing at or after the position (its end of track lies before
// its stored length) has no next event to wake it: it stays silent until it starts again.
void CVariator::SeekAndStart(CPatBase& roPattern, TTICK tPosition) {
  if (roPattern.Seek(tPosition, seekModeNormal) != SEQ_TERMINATE) roPattern.Start(CSeqBase::startNow);
}

// For a pattern that already plays: its slot is moved to the new position instead of being started
// again. When nothing follows that position the slot is not moved.
void CVariator::SeekPatternInPlace(SPatData& rtPat) {
  CPatBase* poPattern = rtPat.poPattern;
  if (poPattern->Seek(PatternPosition(rtPat, GetCurrentTick()), seekModeNormal) != SEQ_TERMINATE)
    poPattern->MoveRunningSlot();
}

// ---- serialisation

void CVariator::FetchParams() {
  // Copies the table pointers, not the tables, so these must stay alive until the next fetch.
  // Without an owner the previous values stay, at first the defaults of the structure.
  if (m_poVarOwner) m_poVarOwner->GetVarParams(this, m_tParams);
}

BOOL CVariator::Read(CMStream& roStream) {
  if (!CSeqByDecoder::Read(roStream)) return FALSE;
  DestroyPatterns();
  // Fetched before any pattern gets its owner, because the pattern queries further down answer
  // from m_tParams.
  FetchParams();
  const CTimeSign oSign = GetTimeSign();
  if (oSign.m_byNum != m_tParams.m_byNumerator || oSign.m_byDenomExp != m_tParams.m_byDenomExp)
    ChangeTimeSign(m_tParams.m_byNumerator, m_tParams.m_byDenomExp, 0);

  uint8_t byCount = 0;
  roStream.GetUInt8(byCount);
  if (roStream.GetError() != 0 || byCount > kuMaxPatterns) {
    CSystemApi::Print("CVariator::Read - Bad pattern count\n");
    return FALSE;
  }
  for (unsigned u = 0; u < byCount; ++u) {
    VARIX_ASSERT(m_uNumPatterns < (sizeof(m_atPatterns) / sizeof(m_atPatterns[0])));
    CDMSerial* poObject = CDMSerial::ReadObject(nullptr, roStream);
    // A null object and an object of another class both give null here. The delete below then
    // frees the stray object or does nothing, and the patterns read so far are dropped with it.
    CPatBase* poPattern = dynamic_cast<CPatBase*>(poObject);
    if (poPattern == nullptr) {
      CSystemApi::Print("CVariator::Read - Pattern %u missing\n", u);
      delete poObject;
      DestroyPatterns();
      return FALSE;
    }
    // Hands over the provider known so far; later changes reach the patterns through
    // SetWheelProvider.
    poPattern->SetWheelProvider(GetWheelProvider());
    m_atPatterns[m_uNumPatterns++].poPattern = poPattern;
  }
  // Without a track owner the patterns stay unowned until SetTrackOwner supplies one, so the two
  // calls may come in either order.
  if (m_poTrackOwner) return OwnPatterns();
  return TRUE;
}

BOOL CVariator::Write(CMStream& roStream) {
  if (!CSeqByDecoder::Write(roStream)) return FALSE;
  roStream.PutUInt8(static_cast<uint8_t>(m_uNumPatterns));
  for (unsigned u = 0; u < m_uNumPatterns; ++u)
    if (!m_atPatterns[u].poPattern->WriteObject(roStream)) return FALSE;
  return roStream.GetError() == 0 ? TRUE : FALSE;
}

BOOL CVariator::ReadHeader(CMStream& roStream) {
  if (!CSeqByDecoder::ReadHeader(roStream)) return FALSE;
  uint8_t byCount = 0;
  roStream.GetUInt8(byCount);
  if (roStream.GetError() != 0) return FALSE;
  // The patterns are created only to move the stream past them and are deleted at once;
  // m_atPatterns is not touched.
  for (unsigned u = 0; u < byCount; ++u) {
    CDMSerial* poPattern = CDMSerial::ReadObject(nullptr, roStream);
    if (poPattern == nullptr) return FALSE;
    delete poPattern;
  }
  return TRUE;
}

BOOL CVariator::ReleaseResource() {
  VARIX_ASSERT(!IsPlaying());
  if (!CSeqByDecoder::ReleaseResource()) return FALSE;
  DestroyPatterns();
  return TRUE;
}

// ---- connections

BOOL CVariator::SetWheelProvider(IWheelProvider* poProvider) {
  if (!CSeqBase::SetWheelProvider(poProvider)) return FALSE;
  for (unsigned u = 0; u < m_uNumPatterns; ++u) {
    SPatData* ptPatData = &m_atPatterns[u];
    VARIX_ASSERT(ptPatData->poPattern);
    ptPatData->poPattern->SetWheelProvider(poProvider);
  }
  return TRUE;
}

BOOL CVariator::SetTrackOwner(ITrackOwner* poOwner) {
  m_poTrackOwner = poOwner;
  if (poOwner) OwnPatterns();
  return TRUE;
}

// Sets the decoder pool along with the owner but fetches no parameters; that is left to Read or
// RefreshParams. A null owner clears the pool too.
void CVariator::SetVarOwner(IVarOwnerBase* poOwner) {
  m_poVarOwner = poOwner;
  m_poDecoderPool = poOwner ? poOwner->GetDecoderPool() : nullptr;
}

TTICK CVariator::GetDuration() { return GetDecoder() ? GetDecoder()->GetLength() : TTICK_MAX; }

void CVariator::DetachAll() {
  DestroyPatterns();
  DetachDecoder();
}

// Resumes just the patterns that have a start tick, which OnPause leaves in place for this
// purpose.
void CVariator::OnStart() {
  for (unsigned u = 0; u < m_uNumPatterns; ++u)
    if (m_atPatterns[u].IsPlaying()) m_atPatterns[u].poPattern->Start(CSeqBase::startNow);
}

void CVariator::OnPause() {
  for (unsigned u = 0; u < m_uNumPatterns; ++u)
    if (m_atPatterns[u].IsPlaying()) m_atPatterns[u].poPattern->Pause(0);
}

void CVariator::Rewind() {
  VARIX_ASSERT(GetDecoder());
  GetDecoder()->Rewind();
}

// ---- the control track

bool CVariator::RunNextControlList() {
  CLinkedEvent* poList = nullptr;
  GetDecoder()->ExtractEvents(poList);
  if (poList == nullptr) return false;
  for (const CLinkedEvent* poEvent = poList; poEvent; poEvent = poEvent->Next()) {
    if (poEvent->GetClass() != EC_META) {  // the style check lets none through
      SpuriousMeta();
      continue;
    }
    MetaEvent(*poEvent);
  }
  // The list belongs to this method once extracted. The handlers read the event data through
  // pointers, so it can be freed only after the last event has run.
  CLinkedEvent::FreeList(poList);
  return true;
}

void CVariator::MetaEvent(const CLinkedEvent& rkoEvent) {
  const BYTE* pkbyData = rkoEvent.GetMetaEvData();
  const int iLength = rkoEvent.GetMetaEvLength();
  switch (rkoEvent.GetMetaEvType()) {
    case META_ENGINE:
      EngineEvent(pkbyData, iLength);
      return;
    case META_END_OF_TRACK:
      StopPatterns();
      return;
    case META_TEMPO: {
      // Stored styles are not trusted: only a three-byte tempo above 0 reaches the clocks,
      // whose rate divides by it; any other is reported as spurious and ignored.
      if (iLength != 3 || (pkbyData[0] | pkbyData[1] | pkbyData[2]) == 0) break;
      // A tempo event loops with its chord variation: its note goes to the trace ring.
      CSystemApi::Get().Trace("CVariator::MetaEvent - Set tempo found.");
      // Three bytes, highest first, as in a standard MIDI file: 07 A1 20 gives 500000 microseconds
      // per quarter note, which is 120 beats per minute.
      const DWORD dwTempo = (DWORD{pkbyData[0]} << 16) | (DWORD{pkbyData[1]} << 8) | pkbyData[2];
      if (GetWheelProvider()) GetWheelProvider()->OnTempoChanged(this, dwTempo);
      SetTempoValue(dwTempo);
      return;
    }
    default:
      break;
  }
  SpuriousMeta();
}

void CVariator::EngineEvent(const BYTE* pkbyData, int iLength) {
  // Empty data reads as kind 0, which matches no control kind and so ends as spurious. Each branch
  // also checks the length it needs before it reads further bytes.
  const BYTE byKind = iLength > 0 ? pkbyData[0] : 0;
  if (byKind == ctrlStartPattern && iLength >= 4) {
    // The offset is two bytes, highest first: 01 and 80 hex give 384 ticks.
    SeekAndStartPattern(pkbyData[1], (TTICK{pkbyData[2]} << 8) | pkbyData[3]);
  } else if (byKind == ctrlPausePattern && iLength >= 2) {
    PausePattern(pkbyData[1]);
  } else if (byKind == ctrlLevel && iLength >= 2) {
    m_byLevel = pkbyData[1];
    // During a seek the level is only stored, so the owner does not hear of the intermediate
    // values; OnSeek reports the final one.
    if (!m_bSeeking && m_poVarOwner) m_poVarOwner->OnVarLevel(m_byLevel);
  } else {
    SpuriousMeta();
  }
}

void CVariator::SeekAndStartPattern(unsigned uPatNumber, TTICK tOffset) {
  if (uPatNumber >= m_uNumPatterns) {
    CSystemApi::Print("CVariator::MetaEvent - Pattern %u of %u ignored\n", uPatNumber, m_uNumPatterns);
    return;
  }
  SPatData& rtPat = m_atPatterns[uPatNumber];
  // A start for a pattern that already plays is ignored, so it keeps its position and its first
  // start tick.
  if (rtPat.IsPlaying()) return;
  // Taken from the decoder, because during a seek it is the decoder that steps through the events
  // being replayed.
  rtPat.tStartTime = GetDecoder()->GetCurrentTick();
  rtPat.tStartOffset = tOffset;
  // While seeking only the start is noted; OnSeek places the pattern once it is known to be still
  // playing at the target.
  if (m_bSeeking) return;
  SeekAndStart(*rtPat.poPattern, tOffset);
}

// Takes effect during a seek as well, where it cancels a start noted earlier in the replay.
void CVariator::PausePattern(unsigned uPatNumber) {
  if (uPatNumber >= m_uNumPatterns) {
    CSystemApi::Print("CVariator::MetaEvent - Pattern %u of %u ignored\n", uPatNumber, m_uNumPatterns);
    return;
  }
  m_atPatterns[uPatNumber].poPattern->Pause(0);
  m_atPatterns[uPatNumber].tStartTime = kNotPlaying;
}

TTICK CVariator::OnHappen() {
  CDecBase* poDecoder = GetDecoder();
  // Control lists at the same tick have a delta of 0 between them, so they all run in this one
  // call before the next wait is returned.
  for (;;) {
    if (!RunNextControlList()) {
      CSystemApi::Print("CVariator::OnHappen() - Error extracting event\n");
      StopPatterns();
      return SEQ_TERMINATE;
    }
    const TTICK tDelta = poDecoder->GetNextDelta();
    if (tDelta != 0) return tDelta;  // SEQ_TERMINATE after the end of the track
  }
}

TTICK CVariator::OnSeek(TTICK& rtAbsTick, ESeekMode) {
  VARIX_ASSERT(rtAbsTick < GetDuration());
  CDecBase* poDecoder = GetDecoder();
  // The old start ticks must go first: with them in place the replay would ignore the starts it
  // meets and keep outdated positions.
  StopPatterns();
  const BYTE byLevelBefore = m_byLevel;
  // The replay begins at the default level, so the result depends only on the events before the
  // target and not on where the player came from.
  m_byLevel = kbyDefaultLevel;
  if (GetTransportListener()) GetTransportListener()->OnRepositioned(this);

  m_bSeeking = true;
  Rewind();
  // Stops short of events exactly at the target, which are left for OnHappen. With events at 0,
  // 480 and 960 and a target of 480, only the one at 0 is replayed and the returned wait is 0;
  // with a target of 600 the wait is 360.
  while (poDecoder->GetNextDelta() != TTICK_MAX &&
         poDecoder->GetCurrentTick() + poDecoder->GetNextDelta() < rtAbsTick) {
    if (!RunNextControlList()) {
      CSystemApi::Print("CVariator::OnHappen() - Error extracting event\n");
      StopPatterns();
      break;
    }
  }
  m_bSeeking = false;
  if (m_byLevel != byLevelBefore && m_poVarOwner) m_poVarOwner->OnVarLevel(m_byLevel);

  // In a running player the patterns are started at once. Otherwise they are only positioned, and
  // OnStart starts them later.
  const bool bRunning = IsRegistered() && GetSlotState() == slotRunning;
  for (unsigned u = 0; u < m_uNumPatterns; ++u) {
    SPatData& rtPat = m_atPatterns[u];
    if (!rtPat.IsPlaying()) continue;
    if (bRunning) {
      SeekAndStart(*rtPat.poPattern, PatternPosition(rtPat, rtAbsTick));
    } else {
      rtPat.poPattern->Seek(PatternPosition(rtPat, rtAbsTick), seekModeNormal);
    }
  }
  if (poDecoder->GetNextDelta() == TTICK_MAX) return SEQ_TERMINATE;
  return poDecoder->GetCurrentTick() + poDecoder->GetNextDelta() - rtAbsTick;
}

// ---- chord and parameter changes

void CVariator::RechordPatterns(CChord oChord, BYTE byChordByte, int8_t chTransposition) {
  // Kept, so that a pattern that gets its owner later arranges for this chord too.
  m_tParams.m_oChord = oChord;
  m_tParams.m_byChordByte = byChordByte;
  m_tParams.m_chChordTransposition = chTransposition;
  for (unsigned u = 0; u < m_uNumPatterns; ++u) {
    SPatData& rtPat = m_atPatterns[u];
    // These patterns do not take the chord here; the glue preparation of their track is given up
    // instead, and they are not repositioned.
    if (rtPat.poPattern->GetClassInfo()->m_wClassId == CPatMappedInstr::kwClassId) {
      if (m_poVarOwner) m_poVarOwner->CancelGlue(rtPat.poPattern->GetLogicalTrack());
      continue;
    }
    rtPat.poPattern->Rechord(oChord, byChordByte, chTransposition);
    if (rtPat.IsPlaying()) SeekPatternInPlace(rtPat);
  }
}

void CVariator::NotifyChordChanged() {
  for (unsigned u = 0; u < m_uNumPatterns; ++u) m_atPatterns[u].poPattern->OnChordChanged();
}

void CVariator::RefreshPatternsNow() {
  for (unsigned u = 0; u < m_uNumPatterns; ++u) m_atPatterns[u].poPattern->Refresh();
}

void CVariator::RefreshParams() {
  // Fetched before the patterns are told, so that whatever they ask for in OnParamsChanged is
  // already the new value.
  FetchParams();
  for (unsigned u = 0; u < m_uNumPatterns; ++u) {
    SPatData& rtPat = m_atPatterns[u];
    rtPat.poPattern->OnParamsChanged();
    if (rtPat.IsPlaying()) SeekPatternInPlace(rtPat);
  }
}

// ---- the patterns' questions

unsigned CVariator::TrackOf(const CPatBase* poPattern) const {
  // The lookups in the owner's per-track tables take their index from here, which is why it is
  // checked against the track count first.
  const unsigned uTrack = poPattern->GetLogicalTrack();
  VARIX_ASSERT(uTrack < m_tParams.byNumTracks);
  return uTrack;
}

// Either result may be null: the track when no track owner is set, the decoder when there is no
// pool or the handle yields an object of another class.
void CVariator::GetInOutObjects(CPatBase* poPattern, CTrackBase*& rpoTrack, CDecBase*& rpoDecoder) {
  const unsigned uTrack = TrackOf(poPattern);
  rpoTrack = m_poTrackOwner ? m_poTrackOwner->GetOutputTrack(static_cast<int>(uTrack)) : nullptr;
  rpoDecoder = nullptr;
  if (m_poDecoderPool == nullptr) return;
  CDMSerial* poObject = m_poDecoderPool->ReadObject(poPattern->GetDecoderHandle());
  rpoDecoder = dynamic_cast<CDecBase*>(poObject);
  if (rpoDecoder == nullptr) delete poObject;
}

void CVariator::GetArrangeParams(CPatBase* poPattern, SArrangeParams& rtParams) {
  const unsigned uTrack = TrackOf(poPattern);
  rtParams.m_oChord = m_tParams.m_oChord;
  rtParams.m_byChordByte = m_tParams.m_byChordByte;
  rtParams.m_chNTT3Transposition = m_tParams.m_chChordTransposition;
  // The full range stands unless the track's flag is set and a range table exists. Both limits fit
  // a signed byte, since 127 is its maximum.
  SKeyRange tRange{0, 127};
  if (EntryOf(m_tParams.m_pkbyKeyRangeEnable, uTrack) && m_tParams.m_pktKeyRange)
    tRange = SStyleElement::NormaliseKeyRange(m_tParams.m_pktKeyRange[uTrack]);
  rtParams.m_chRangeLow = static_cast<int8_t>(tRange.m_byLow);
  rtParams.m_chRangeHigh = static_cast<int8_t>(tRange.m_byHigh);
  rtParams.m_chVelocityOffset = EntryOf(m_tParams.m_pkcVelocityOffset, uTrack);
}

void CVariator::GetNTTParams(CPatBase* poPattern, SNTTParams& rtParams) {
  const unsigned uTrack = TrackOf(poPattern);
  rtParams.eNTT = static_cast<int32_t>(EntryOf(m_tParams.m_pkdwNTT, uTrack));
  rtParams.dwNTTMode = EntryOf(m_tParams.m_pkdwNTTMode, uTrack);
  // Without a window table the caller's own value is left as it was, not set to zero.
  if (m_tParams.m_pkcTranspWindow) rtParams.chWindow = m_tParams.m_pkcTranspWindow[uTrack];
}

void CVariator::GetDrumRemap(CPatBase* poPattern, SDrumRemap& rtRemap) {
  rtRemap = SDrumRemap();
  // The enable flag is per track, while the three indices are shared by all tracks of the
  // variation. A disabled track gets the default remap set above.
  if (!EntryOf(m_tParams.m_pkbyDrumRemapEnable, TrackOf(poPattern))) return;
  rtRemap.byDrumRemapTableIdx = m_tParams.m_abyDrumRemap[0];
  rtRemap.bySnareDesigTableIdx = m_tParams.m_abyDrumRemap[1];
  rtRemap.byKickDesigTableIdx = m_tParams.m_abyDrumRemap[2];
}

BYTE CVariator::GetTensionEnable(CPatBase* poPattern) {
  return EntryOf(m_tParams.m_pkbyTensionEnable, TrackOf(poPattern));
}

BYTE CVariator::GetTimingSpread(CPatBase* poPattern) {
  return EntryOf(m_tParams.m_pkbyTimingSpread, TrackOf(poPattern));
}

int8_t CVariator::GetCapo(CPatBase* poPattern) { return EntryOf(m_tParams.m_pkcCapo, TrackOf(poPattern)); }

DWORD CVariator::GetStringRangeFirst(CPatBase* poPattern) {
  return EntryOf(m_tParams.m_pkdwStringRangeFirst, TrackOf(poPattern));
}

DWORD CVariator::GetStringRangeSecond(CPatBase* poPattern) {
  return EntryOf(m_tParams.m_pkdwStringRangeSecond, TrackOf(poPattern));
}

int8_t CVariator::GetTrackMemory(CPatBase* poPattern) {
  return EntryOf(m_tParams.m_pkcTrackMemory, TrackOf(poPattern));
}

void CVariator::SetTrackMemory(CPatBase* poPattern, int8_t chValue) {
  // Goes to the owner only; m_tParams is not written here, and GetTrackMemory reads through the
  // owner's table.
  const unsigned uTrack = TrackOf(poPattern);
  if (m_poVarOwner) m_poVarOwner->SetTrackMemory(static_cast<BYTE>(uTrack), chValue);
}
