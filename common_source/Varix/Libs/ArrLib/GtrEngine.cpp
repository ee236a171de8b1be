/*
 * Plays guitar scripts on a track: script instructions become notes on strings, whose pitches come
 * from the voicing of the current chord. SetOwner must supply a track before anything sounds.
 * RunScript executes a script up to its first wait and arms the script timer; OnSequenceEnded
 * continues it from there. When the script has ended, the same timer watches how long the strings
 * may still ring and then releases them. A second timer sounds a squeak shortly before the next
 * event when the hand shifts on the neck.
 */
#include "Varix/Libs/ArrLib/GtrEngine.h"

#include <cstdio>
#include <initializer_list>

#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Kernel/Modules/SeqTimer/SeqApi.h"
#include "Varix/Kernel/RTEvents/ChnMsgList.h"
#include "Varix/Kernel/RTEvents/EventPool.h"
#include "Varix/Kernel/RTEvents/TrackBase.h"
#include "Varix/Kernel/SeqBase/Tempo.h"
#include "Varix/Kernel/Utils/VarixAssert.h"
#include "Varix/Libs/ArrLib/GtrRandom.h"

namespace {
constexpr int8_t kcNoString = -1;
constexpr int8_t kcDefaultVelocity = 64;
constexpr int8_t kcExactVelocity = 127;
constexpr BYTE kabyNoCtrls[] = {0xFF};
// The scheduler counts a delay in laps of 16-bit width: a longer one cannot be armed.
constexpr TTICK ktLongestDelay = 0xFFFFu * 16u;
}  // namespace

const int8_t CGtrEngine::sk_squeakSounds[knSqueakSounds] = {113, 114, 115, 116, 117, 118, 119};
DWORD CGtrEngine::s_tickLength = 0;

CGtrEngine::CGtrEngine() {
  m_interpreter.SetPlayer(this);
  for (int8_t& rVelocity : m_keyVelocity) rVelocity = kcDefaultVelocity;
}

CGtrEngine::~CGtrEngine() {
  for (CSeqWakeUp* poWakeUp : {&m_oScriptTimer, &m_oSqueakTimer}) {
    PauseWakeUp(*poWakeUp);
    poWakeUp->DetachAll();
  }
}

// ---- Shared state

DWORD CGtrEngine::GetTickLength() {
  // Worked out once and shared by all engines; a later change of the tempo limit has no effect
  // until ResetSharedState clears it.
  if (s_tickLength == 0) {
    // A lower limit of 0 BPM would have no tick length: the slowest tempo counts as 1 BPM.
    const DWORD dwLowest = BPM::GetLowerLimit() != 0 ? BPM::GetLowerLimit() : 1;
    // Milliseconds per tick in units of 1/65536. The product 60000 * 65536 is 3932160000 and still
    // fits in 32 unsigned bits. At, say, 40 BPM and 480 ticks per quarter the result is 204800, or
    // 3.125 ms.
    s_tickLength = (60000u * 65536u) / (dwLowest * TICKS_PER_QUARTER);
  }
  return s_tickLength;
}

void CGtrEngine::ResetSharedState() {
  s_tickLength = 0;
  CGtrRandom::Reset();
  CGtrChordShapes::ResetStaticData();
}

TTICK CGtrEngine::MsToTicks(DWORD dwMs) {
  // Widened to 64 bits because the shift would overflow 32 bits from 65536 ms on. Rounds down: at
  // 204800 per tick, 1000 ms give 320 ticks and 3 ms give 0.
  return static_cast<TTICK>((uint64_t{dwMs} << 16) / GetTickLength());
}

// ---- Owner

void CGtrEngine::SetOwner(CGtrOwner* poOwner) {
  GetTickLength();
  if (mp_owner) {
    PauseWakeUp(m_oScriptTimer);
    PauseWakeUp(m_oSqueakTimer);
  }
  // Must come before mp_track changes, so that the offs go to the track on which the notes sound.
  if (mp_track) ReleaseEverything();
  mp_owner = poOwner;
  mp_track = poOwner ? poOwner->GetTrack(this) : nullptr;
  for (CSeqWakeUp* poWakeUp : {&m_oScriptTimer, &m_oSqueakTimer}) {
    poWakeUp->SetWheelProvider(poOwner ? this : nullptr);
    if (poOwner) poWakeUp->SetTransportListener(this);
  }
}

