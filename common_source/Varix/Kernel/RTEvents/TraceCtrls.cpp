/*
 * Remembers the last controller values, program, channel pressure and pitch bend of a track, and
 * turns them back into events on demand. The setters store a value and then tell a listener, while
 * the append methods write either the stored values or neutral defaults to the end of an event
 * list. kNotTraced marks a value that was never set or has been erased, and such values produce no
 * event. A router can thus bring a receiver up to date, or reset just what was changed there.
 */
#include "Varix/Kernel/RTEvents/TraceCtrls.h"

#include <cstring>

#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Kernel/RTEvents/ChnMsgList.h"
#include "Varix/Kernel/Utils/VarixAssert.h"

namespace {

// Deletes the singleton it guards at process exit.
template <class T>
class CSingletonDestroyer {
 public:
  explicit CSingletonDestroyer(T* poObject) : m_poObject(poObject) {}
  ~CSingletonDestroyer() { delete m_poObject; }
  CSingletonDestroyer(const CSingletonDestroyer&) = delete;
  CSingletonDestroyer& operator=(const CSingletonDestroyer&) = delete;

 private:
  T* m_poObject;
};

// Default value per controller. Ranges include both ends: {64, 67, 0} sets 64, 65, 66 and 67 to 0.
// Controllers in no range, such as 0, 3 or 32, keep kNotTraced, which means that no default is
// ever sent for them.
struct SDefaultCtrlTable {
  BYTE m_abyValues[CControllerTracer::kNumCtrls];
  SDefaultCtrlTable() {
    std::memset(m_abyValues, CControllerTracer::kNotTraced, sizeof m_abyValues);
    static const struct {
      BYTE m_byFirst, m_byLast, m_byValue;
    } s_kaoRanges[] = {{1, 2, 0},    {5, 5, 0},    {7, 7, 100},  {8, 8, 64},   {10, 10, 64},
                       {11, 11, 127}, {16, 16, 64}, {64, 67, 0},  {71, 78, 64}, {80, 81, 0},
                       {91, 91, 40},  {92, 94, 0},  {100, 101, 127}};
    for (const auto& roRange : s_kaoRanges) {
      for (unsigned u = roRange.m_byFirst; u <= roRange.m_byLast; ++u) m_abyValues[u] = roRange.m_byValue;
    }
  }
};

const SDefaultCtrlTable s_koDefaultCtrls;

// Controller numbers end at 127, so a byte with the top bit set can close a list.
bool IsEndOfList(BYTE byEntry) { return byEntry >= 0x80; }

}  // namespace

CDefaultChannelMessageListener& CDefaultChannelMessageListener::Instance() {
  static CDefaultChannelMessageListener* s_poInstance = nullptr;
  if (!s_poInstance) {
    s_poInstance = new CDefaultChannelMessageListener;
    // Constructed only once the listener exists, so a process that never asks for the listener has
    // nothing to delete at exit.
    static CSingletonDestroyer<CDefaultChannelMessageListener> s_oDestroyer(s_poInstance);
  }
  return *s_poInstance;
}

BYTE CControllerTracer::GetDefaultValue(BYTE byController) {
  return byController < kNumCtrls ? s_koDefaultCtrls.m_abyValues[byController] : kNotTraced;
}

const BYTE* CControllerTracer::GetDefaultTable() { return s_koDefaultCtrls.m_abyValues; }

CControllerTracer::CControllerTracer() : m_poListener(&CDefaultChannelMessageListener::Instance()) {
  Reset();
}

// Forgets all traced values without telling the listener, which stays attached.
void CControllerTracer::Reset() {
  std::memset(m_abyCtrlValues, kNotTraced, sizeof m_abyCtrlValues);
  m_byChnPressure = kNotTraced;
  m_byPitchBendMSB = kNotTraced;
  m_byPitchBendLSB = kNotTraced;
  m_oProgram.m_byMIDIProtocol = 0;
  m_oProgram.m_byBankMSB = kNotTraced;
  m_oProgram.m_byBankLSB = kNotTraced;
  m_oProgram.m_byProgram = kNotTraced;
  m_oProgram.m_byTransposable = 0;
}

// Null selects the default listener, so m_poListener is never null and the setters call it without
// a check.
void CControllerTracer::SetListener(IChannelMessageListener* poListener) {
  m_poListener = poListener ? poListener : &CDefaultChannelMessageListener::Instance();
}

// A rejected pair leaves the old value in place and the listener uncalled. A valid one is stored
// first, so a listener that reads the tracer back sees the new value.
void CControllerTracer::SetCtrl(BYTE byController, BYTE byValue) {
  if (byController >= kNumCtrls || byValue >= 0x80) {
    CSystemApi::Print("CControllerTracer::SetCtrl - Controller %u value %u out of range, ignored\n",
                      unsigned{byController}, unsigned{byValue});
    return;
  }
  m_abyCtrlValues[byController] = byValue;
  m_poListener->OnControlChange(byController, byValue);
}

BYTE CControllerTracer::GetCtrl(BYTE byController) const {
  return byController < kNumCtrls ? m_abyCtrlValues[byController] : kNotTraced;
}

void CControllerTracer::EraseCtrl(BYTE byController) {
  if (byController >= kNumCtrls) VARIX_ASSERT(false);
  m_abyCtrlValues[byController] = kNotTraced;
}

void CControllerTracer::EraseCtrls(const BYTE* pkbyList) {
  if (!pkbyList) VARIX_ASSERT(false);
  for (; !IsEndOfList(*pkbyList); ++pkbyList) m_abyCtrlValues[*pkbyList] = kNotTraced;
}

