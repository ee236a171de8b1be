/*
 * Decides when held keys are analysed and who hears the result. TakeEvents tracks the keys and
 * restarts a settling countdown on the host; Analyse reads the chord, sends it, updates the
 * sounding notes and suspends the host until the next key event. ExecuteChord feeds in a chord
 * from outside along the same sending path. Configure changes the settings that all of them share.
 * The current chord and the played chord are separate: chord memory can hold the first while the
 * second has gone silent.
 */
#include "Varix/Modules/ChordRec/ChordRecognizer.h"

#include <algorithm>
#include <cstring>

#include "Varix/Kernel/ModBase/SystemApi.h"

namespace {

constexpr int kiModeSingleFinger = 3;
constexpr int kiModeExtended = 4;
constexpr int kiModeMixed = 5;
constexpr int kiHighestMode = 5;
constexpr BYTE kbyDone = 1;

DWORD ReadWord(const BYTE* pbyData, int iWord) {
  DWORD dw = 0;
  std::memcpy(&dw, pbyData + 4 * iWord, sizeof(dw));
  return dw;
}

void WriteWord(BYTE* pbyData, int iWord, DWORD dw) { std::memcpy(pbyData + 4 * iWord, &dw, sizeof(dw)); }

}  // namespace

CChordRecognizer::CChordRecognizer(IChordRecHost& rHost) : m_rHost(rHost) {}

void CChordRecognizer::Init() { m_rHost.SetPeriod(WindowRuns(kiNoteOnWindowMs)); }

// Converts milliseconds to host runs, rounding down: 25 ms at a 10 ms level gives 2 runs. The
// clamps keep a zero level from dividing and a short window from giving 0 runs.
WORD CChordRecognizer::WindowRuns(int32_t iWindowMs) {
  const int32_t iLevelMs = std::max<int32_t>(1, m_rHost.GetLevelPeriodMs());
  return static_cast<WORD>(std::min<int32_t>(0xFFFF, std::max<int32_t>(1, iWindowMs / iLevelMs)));
}

void CChordRecognizer::Schedule(int32_t iWindowMs) {
  m_rHost.SetPeriod(WindowRuns(iWindowMs));
  m_rHost.Suspend(false);
}

void CChordRecognizer::Rearm() {
  m_rHost.SetPeriod(m_rHost.GetPeriod());
  m_rHost.Suspend(false);
}

bool CChordRecognizer::TakeEvents(const CLinkedEvent* poHead, const CLinkedEvent* poTail, DWORD dwNow) {
  VARIX_ASSERT(poHead->GetClass() == EC_CHMSG);
  const CKeysMap::EKeyEvent eLast = m_oKeys.TakeEvents(poHead, poTail, dwNow);
  if (eLast == CKeysMap::keyNone) return false;
  // The keys are tracked even while recognition is off, so that cfgEnable can analyse what is held
  // by then.
  if (!m_bEnabled) return true;
  if (eLast == CKeysMap::keyNoteOn) {
    // Each further note-on restarts the countdown, so the keys of one chord are analysed together.
    Schedule(kiNoteOnWindowMs);
    return true;
  }
  if (m_oKeys.GetNotes().GetCount() == 0) m_oKeys.ResetZoneMemory();
  const int32_t iWindowMs = ReleaseWindowMs();
  if (iWindowMs) Schedule(iWindowMs);
  return true;
}

// After a release: re-analyse when the chord may have changed, else keep it.
int32_t CChordRecognizer::ReleaseWindowMs() const {
  const int nMode = m_oSettings.m_nMode;
  // Mode 4 skips the analysis only when full-keyboard reading is on and the zone was not released.
  if (nMode == kiModeExtended) {
    return m_oKeys.IsZoneReleased() || !m_oSettings.m_bFullKeyboard ? kiReleaseWindowMs : 0;
  }
  if (m_oKeys.GetNotes().GetCount() == 0) return kiReleaseWindowMs;
  // Modes 0, 2 and 5 keep the chord until the last key is up; modes 1 and 3 follow each release.
  return nMode == 1 || nMode == kiModeSingleFinger ? kiReleaseWindowMs : 0;
}

bool CChordRecognizer::ShouldSend(CChord oChord) const {
  const int nMode = m_oSettings.m_nMode;
  // Modes 3 and 5 with chord memory send even an unchanged chord again, and a pending forced send
  // does so once in any mode.
  return oChord != GetCurrentChord() || ((nMode == kiModeSingleFinger || nMode == kiModeMixed) && m_bChordMemory) ||
         m_byForceSend;
}