int CGtrEngine::GetWheel() { return mp_owner ? mp_owner->GetWheel(this) : -1; }

void CGtrEngine::SetKeyVelocity(BYTE byKey, int8_t velocity) {
  VARIX_ASSERT(byKey < knKeys);
  m_keyVelocity[byKey] = velocity;
}

int8_t CGtrEngine::GetKeyVelocity(BYTE byKey) const {
  VARIX_ASSERT(byKey < knKeys);
  return m_keyVelocity[byKey];
}

// ---- Chords and voicing

CChord CGtrEngine::DeriveResultingChord() const {
  if (m_playedChord.IsNull()) return CChord::NoChord();
  // With no source or pattern chord there is nothing to transpose, so the chord is used as played.
  if (m_sourceChord.IsNull() || m_patternChord.IsNull()) return m_playedChord;
  // A pattern written on C that asks for F, played over G, sounds C.
  int nRoot = int{m_patternChord.GetRoot()} + m_playedChord.GetRoot() - m_sourceChord.GetRoot();
  // The % operator keeps the sign, hence the added 12: pattern root 0, played root 0 and source
  // root 7 give -7, which becomes 5.
  nRoot = ((nRoot % 12) + 12) % 12;
  CChord result = m_patternChord;
  result.SetRoot(static_cast<BYTE>(nRoot));
  // The bass follows the root, so a different bass in the pattern chord is dropped.
  result.SetBass(static_cast<BYTE>(nRoot));
  return result;
}

void CGtrEngine::Revoice(CChord resultingChord) {
  m_oShapes.SetResultingChord(resultingChord);
  if (resultingChord.IsNull()) {
    m_oShapes.ClearVoicing();
  } else {
    m_oShapes.ComputeChordParams();
  }
  // The owner is told even when the voicing was cleared.
  if (mp_owner) mp_owner->OnChordParams(this);
}

void CGtrEngine::SetPlayedChord(CChord chord) {
  // The old chord and shift must be saved before Revoice overwrites the shift; ScheduleSqueak
  // compares them with the new ones to see whether the hand moved.
  m_previousPlayedChord = m_playedChord;
  m_previousShift = m_oShapes.GetShift();
  m_playedChord = chord;
  Revoice(DeriveResultingChord());
}

void CGtrEngine::ClearPatternChord() {
  m_patternChord = CChord::NoChord();
  Revoice(m_playedChord);
}

void CGtrEngine::SetPatternChord(CChord chord) {
  m_patternChord = chord;
  Revoice(DeriveResultingChord());
  // A new chord of the pattern always starts from silent strings.
  RunScript(CGtrScript::GetNoteOnScript(kcDampingKey), kcDampingKey, kcDefaultVelocity, 0);
}

void CGtrEngine::SetVoicing(int8_t position, int32_t stringSet) {
  m_oShapes.SetPosition(position);
  m_oShapes.SetStringSet(stringSet);
  // Without a chord the inputs are merely stored and apply when the next chord is voiced.
  if (m_oShapes.GetResultingChord().IsNull()) return;
  m_oShapes.ComputeChordParams();
  if (mp_owner) mp_owner->OnChordParams(this);
}

void CGtrEngine::SetCapo(int8_t capo) {
  // Held notes are released first. The new capo reaches the pitches at the next voicing.
  ReleaseEverything();
  m_oShapes.SetCapo(capo);
}

void CGtrEngine::SetStringRange(int32_t first, int32_t second) { m_oShapes.SetStringRange(first, second); }

bool CGtrEngine::HasChordString(TStringCount a_string) const {
  VARIX_ASSERT(a_string >= 0);
  VARIX_ASSERT(a_string < NumOfStrings);
  return m_oShapes.HasChordString(a_string);
}

