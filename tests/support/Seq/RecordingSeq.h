/*
 * Stands in for a sequence and for the two sync ports, so a test can script the answers the timer
 * gets and then read from public members what it was asked for. The sequence answers scripted
 * deltas, the receiving port replays entries queued with Put, and the sending port keeps the bytes
 * it is handed.
 */
#pragma once
// Test sequences and sync ports that record what the timer does to them.
#include <functional>
#include <vector>

#include "Varix/Kernel/Modules/SeqTimer/SeqApi.h"
#include "Varix/Kernel/Modules/SeqTimer/SyncPorts.h"
#include "Varix/Kernel/SeqBase/SeqBase.h"

namespace seqtest {

// Answers its deltas in turn (the last one again when they run out) and records the
// wheel tick of every wake-up.
class CRecordingSeq : public CSeqBase {
 public:
  explicit CRecordingSeq(WORD wOrder = 4, std::vector<TTICK> atDeltas = {SEQ_TERMINATE})
      : m_wOrder(wOrder), m_atDeltas(std::move(atDeltas)) {}
  ~CRecordingSeq() override = default;

  WORD GetSlotOrder() const override { return m_wOrder; }
  TTICK OnHappen() override {
    m_atHappened.push_back(IsRegistered() ? CSeqApiInstance::Instance().GetCurrentTick(GetSlot()) : 0);
    // The hook runs before the delta is picked, so it can still change this call's answer.
    if (m_fnOnHappen) m_fnOnHappen();
    // Deltas {96, 48} answer 96, 48, 48 and so on; the list needs at least one entry, as the
    // fallback index is size() - 1.
    const TTICK tDelta = m_atDeltas[m_nNext < m_atDeltas.size() ? m_nNext : m_atDeltas.size() - 1];
    ++m_nNext;
    return tDelta;
  }
  TTICK OnSeek(TTICK& rtTick, ESeekMode) override { return rtTick; }
  void OnStart() override { ++m_nStarts; }
  void OnPause() override { ++m_nPauses; }

  WORD m_wOrder;
  std::vector<TTICK> m_atDeltas;
  size_t m_nNext = 0;
  std::vector<TTICK> m_atHappened;
  std::function<void()> m_fnOnHappen;
  int m_nStarts = 0;
  int m_nPauses = 0;
};

class CRecordingSyncTX : public ISyncTX {
 public:
  BOOL SendSync(BYTE byByte) override {
    m_abySent.push_back(byByte);
    return TRUE;
  }
  void ResetSync() override { m_abySent.clear(); }
  int Count(BYTE byByte) const {
    int n = 0;
    for (BYTE by : m_abySent) n += by == byByte;
    return n;
  }
  std::vector<BYTE> m_abySent;
};

class CRecordingSyncRX : public ISyncRX {
 public:
  struct SEntry {
    BYTE m_byByte;
    DWORD m_dwTime;
  };
  BOOL GetSync(BYTE& rbyByte, DWORD& rdwTime) override {
    if (m_nRead >= m_aEntries.size()) return FALSE;
    rbyByte = m_aEntries[m_nRead].m_byByte;
    rdwTime = m_aEntries[m_nRead].m_dwTime;
    ++m_nRead;
    return TRUE;
  }
  // Makes the last entry read come up again; it needs a successful GetSync first, because m_nRead
  // is unsigned.
  void UngetSync() override { --m_nRead; }
  // The entries stay stored, and one Put after the flush is still read.
  void FlushSync() override { m_nRead = m_aEntries.size(); ++m_nFlushes; }
  void Put(BYTE byByte, DWORD dwTime) { m_aEntries.push_back({byByte, dwTime}); }
  std::vector<SEntry> m_aEntries;
  size_t m_nRead = 0;
  int m_nFlushes = 0;
};

}  // namespace seqtest