void CChordRecognizer::Send(CChord oChord, BYTE byVelocity) {
  // The word must be stored before PostChord, because the user interface reads it through the
  // pointer.
  SetCurrentChord(oChord);
  m_byNoteVelocity = byVelocity;
  m_cTranspositionAtSend = m_oSettings.m_cTransposition;
  m_byForceSend = 0;
  m_rHost.SendChord(oChord.GetWord(), byVelocity, m_oSettings.m_cTransposition);
  m_rHost.PostChord(&m_aCurrentChord);
}

void CChordRecognizer::Analyse() {
  const SChordResult oResult = CChordAnalyzer::Analyse(m_oKeys, m_oSettings);
  const BYTE byVelocity = m_oKeys.GetHighestVelocity();
  const int8_t cTransposition = m_oSettings.m_cTransposition;
  if (oResult.m_oChord.IsNull()) {
    // With chord memory on, a no-chord result is withheld here and the current chord stays, but
    // the chord notes still fall silent and the always link still reports it.
    if (oResult.m_bBypassMemory || !m_bChordMemory) Send(CChord::NoChord(), byVelocity);
    m_oNotes.Play(m_rHost, CChord::NoChord(), m_byNoteVelocity, cTransposition);
    m_rHost.SendChordAlways(CChord::kdwNoChord, byVelocity, cTransposition);
  } else {
    const CChord oChord = oResult.m_oChord;
    const CChord oOut =
        !m_oSettings.m_bInputTransposed && cTransposition != 0 ? oChord.Transposed(cTransposition) : oChord;
    if (ShouldSend(oOut)) Send(oOut, byVelocity);
    m_oNotes.Play(m_rHost, oOut, m_byNoteVelocity, cTransposition);
    // This link carries the chord before transposition: with untransposed input and transposition
    // 2, root 0 goes out here and root 2 through Send. The first chord after a memory or inversion
    // change is left out, since Configure clears the flag.
    if (m_byAlwaysOutputArmed) m_rHost.SendChordAlways(oChord.GetWord(), byVelocity, cTransposition);
  }
  m_byAlwaysOutputArmed = 1;
  m_rHost.Suspend(true);
}

void CChordRecognizer::ExecuteChord(CChord oChord, BYTE byVelocity, int8_t cCallerTransposition) {
  VARIX_ASSERT(byVelocity < 0x80);
  if (!Normalise(oChord)) {
    CSystemApi::Print("CRecTask::ExecuteChord - invalid chord word 0x%08X ignored\n",
                 static_cast<unsigned>(oChord.GetWord()));
    return;
  }
  // A chord made at transposition 1 moves up by 2 when the own transposition is 3. A no-chord word
  // is sent whatever chord memory says.
  const CChord oX = oChord.Transposed(m_oSettings.m_cTransposition - cCallerTransposition);
  if (oX.IsNull() || ShouldSend(oX)) Send(oX, byVelocity);
  m_oNotes.Play(m_rHost, oX, m_byNoteVelocity, m_oSettings.m_cTransposition);
}

bool CChordRecognizer::Normalise(CChord& rChord) {
  if (rChord.IsNull()) {
    rChord = CChord::NoChord();
    return true;
  }
  return CChord::IsValidWord(rChord.GetWord());
}

// The current chord follows a new transposition at once, and so do the sounding notes.
void CChordRecognizer::Retranspose() {
  const int8_t cTransposition = m_oSettings.m_cTransposition;
  const CChord oCurrent = GetCurrentChord();
  if (!oCurrent.IsNull()) {
    // Only the difference is applied: a chord sent at 2 moves by 3 when the transposition becomes
    // 5. Storing the new value next keeps a later change from adding it twice.
    SetCurrentChord(oCurrent.Transposed(cTransposition - m_cTranspositionAtSend));
    m_cTranspositionAtSend = cTransposition;
    m_rHost.SendChord(GetCurrentChord().GetWord(), m_byNoteVelocity, cTransposition);
  }
  const CChord oPlayed = m_oNotes.GetPlayed();
  if (!oPlayed.IsNull()) {
    // The notes have their own reference transposition, as they may stem from another moment than
    // the current chord. Forcing replays them even if the shift leaves the chord equal.
    m_oNotes.Play(m_rHost, oPlayed.Transposed(cTransposition - m_oNotes.GetTranspositionAtPlay()), m_byNoteVelocity,
                  cTransposition, true);
  }
}