void CGtrEngine::GetNeckState(BYTE& capo, BYTE& barre, BYTE* frets) const { m_oShapes.GetNeckState(capo, barre, frets); }

// ---- Strings and sounds

int8_t CGtrEngine::Humanized(int8_t velocity) const {
  return m_humanize ? CGtrRandom::SpreadVelocity(velocity) : velocity;
}

void CGtrEngine::SendOnTrack(BYTE byCode, BYTE byKey, BYTE byVelocity) {
  CLinkedEvent* poEvent = CEventPool::GetNewEvent();
  // With no event to be had the message is dropped before the track records it. Callers check
  // mp_track beforehand.
  if (!poEvent) return;
  poEvent->SetChnMsg(byCode, static_cast<BYTE>(mp_track->GetTrackNumber()), byKey, byVelocity);
  switch (byCode) {
    case EVSC_NOTEON: mp_track->PutNoteOn(poEvent); break;
    case EVSC_NOTEOFF: mp_track->PutNoteOff(poEvent); break;
    case EVSC_SOUNDON: mp_track->PutSoundOn(poEvent); break;
    default: mp_track->PutSoundOff(poEvent); break;
  }
  mp_track->SendIfNotMuted(poEvent);
}

void CGtrEngine::SoundString(TStringCount a_string, int8_t pitch, int8_t velocity) {
  // Remembers the pitch that really sounds, so StringOff can end it even if the chord has been
  // revoiced in the meantime.
  m_pendingStrings.SetPitch(a_string, pitch);
  const int8_t sent = Humanized(velocity);
  VARIX_ASSERT(sent >= 0);
  SendOnTrack(EVSC_NOTEON, static_cast<BYTE>(pitch), static_cast<BYTE>(sent));
}

void CGtrEngine::StringOn(TStringCount a_string, int8_t velocity) {
  VARIX_ASSERT(a_string >= 0);
  VARIX_ASSERT(a_string < NumOfStrings);
  const int8_t pitch = m_oShapes.GetChordPitch(a_string);
  // Nothing sounds before the owner gave a track.
  if (pitch == kcNoString || !mp_track) return;
  // A string carries one note at a time, so the old one ends before the new one starts.
  StringOff(a_string);
  SoundOff(m_squeakSound);  // the next string stops a squeak still ringing
  SoundString(a_string, pitch, velocity);
}

void CGtrEngine::StringOff(TStringCount a_string) {
  VARIX_ASSERT(a_string >= 0);
  VARIX_ASSERT(a_string < NumOfStrings);
  // Uses the remembered pitch, not the chord's current one, and does nothing if the string is
  // silent.
  const int8_t pitch = m_pendingStrings.GetPitch(a_string);
  if (pitch == CPendingStrings::kcSilent) return;
  if (mp_track) SendOnTrack(EVSC_NOTEOFF, static_cast<BYTE>(pitch), kcDefaultVelocity);
  m_pendingStrings.Forget(a_string);
}

void CGtrEngine::SoundOn(int8_t key, int8_t velocity) {
  SoundOff(key);
  if (m_oShapes.GetResultingChord().IsNull() || !mp_track) return;
  int8_t sent = Humanized(velocity);
  // mp_owner needs no check here: SetOwner sets a track only when there is an owner, and mp_track
  // was tested above.
  mp_owner->AdjustVelocity(this, sent);
  VARIX_ASSERT(sent >= 0);
  SendOnTrack(EVSC_SOUNDON, static_cast<BYTE>(key), static_cast<BYTE>(sent));
}

void CGtrEngine::SoundOff(int8_t key) {
  // A negative key names no sound, and an off is sent only for a sound the track's tracer holds.
  if (!mp_track || key < 0 || !mp_track->GetSoundsTracer().IsHeld(static_cast<BYTE>(key))) return;
  SendOnTrack(EVSC_SOUNDOFF, static_cast<BYTE>(key), kcDefaultVelocity);
}

