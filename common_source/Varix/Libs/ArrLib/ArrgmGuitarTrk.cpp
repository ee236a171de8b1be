/*
 * Turns guitar pattern keys into engine scripts and the engine's answer back into a track event. A
 * control note picks a script, the script runs on the engine, and the engine may call back
 * SetOwnerNote; that note is then written into the event and sent through the embedded
 * accompaniment arrangement. The remaining callbacks forward the engine's questions to the owner,
 * with neutral answers while there is none. Chord, range and velocity offset live in the base
 * class, and chord changes are handed to both the engine and the accompaniment.
 */
#include "Varix/Libs/ArrLib/ArrgmGuitarTrk.h"

#include "Varix/Kernel/RTEvents/LinkedEv.h"
#include "Varix/Kernel/SeqBase/DecBase.h"
#include "Varix/Kernel/Utils/VarixAssert.h"

namespace {
// The string range rows of the style data are 0-4; a larger stored value must not wrap to a
// negative one on its way to the engine, which clamps what it gets.
int32_t StringRangeRow(DWORD dwStored) {
  // One past the last row: a stored 0xFFFFFFFF becomes 5 here, where a plain cast would give -1.
  constexpr DWORD kdwBeyond = 5;
  return static_cast<int32_t>(dwStored > kdwBeyond ? kdwBeyond : dwStored);
}
}  // namespace

// The owner is called here, so it must outlive the arrangement. SetOwner of the next one reads the
// value back through GetTrackMemory.
CGuitarTrackArrangement::~CGuitarTrackArrangement() {
  // The next guitar arrangement of the track continues where this hand is on the neck.
  if (m_poOwner) m_poOwner->SetTrackMemory(m_oEngine.GetShift());
}

BOOL CGuitarTrackArrangement::SetOwner(CArrOwner* poOwner) {
  if (!poOwner) return FALSE;
  m_poOwner = poOwner;
  SArrangeParams tParams;
  m_poOwner->GetArrangeParams(tParams);
  // Has to come before ApplyOwnerToEngine, which passes on the m_oChord stored here.
  ApplyArrangeParams(tParams);
  m_oAccomp.SetOwner(poOwner);
  m_oEngine.SetOwner(this);
  m_oEngine.SetShift(m_poOwner->GetTrackMemory());
  ApplyOwnerToEngine();
  return TRUE;
}

// Does the same as SetOwner except for the hand shift, which is not reloaded from the track
// memory.
void CGuitarTrackArrangement::RefreshParameters() {
  if (!m_poOwner) return;
  SArrangeParams tParams;
  m_poOwner->GetArrangeParams(tParams);
  ApplyArrangeParams(tParams);
  m_oAccomp.RefreshParameters();
  ApplyOwnerToEngine();
}

// Needs an owner; both callers make sure of it.
void CGuitarTrackArrangement::ApplyOwnerToEngine() {
  m_oEngine.SetSourceChord(m_poOwner->GetOrigChord());
  m_oEngine.SetCapo(m_poOwner->GetCapo());
  ApplyStringRange();
  m_oEngine.SetPlayedChord(m_oChord);
  m_oEngine.SetDirectKeyLayout(m_poOwner->GetScriptTableId());
  m_oEngine.SetPosition(0);
}

void CGuitarTrackArrangement::ApplyStringRange() {
  m_oEngine.SetStringRange(StringRangeRow(m_poOwner->GetStringRangeFirst()),
                           StringRangeRow(m_poOwner->GetStringRangeSecond()));
}

void CGuitarTrackArrangement::PrepareSeek() {
  if (m_poOwner) ApplyStringRange();
  m_oEngine.SetPosition(0);
  m_oEngine.ClearPatternChord();
}

void CGuitarTrackArrangement::SetChord(CChord oChord, BYTE byChordByte, int8_t chNTT3Transposition) {
  StoreChord(oChord, byChordByte, chNTT3Transposition);
  // The engine gets the stored chord, in which an invalid word has already become no chord. The
  // accompaniment makes that check itself.
  m_oEngine.SetPlayedChord(m_oChord);
  m_oAccomp.SetChord(oChord, byChordByte, chNTT3Transposition);
}

// ---- Control notes