// The buffer serves both ways: most arguments are read from byte 1 or from later words, and the
// answer is written over the start. Missing data gives -1; a refused mode still returns 0 and
// shows only as 0 in byte 0.
int CChordRecognizer::Configure(BYTE byItem, BYTE* pbyData, WORD wLength, bool bHasData) {
  if (!bHasData || !pbyData) return -1;
  VARIX_ASSERT(byItem < cfgItemCount);
  switch (byItem) {
    case cfgChordMemory:
    case cfgBassInversion:
      VARIX_ASSERT(wLength >= 2);
      (byItem == cfgChordMemory ? m_bChordMemory : m_oSettings.m_bBassInversion) = pbyData[1] != 0;
      m_byAlwaysOutputArmed = 0;
      Rearm();
      pbyData[0] = kbyDone;
      break;
    case cfgSettlingWindow:
      VARIX_ASSERT(wLength >= 2);
      m_rHost.SetPeriod(WindowRuns(pbyData[1]));
      pbyData[0] = kbyDone;
      break;
    case cfgMode:
      VARIX_ASSERT(wLength >= 2);
      if (pbyData[1] > kiHighestMode) {
        pbyData[0] = 0;
        break;
      }
      m_oSettings.m_nMode = pbyData[1];
      // The same keys may give the same chord in the new mode, so the next result is sent
      // regardless.
      m_byForceSend = 1;
      pbyData[0] = kbyDone;
      break;
    case cfgPresentChord: {
      VARIX_ASSERT(wLength >= 3 * sizeof(DWORD));
      // Transposed input means the caller's chord already includes the transposition, so
      // ExecuteChord shifts it by 0; otherwise it shifts by the full amount.
      const int8_t cCaller = m_oSettings.m_bInputTransposed ? m_oSettings.m_cTransposition : 0;
      WriteWord(pbyData, 0, 1);
      ExecuteChord(CChord(ReadWord(pbyData, 1)), pbyData[8], cCaller);
      break;
    }
    case cfgGetChordMemory:
    case cfgGetBassInversion:
    case cfgGetSettlingWindow:
    case cfgGetMode:
      VARIX_ASSERT(wLength);
      // The window is computed back from whole runs, so 25 ms set at a 10 ms level reads as 20.
      pbyData[0] = byItem == cfgGetChordMemory     ? BYTE(m_bChordMemory)
                   : byItem == cfgGetBassInversion ? BYTE(m_oSettings.m_bBassInversion)
                   : byItem == cfgGetMode          ? BYTE(m_oSettings.m_nMode)
                                                   : BYTE(m_rHost.GetPeriod() * m_rHost.GetLevelPeriodMs());
      break;
    case cfgGetChord:
      VARIX_ASSERT(wLength >= sizeof(DWORD));
      WriteWord(pbyData, 0, GetCurrentChord().GetWord());
      break;
    case cfgFullKeyboardOn:
    case cfgFullKeyboardOff:
      m_oSettings.m_bFullKeyboard = byItem == cfgFullKeyboardOn;
      if (wLength) pbyData[0] = kbyDone;
      break;
    case cfgReset:
      Send(CChord::NoChord(), kbyDefaultVelocity);
      // Forcing releases notes even when the played chord is already no chord.
      m_oNotes.Play(m_rHost, CChord::NoChord(), m_byNoteVelocity, m_oSettings.m_cTransposition, true);
      if (wLength) pbyData[0] = kbyDone;
      break;
    case cfgForceSend:
    case cfgForceSend2:
      m_byForceSend = 1;
      if (wLength) pbyData[0] = kbyDone;
      break;
    case cfgTransposition:
      VARIX_ASSERT(wLength >= 4 * sizeof(DWORD));
      m_oSettings.m_cTransposition = static_cast<int8_t>(pbyData[8]);
      WriteWord(pbyData, 0, 1);
      // Without the 1 in word 3 the current chord stays as sent, and the new transposition applies
      // from the next analysis.
      if (ReadWord(pbyData, 3) == 1) Retranspose();
      break;
    case cfgReleaseNotes:
      m_rHost.SendChordKind1();
      // The played chord is remembered, so the same chord stays silent until another one or a
      // forced play.
      m_oNotes.ReleaseAll(m_rHost, m_byNoteVelocity);
      if (wLength) pbyData[0] = kbyDone;
      break;
    case cfgEnable:
      m_bEnabled = true;
      Rearm();
      if (wLength) pbyData[0] = kbyDone;
      break;
    case cfgDisable:
      m_bEnabled = false;
      if (wLength) pbyData[0] = kbyDone;
      break;
    case cfgInputNotTransposed:
      VARIX_ASSERT(wLength >= 2);
      m_oSettings.m_bInputTransposed = pbyData[1] == 0;
      pbyData[0] = kbyDone;
      break;
    default:  // items without an effect
      break;
  }
  return 0;
}