void CGtrEngine::OwnerNote(int8_t key, int8_t velocity) {
  if (mp_owner && !m_oShapes.GetResultingChord().IsNull()) mp_owner->SetOwnerNote(this, key, velocity);
}

void CGtrEngine::OwnerNoteDefault(int8_t key) {
  if (mp_owner) mp_owner->SetOwnerNote(this, key, kcDefaultVelocity);
}

void CGtrEngine::RootStringOn(int8_t velocity) {
  if (m_oShapes.GetRootString() != kcNoString) StringOn(m_oShapes.GetRootString(), velocity);
}

void CGtrEngine::RootStringOff() {
  if (m_oShapes.GetRootString() != kcNoString) StringOff(m_oShapes.GetRootString());
}

void CGtrEngine::UpperRootStringOn(int8_t velocity) {
  if (m_oShapes.GetUpperRootString() != kcNoString) StringOn(m_oShapes.GetUpperRootString(), velocity);
}

void CGtrEngine::UpperRootStringOff() {
  if (m_oShapes.GetUpperRootString() != kcNoString) StringOff(m_oShapes.GetUpperRootString());
}

void CGtrEngine::FifthStringOn(int8_t velocity) {
  if (m_oShapes.GetFifthString() != kcNoString) StringOn(m_oShapes.GetFifthString(), velocity);
}

void CGtrEngine::FifthStringOff() {
  if (m_oShapes.GetFifthString() != kcNoString) StringOff(m_oShapes.GetFifthString());
}

void CGtrEngine::AltBassOn(int8_t velocity) {
  const TStringCount altBassString = m_oShapes.GetAltBassString();
  if (altBassString == kcNoString || !mp_track) return;
  StringOff(altBassString);
  // The alternate bass may sound a string outside the chord: no check of its chord pitch.
  SoundString(altBassString, m_oShapes.GetAltBassPitch(), velocity);
}

void CGtrEngine::AltBassOff() {
  if (m_oShapes.GetAltBassString() != kcNoString) StringOff(m_oShapes.GetAltBassString());
}

void CGtrEngine::ReleaseEverything() {
  // Cleared even without a track. The offs below are built from what the track holds, not from
  // this list.
  m_pendingStrings.Clear();
  if (!mp_track) return;
  CChnMsgList oOffs;
  mp_track->GetAppendedNotes(EVSC_NOTEOFF, oOffs.Tail());
  if (mp_track->HasSounds()) mp_track->GetSoundsTracer().AppendSoundOffs(oOffs.Tail());
  CLinkedEvent* const poLast = oOffs.Last();
  // An empty list is not sent. The last event was read before Take hands the list over.
  if (poLast) mp_track->SendListIfNotMuted(oOffs.Take(), poLast);
  mp_track->ResetTrack(kabyNoCtrls);
}

void CGtrEngine::OnPatternPaused() {
  // Stops the script timer and forgets the ringing strings; no offs are sent from here.
  PauseWakeUp(m_oScriptTimer);
  m_pendingStrings.Clear();
}

// ---- Scripts

void CGtrEngine::RunScript(TScript script, int8_t base, int8_t velocity, TTICK late) {
  if (mp_owner) mp_owner->SetOwnerNote(this, -1, kcDefaultVelocity);
  if (!script) return;
  // Velocity 127 asks for exact playing; other values get a random spread in StringOn, AltBassOn
  // and SoundOn. The flag stays in force for the wake-ups that continue the script.
  m_humanize = velocity != kcExactVelocity;
  if (m_interpreter.IsRunning() && !script->ReplacesRunning()) {
    // Beside a waiting script: all at once, and it must not wait itself.
    CGtrInterpreter oBeside(this);
    oBeside.Take(*script, base, velocity);
    int skip = 0;
    while (oBeside.IsRunning()) {
      const unsigned int delta = oBeside.ExecOneInstruction(skip);
      // The script timer belongs to the waiting script, so a wait in this one could not be served.
      VARIX_ASSERT(!delta);
    }
    return;
  }
  m_interpreter.Take(*script, base, velocity);
  TTICK tWait = m_interpreter.RunToWait();
  // A late start catches up by skipping whole waits, then shortens the one it lands in.
  while (late != 0 && m_interpreter.IsRunning() && late >= tWait) {
    // With lateness 50 and waits of 30 and 40, the first wait is skipped whole, which leaves 20;
    // the second is then armed with 40 - 20 = 20 ticks.
    late -= tWait;
    tWait = m_interpreter.RunToWait();
  }
  if (!m_interpreter.IsRunning()) {
    // No more waits are left, so the timer is free to watch the ringing strings.
    ArmExpiry();
    return;
  }
  StartWakeUp(m_oScriptTimer, late < tWait ? tWait - late : tWait);
}