// The bank is taken from controllers 0 and 32 at the moment of the program change. One that is not
// traced leaves its half of the bank as it was: with controller 0 at 1 and 32 untraced, the MSB
// becomes 1 and the LSB keeps its value.
void CControllerTracer::SetProgram(BYTE byProgram) {
  m_oProgram.m_byProgram = byProgram;
  if (m_abyCtrlValues[0] != kNotTraced) m_oProgram.m_byBankMSB = m_abyCtrlValues[0];
  if (m_abyCtrlValues[32] != kNotTraced) m_oProgram.m_byBankLSB = m_abyCtrlValues[32];
  m_poListener->OnProgramChange(&m_oProgram);
}

// Controllers 0 and 32 are not erased here, so the next SetProgram picks up the bank from them
// again if they are traced.
void CControllerTracer::EraseProgram() {
  m_oProgram.m_byBankMSB = kNotTraced;
  m_oProgram.m_byBankLSB = kNotTraced;
  m_oProgram.m_byProgram = kNotTraced;
  m_oProgram.m_byTransposable = 0;
}

void CControllerTracer::EraseBendAndPressure() {
  m_byChnPressure = kNotTraced;
  m_byPitchBendMSB = kNotTraced;
  m_byPitchBendLSB = kNotTraced;
}

// Returns the number of events appended. With the list 7, 10 and an end mark, controller 7 at 90
// and 10 untraced, one event with value 90 is added and the result is 1.
unsigned CControllerTracer::AppendCtrls(CLinkedEvent*& rpoTail, const BYTE* pkbyList) const {
  if (!rpoTail || !pkbyList) VARIX_ASSERT(false);
  unsigned uAppended = 0;
  for (; !IsEndOfList(*pkbyList); ++pkbyList) {
    const BYTE byValue = m_abyCtrlValues[*pkbyList];
    if (byValue == kNotTraced) continue;
    CChnMsgList::Append(rpoTail, EVSC_CTRL_CHANGE, m_byTrack, *pkbyList, byValue);
    ++uAppended;
  }
  return uAppended;
}

unsigned CControllerTracer::AppendDefaultCtrls(CLinkedEvent*& rpoTail, const BYTE* pkbyList) const {
  if (!rpoTail || !pkbyList) VARIX_ASSERT(false);
  unsigned uAppended = 0;
  for (; !IsEndOfList(*pkbyList); ++pkbyList) {
    const BYTE byDefault = GetDefaultValue(*pkbyList);
    // A default is sent only for a controller that was traced and has one: 7 held at 90 goes back
    // to 100, an untraced 10 is skipped, and so is a traced 3, which has no default.
    if (m_abyCtrlValues[*pkbyList] == kNotTraced || byDefault == kNotTraced) continue;
    CChnMsgList::Append(rpoTail, EVSC_CTRL_CHANGE, m_byTrack, *pkbyList, byDefault);
    ++uAppended;
  }
  return uAppended;
}

unsigned CControllerTracer::AppendChnPressure(CLinkedEvent*& rpoTail) const {
  if (!rpoTail) VARIX_ASSERT(false);
  if (m_byChnPressure == kNotTraced) return 0;
  CChnMsgList::Append(rpoTail, EVSC_CHN_PRESSURE, m_byTrack, m_byChnPressure, 0);
  return 1;
}

unsigned CControllerTracer::AppendDefaultChnPressure(CLinkedEvent*& rpoTail) const {
  if (!rpoTail) VARIX_ASSERT(false);
  if (m_byChnPressure == kNotTraced) return 0;
  CChnMsgList::Append(rpoTail, EVSC_CHN_PRESSURE, m_byTrack, 0, 0);
  return 1;
}

unsigned CControllerTracer::AppendPitchBend(CLinkedEvent*& rpoTail) const {
  if (!rpoTail) VARIX_ASSERT(false);
  if (!IsPitchBendTraced()) return 0;
  // MIDI carries the low seven bits of a pitch bend first, hence LSB before MSB.
  CChnMsgList::Append(rpoTail, EVSC_PITCH_B_CHANGE, m_byTrack, m_byPitchBendLSB, m_byPitchBendMSB);
  return 1;
}

unsigned CControllerTracer::AppendDefaultPitchBend(CLinkedEvent*& rpoTail) const {
  if (!rpoTail) VARIX_ASSERT(false);
  if (!IsPitchBendTraced()) return 0;
  // LSB 0 and MSB 64 give 64 * 128 + 0 = 8192, the centre of the 14-bit range, meaning no bend.
  CChnMsgList::Append(rpoTail, EVSC_PITCH_B_CHANGE, m_byTrack, 0, 64);
  return 1;
}

// Appends up to three events. Both bank halves go before the program change, because a MIDI bank
// select takes effect only with the program change that follows it.
unsigned CControllerTracer::AppendFullProgram(CLinkedEvent*& rpoTail) const {
  if (!rpoTail) VARIX_ASSERT(false);
  unsigned uAppended = 0;
  if (m_oProgram.m_byBankMSB != kNotTraced) {
    CChnMsgList::Append(rpoTail, EVSC_CTRL_CHANGE, m_byTrack, 0, m_oProgram.m_byBankMSB);
    ++uAppended;
  }
  if (m_oProgram.m_byBankLSB != kNotTraced) {
    CChnMsgList::Append(rpoTail, EVSC_CTRL_CHANGE, m_byTrack, 32, m_oProgram.m_byBankLSB);
    ++uAppended;
  }
  if (m_oProgram.m_byProgram != kNotTraced) {
    CChnMsgList::Append(rpoTail, EVSC_PRG_CHANGE, m_byTrack, m_oProgram.m_byProgram, 0);
    ++uAppended;
  }
  return uAppended;
}