CGtrEngine::TScript CGuitarTrackArrangement::PrepareControlNote(bool bNoteOn, BYTE byKey, BYTE byVelocity,
                                                                int8_t& rBase, int8_t& rVelocity) {
  VARIX_ASSERT(byKey < CGtrEngine::knKeys);
  VARIX_ASSERT(byVelocity < 0x80);
  // A note-off leaves the stored velocity alone, and the one it carries is not used: after an on
  // with 90, the off script of that key also runs with 90.
  if (bNoteOn) m_oEngine.SetKeyVelocity(byKey, static_cast<int8_t>(byVelocity));
  const BYTE byIndex = CGtrScript::ScriptIndexOfKey(byKey, m_oEngine.GetDirectKeyLayout());
  const CGtrEngine::TScript pkoScript = CGtrScript::GetScript(byIndex, bNoteOn);
  // A key without a script keeps the family of the last one found.
  if (pkoScript) m_oEngine.SetLastScriptFamily(pkoScript->GetFamily());
  rBase = static_cast<int8_t>(byIndex);
  rVelocity = m_oEngine.GetKeyVelocity(byKey);
  return pkoScript;
}

void CGuitarTrackArrangement::RunControlNote(bool bNoteOn, BYTE byKey, BYTE byVelocity, TTICK tLate) {
  int8_t base = 0;
  int8_t velocity = 0;
  const CGtrEngine::TScript pkoScript = PrepareControlNote(bNoteOn, byKey, byVelocity, base, velocity);
  // Without this reset, a script that passes nothing on would leave the previous control note's
  // answer to be arranged again.
  m_cEngineNote = kcNoNote;  // the engine tells again what it passes on
  m_oEngine.RunScript(pkoScript, base, velocity, tLate);
}

void CGuitarTrackArrangement::RunControlNoteAtOnce(bool bNoteOn, BYTE byKey, BYTE byVelocity) {
  int8_t base = 0;
  int8_t velocity = 0;
  const CGtrEngine::TScript pkoScript = PrepareControlNote(bNoteOn, byKey, byVelocity, base, velocity);
  m_cEngineNote = kcNoNote;
  m_oEngine.RunScriptAtOnce(pkoScript, base, velocity);
}

// The negative kcNoNote means the engine stayed silent, and the event is left untouched.
BOOL CGuitarTrackArrangement::ArrangeEngineNote(CLinkedEvent& roEvent, bool bTakeVelocity) {
  if (m_cEngineNote < 0) return FALSE;
  roEvent.ModifyData1(static_cast<BYTE>(m_cEngineNote));
  if (bTakeVelocity) {
    VARIX_ASSERT(m_cEngineVelocity >= 0);
    roEvent.ModifyData2(static_cast<BYTE>(m_cEngineVelocity));
  }
  // Also right for note-offs, since the accompaniment handles on and off by one operation.
  return m_oAccomp.ProcessNoteOn(roEvent);
}

BOOL CGuitarTrackArrangement::ProcessNoteOn(CLinkedEvent& roEvent) {
  RunControlNote(true, roEvent.GetData1(), roEvent.GetData2(), 0);
  return ArrangeEngineNote(roEvent, true);
}

BOOL CGuitarTrackArrangement::ProcessNoteOff(CLinkedEvent& roEvent) {
  RunControlNote(false, roEvent.GetData1(), roEvent.GetData2(), 0);
  // The event keeps its own release velocity; only the key is replaced.
  return ArrangeEngineNote(roEvent, false);
}

// ---- The engine's owner

CTrackBase* CGuitarTrackArrangement::GetTrack(CGtrEngine*) { return m_poOwner ? m_poOwner->GetTrack() : nullptr; }

int CGuitarTrackArrangement::GetWheel(CGtrEngine*) { return m_poOwner ? m_poOwner->GetWheel() : -1; }

void CGuitarTrackArrangement::OnChordParams(CGtrEngine*) {
  if (m_poOwner) m_poOwner->OnChordParams();
}

// The qualified name is needed because this override hides the base class's static function. A
// velocity of 120 with offset 20 comes back as 127.
void CGuitarTrackArrangement::AdjustVelocity(CGtrEngine*, int8_t& rVelocity) {
  rVelocity = static_cast<int8_t>(CChordTrackArrangement::AdjustVelocity(rVelocity, m_chVelocityOffset));
}

void CGuitarTrackArrangement::SetOwnerNote(CGtrEngine*, int8_t key, int8_t velocity) {
  m_cEngineNote = key;
  m_cEngineVelocity = velocity;
}

// With no owner there is no event to wait for, so the distance is the largest tick value.
TTICK CGuitarTrackArrangement::TicksToNextEvent(CGtrEngine*) {
  return m_poOwner ? m_poOwner->TicksToNextEvent() : TTICK_MAX;
}

CChord CGuitarTrackArrangement::GetPrevChord(CGtrEngine*) {
  CChord oChord;
  if (m_poOwner) m_poOwner->GetPrevChord(oChord);
  return oChord;
}

const CLinkedEvent* CGuitarTrackArrangement::GetNextEvents(CGtrEngine*) {
  return m_poOwner ? m_poOwner->GetNextEvents() : nullptr;
}