void CGtrEngine::RunScriptAtOnce(TScript script, int8_t base, int8_t velocity) {
  if (mp_owner) mp_owner->SetOwnerNote(this, -1, kcDefaultVelocity);
  if (!script) return;
  // A separate interpreter leaves a waiting script at its place. The waits returned below are
  // ignored, so the whole script plays in one go.
  CGtrInterpreter oAtOnce(this);
  oAtOnce.Take(*script, base, velocity);
  int skip = 0;
  while (oAtOnce.IsRunning()) oAtOnce.ExecOneInstruction(skip);
  // While another script waits, the timer is its own; the expiry is then taken up when that script
  // ends.
  if (!m_interpreter.IsRunning()) ArmExpiry();
}

// ---- Wake-ups

void CGtrEngine::PauseWakeUp(CSeqWakeUp& roWakeUp) {
  if (roWakeUp.IsRegistered() && roWakeUp.GetSlotState() != slotNotRunning) roWakeUp.Pause(0);
}

void CGtrEngine::StartWakeUp(CSeqWakeUp& roWakeUp, TTICK tDelay) {
  // Without a wheel nothing can wake; a delay beyond the wheel's reach is never due.
  if (!roWakeUp.IsRegistered() || tDelay > ktLongestDelay) return;
  // Reached with delays up to 65535 * 16 = 1048560 ticks.
  roWakeUp.m_tDelay = tDelay;
  if (roWakeUp.Seek(0, seekModeNormal) == SEQ_TERMINATE) return;
  if (roWakeUp.GetSlotState() == slotRunning) {
    // Already waiting: the new delay replaces the old one.
    CSeqApiInstance& roApi = CSeqApiInstance::Instance();
    roWakeUp.SetSlot(roApi.Move(roWakeUp.GetSlot(), roWakeUp.GetPendingDelta()));
    if (roWakeUp.IsRegistered()) roWakeUp.SetStartTick(roApi.GetCurrentTick(roWakeUp.GetSlot()));
  }
  roWakeUp.Start(CSeqBase::startNow);
}

void CGtrEngine::ArmExpiry() {
  if (!m_pendingStrings.IsAnyPlaying()) return;
  if (m_oScriptTimer.IsRegistered() && m_oScriptTimer.GetSlotState() != slotNotRunning) return;  // already due
  // A residual time of zero or less arms a delay of 0, so the wake-up is due at once.
  const int32_t nResidual = m_pendingStrings.GetResidualExpirationTime();
  // Converted at the lowest tempo: at any real tempo the wake-up comes early, never late.
  StartWakeUp(m_oScriptTimer, MsToTicks(nResidual > 0 ? static_cast<DWORD>(nResidual) : 0));
}

TTICK CGtrEngine::ExpiryAnswer() {
  if (!m_pendingStrings.IsAnyPlaying()) return SEQ_TERMINATE;
  const int32_t nResidual = m_pendingStrings.GetResidualExpirationTime();
  // Closes in on the expiry in steps. With 3.125 ms per tick at the lowest tempo, 1000 ms give 320
  // ticks; at twice that tempo they pass in 500 ms, and the rest gives 160 more. A remainder
  // within knReleaseWithinMs counts as expired, which ends the series of ever shorter wake-ups.
  const TTICK tTicks = nResidual > knReleaseWithinMs ? MsToTicks(static_cast<DWORD>(nResidual)) : 0;
  if (tTicks == 0) {
    ReleaseEverything();
    return SEQ_TERMINATE;
  }
  return tTicks;
}

