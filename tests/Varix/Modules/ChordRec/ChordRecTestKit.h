/*
 * Supplies both ends for driving the chord recogniser without the engine around it. A CEventList
 * is filled with On and Off, and its Head links the events into the chain that TakeEvents walks up
 * to Tail. CRecordingHost stands where the real host would: it stores what the recogniser sends
 * and answers its period questions from plain fields that a test may change. Configure and
 * SetTransposition build the byte payloads of the settings items.
 */
#pragma once
// Key events and a recording host for the chord recogniser's tests.
#include <initializer_list>
#include <cstring>
#include <deque>
#include <vector>

#include "Varix/Kernel/RTEvents/LinkedEv.h"
#include "Varix/Modules/ChordRec/ChordRecognizer.h"

namespace chordrec_test {

inline DWORD Word(int iType, int iRoot, int iBass, int iTension = 0) {
  return CChord(static_cast<CChord::EChordType>(iType), BYTE(iRoot), BYTE(iBass), BYTE(iTension)).GetWord();
}
constexpr DWORD kdwNone = CChord::kdwNoChord;
// The Last functions return this when nothing was recorded, so silence can be told from kdwNone,
// which is a chord word that was really sent.
constexpr DWORD kdwSilent = 0x12345678;  // nothing was sent

// A list of channel events built in place.
class CEventList {
 public:
  CEventList& Add(BYTE byCode, BYTE byData1, BYTE byData2 = 0) {
    m_aoEvents.emplace_back();
    m_aoEvents.back().SetChnMsg(byCode, 0, byData1, byData2);
    return *this;
  }
  CEventList& On(std::initializer_list<int> aiKeys, BYTE byVelocity = 100) {
    for (int iKey : aiKeys) Add(EVSC_NOTEON, BYTE(iKey), byVelocity);
    return *this;
  }
  CEventList& Off(std::initializer_list<int> aiKeys) {
    for (int iKey : aiKeys) Add(EVSC_NOTEOFF, BYTE(iKey), 0);
    return *this;
  }
  // Links at the time of the call, so events added afterwards need another Head call. The list
  // must hold at least one event, since front() of an empty deque is undefined.
  CLinkedEvent* Head() {
    Link();
    return &m_aoEvents.front();
  }
  CLinkedEvent* Tail() { return &m_aoEvents.back(); }

 private:
  void Link() {
    for (size_t i = 0; i + 1 < m_aoEvents.size(); ++i) m_aoEvents[i].SetNext(&m_aoEvents[i + 1]);
  }
  std::deque<CLinkedEvent> m_aoEvents;  // events never move once added
};

struct SSent {
  DWORD m_dwChord;
  BYTE m_byVelocity;
  int8_t m_cTransposition;
};
struct SNote {
  BYTE m_byCode;
  BYTE m_byKey;
  BYTE m_byVelocity;
  bool operator==(const SNote& r) const {
    return m_byCode == r.m_byCode && m_byKey == r.m_byKey && m_byVelocity == r.m_byVelocity;
  }
};

class CRecordingHost : public IChordRecHost {
 public:
  void SendChord(DWORD dwChord, BYTE byVelocity, int8_t cTransposition) override {
    m_aoChordOut.push_back({dwChord, byVelocity, cTransposition});
  }
  void SendChordKind1() override { ++m_nKind1; }
  void SendChordAlways(DWORD dwChord, BYTE byVelocity, int8_t cTransposition) override {
    m_aoAlways.push_back({dwChord, byVelocity, cTransposition});
  }
  void PostChord(const std::atomic<DWORD>* pkaChord) override { m_apkaPosted.push_back(pkaChord); }
  void PutNote(BYTE byCode, BYTE byKey, BYTE byVelocity) override { m_aoPending.push_back({byCode, byKey, byVelocity}); }
  // A flush closes one list: the notes put since the last flush become one entry, which lets a
  // test check that a chord change arrives as a single list.
  void FlushNotes() override {
    m_aaoNoteLists.push_back(m_aoPending);
    m_aoPending.clear();
  }
  int32_t GetLevelPeriodMs() override { return m_iLevelMs; }
  WORD GetPeriod() override { return m_wPeriod; }
  void SetPeriod(WORD wRuns) override {
    m_wPeriod = wRuns;
    ++m_nPeriodSets;
  }
  void Suspend(bool bOn) override { m_bSuspended = bOn; }

  DWORD LastChordOut() const { return m_aoChordOut.empty() ? kdwSilent : m_aoChordOut.back().m_dwChord; }
  DWORD LastAlways() const { return m_aoAlways.empty() ? kdwSilent : m_aoAlways.back().m_dwChord; }
  // Leaves the period, the suspended flag and notes not yet flushed as they are.
  void Clear() {
    m_aoChordOut.clear();
    m_aoAlways.clear();
    m_apkaPosted.clear();
    m_aaoNoteLists.clear();
    m_nKind1 = 0;
    m_nPeriodSets = 0;
  }

  std::vector<SSent> m_aoChordOut;
  std::vector<SSent> m_aoAlways;
  std::vector<const std::atomic<DWORD>*> m_apkaPosted;
  std::vector<SNote> m_aoPending;
  std::vector<std::vector<SNote>> m_aaoNoteLists;
  int m_nKind1 = 0;
  int32_t m_iLevelMs = 10;
  WORD m_wPeriod = 0;
  int m_nPeriodSets = 0;
  bool m_bSuspended = true;
};

// Two-byte configuration item {status, value}; answers the status byte.
inline BYTE Configure(CChordRecognizer& rRec, BYTE byItem, BYTE byValue = 0) {
  BYTE abyData[2] = {0, byValue};
  rRec.Configure(byItem, abyData, 2, true);
  return abyData[0];
}

inline void SetTransposition(CChordRecognizer& rRec, int8_t cTransposition, bool bResend) {
  BYTE abyData[16] = {};
  // The transposition travels as a raw byte, so -1 goes out as 0xFF.
  abyData[8] = BYTE(cTransposition);
  abyData[12] = bResend ? 1 : 0;
  rRec.Configure(CChordRecognizer::cfgTransposition, abyData, 16, true);
}

}  // namespace chordrec_test