// The answer is the next delay in ticks, or SEQ_TERMINATE to stop the wake-up. A script that
// yields no further wait passes straight on to the expiry check.
TTICK CGtrEngine::OnSequenceEnded(CSeqBase* poSeq) {
  if (poSeq == &m_oSqueakTimer) {
    SoundSqueak();
    return SEQ_TERMINATE;
  }
  if (poSeq != &m_oScriptTimer) return SEQ_TERMINATE;
  if (m_interpreter.IsRunning()) {
    const TTICK tWait = m_interpreter.RunToWait();
    if (tWait != 0) return tWait;
  }
  return ExpiryAnswer();
}

// ---- Squeak

void CGtrEngine::SoundSqueak() {
  SoundOff(m_squeakSound);
  const DWORD u = CGtrRandom::Next() >> 16;
  // One draw picks both key and velocity. For u = 100 the key is entry 100 % 7 = 2, which is 115,
  // and the velocity 4 + 22 = 26; velocities lie in 22..37 before any spread.
  m_squeakSound = sk_squeakSounds[u % knSqueakSounds];
  SoundOn(m_squeakSound, static_cast<int8_t>((u & 15) + 22));
}

bool CGtrEngine::IsStringScriptComing() const {
  if (m_playedChord.IsNull()) return false;
  // The owner must be set, which ScheduleSqueak checks first. The walk covers the leading channel
  // messages of the next list and looks for a note whose script plays strings.
  const CLinkedEvent* poEvent = mp_owner->GetNextEvents(const_cast<CGtrEngine*>(this));
  for (; poEvent && poEvent->GetClass() == EC_CHMSG; poEvent = poEvent->Next()) {
    const BYTE byCode = poEvent->GetCode();
    if (byCode != EVSC_NOTEON && byCode != EVSC_NOTEOFF) continue;
    const BYTE byIndex = CGtrScript::ScriptIndexOfKey(poEvent->GetData1(), m_directKeyLayout);
    const CGtrScript* pkoScript = CGtrScript::GetScript(byIndex, byCode == EVSC_NOTEON);
    if (pkoScript && pkoScript->PlaysStrings()) return true;
  }
  return false;
}

void CGtrEngine::ScheduleSqueak() {
  if (!mp_owner) return;
  const TTICK t = mp_owner->TicksToNextEvent(this);
  const bool bComing = IsStringScriptComing();
  // The old hand position matters only if a chord was played before and the last script was a
  // strum or a single string.
  const bool bPreviousCounts =
      !m_previousPlayedChord.IsNull() &&
      (m_lastScriptFamily == CGtrScript::familyStrum || m_lastScriptFamily == CGtrScript::familyString);
  const int8_t shift = m_oShapes.GetShift();
  const int8_t capo = m_oShapes.GetCapo();
  bool bWanted;
  if (bComing) {
    // When strings follow, a known old position must differ from the new one: shift 3 to 5
    // squeaks, 3 to 3 does not. Without one, it is enough that the hand goes above the capo. When
    // no strings follow, leaving a position above the capo counts.
    bWanted = bPreviousCounts ? shift != m_previousShift : shift > capo;
  } else {
    bWanted = bPreviousCounts && m_previousShift > capo;
  }
  // A running script or an event nearer than the lead rules the squeak out; the test on t also
  // keeps the subtraction below from wrapping.
  if (!bWanted || m_interpreter.IsRunning() || t <= ktSqueakLead) return;
  const CTrackBase* poTrack = mp_owner->GetTrack(this);
  // Notes still held on the track suppress the squeak.
  if (poTrack && poTrack->GetNoteTransposer().GetCount() != 0) return;
  StartWakeUp(m_oSqueakTimer, t - ktSqueakLead);
  CSystemApi::Print("Squeak tra %ld ticks!\n", static_cast<long>(t - ktSqueakLead));
}
