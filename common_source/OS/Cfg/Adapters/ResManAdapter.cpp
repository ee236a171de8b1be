/*
 * Hands out counted locks on the entries of a caller-owned array, using two parallel byte arrays:
 * one for lock counts, one for check verdicts. Init must run first, since it sizes both arrays and
 * sets the row width. LockRes then turns row and column into an index, gets a verdict from
 * PassesCheck and raises the count; UnlockRes lowers it. A single spin lock guards the count and
 * verdict bytes in these paths, while the entries are read without it.
 */
#include "OS/Cfg/Adapters/ResManAdapter.h"

#include <sched.h>


#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Kernel/Utils/VarixAssert.h"

namespace ResManAdapter {

namespace {
CTinyResTable s_oTable;
constexpr BYTE kbyMaxLockCount = 0xFF;
}  // namespace

CTinyResTable& CTinyResTable::Instance() { return s_oTable; }

CTinyResTable::~CTinyResTable() {
  delete[] m_pbyLockCounts;
  delete[] m_pbyChecks;
}

int CTinyResTable::Init(const SResEntry* ptEntries, DWORD dwCount, DWORD dwWidth) {
  delete[] m_pbyLockCounts;
  delete[] m_pbyChecks;
  m_ptEntries = ptEntries;
  m_dwCount = ptEntries ? dwCount : 0;
  // With 100 entries the capacity is 2048, with 3000 it is 3000; a null array gives 0, so every
  // index is out of range.
  m_dwCapacity = ptEntries && kdwCountersAtStart > m_dwCount ? kdwCountersAtStart : m_dwCount;
  m_dwWidth = dwWidth;
  m_pbyLockCounts = new BYTE[m_dwCapacity + 1]();
  m_pbyChecks = new BYTE[m_dwCapacity + 1]();
  return 1;
}

void CTinyResTable::Grow(const SResEntry* ptEntries, DWORD dwCount) {
  if (ptEntries == nullptr || ptEntries != m_ptEntries || dwCount <= m_dwCount || dwCount > m_dwCapacity) return;
  m_dwCount = dwCount;  // the new entries' counts and checks are still zero: unlocked, pending
}

bool CTinyResTable::IsLocked(const SResEntry* ptEntry) {
  if (!IsValidHandler(ptEntry)) return false;
  Acquire();
  const bool bLocked = m_pbyLockCounts[ptEntry - m_ptEntries] > 0;
  Release();
  return bLocked;
}

// A sequentially consistent exchange and store: full barriers on both sides of the section.
void CTinyResTable::Acquire() {
  while (m_bySpinLock.exchange(1, std::memory_order_seq_cst) != 0) sched_yield();
}

void CTinyResTable::Release() { m_bySpinLock.store(0, std::memory_order_seq_cst); }

bool CTinyResTable::IsValidHandler(tHRES hRes) const {
  if (hRes == nullptr || m_ptEntries == nullptr || hRes < m_ptEntries) return false;
  return static_cast<uint64_t>(hRes - m_ptEntries) < m_dwCount;
}

DWORD CTinyResTable::IndexOf(tHRES hRes) const {
  VARIX_ASSERT(IsValidHandler(hRes));
  return static_cast<DWORD>(hRes - m_ptEntries);
}

BYTE CTinyResTable::GetLockCount(DWORD dwIndex) const {
  VARIX_ASSERT(dwIndex < m_dwCount);
  return m_pbyLockCounts[dwIndex];
}

// The check runs outside the spin lock: it reads only the immutable resource, and two threads
// racing on the first lock reach the same verdict.
bool CTinyResTable::PassesCheck(DWORD dwIndex) {
  Acquire();
  BYTE byCheck = m_pbyChecks[dwIndex];
  Release();
  if (byCheck == checkPending) {
    const SResEntry& rtEntry = m_ptEntries[dwIndex];
    // A refusal for want of a check is stored too, so installing one later has no effect on this
    // entry until Recheck resets it.
    byCheck = m_pfnCheck && m_pfnCheck(rtEntry.m_pbyData, rtEntry.m_dwSize) ? checkPassed : checkRefused;
    Acquire();
    m_pbyChecks[dwIndex] = byCheck;
    Release();
  }
  return byCheck == checkPassed;
}

void CTinyResTable::Recheck(DWORD dwIndex) {
  if (dwIndex >= m_dwCount) return;
  Acquire();
  if (m_pbyLockCounts[dwIndex] == 0) m_pbyChecks[dwIndex] = checkPending;
  Release();
}

int CTinyResTable::LockRes(int, DWORD dwRow, DWORD dwColumn, tHRES& rhRes) {
  rhRes = nullptr;
  // Unsigned arithmetic: row 0, column 16 of a 16-wide table is entry 16, not an error.
  const uint64_t qwIndex = static_cast<uint64_t>(dwRow) * m_dwWidth + dwColumn;
  // The 64-bit product cannot wrap: row 0x10000000 at width 16 gives 2^32 and fails here instead
  // of landing on entry 0.
  if (qwIndex >= m_dwCount) return 1;
  const DWORD dwIndex = static_cast<DWORD>(qwIndex);
  const SResEntry& rtEntry = m_ptEntries[dwIndex];
  if (rtEntry.m_pbyData == nullptr || rtEntry.m_dwSize == 0) return 1;
  // Must come before Acquire: PassesCheck takes the same spin lock, which is not recursive, so
  // calling it inside would spin forever.
  if (!PassesCheck(dwIndex)) return 1;
  Acquire();
  // One more increment at 255 would wrap the byte to 0 and make a held entry look unlocked.
  const bool bAtLimit = m_pbyLockCounts[dwIndex] == kbyMaxLockCount;
  if (!bAtLimit) ++m_pbyLockCounts[dwIndex];
  Release();
  if (bAtLimit) {
    CSystemApi::Print("CTinyResTable::LockRes - Lock count of entry %u at its limit\n", static_cast<unsigned>(dwIndex));
    return 1;
  }
  rhRes = &rtEntry;
  return 0;
}

int CTinyResTable::UnlockRes(tHRES hRes) {
  if (hRes == nullptr) return 1;
  const DWORD dwIndex = IndexOf(hRes);
  Acquire();
  // A surplus unlock leaves the count at 0 rather than wrapping it to 255.
  if (m_pbyLockCounts[dwIndex] > 0) --m_pbyLockCounts[dwIndex];
  Release();
  return 0;
}

const BYTE* CTinyResTable::GetResPtr(tHRES hRes) const { return m_ptEntries[IndexOf(hRes)].m_pbyData; }

DWORD CTinyResTable::GetResSize(tHRES hRes) const { return m_ptEntries[IndexOf(hRes)].m_dwSize; }

int CTinyResTable::GetResPosition(tHRES hRes, DWORD& rdwFirst, DWORD& rdwRow, DWORD& rdwColumn) const {
  rdwFirst = rdwRow = rdwColumn = 0;
  if (hRes == nullptr) return 1;
  const DWORD dwIndex = IndexOf(hRes);
  // Width 0 would divide by zero, so row and column stay 0; at width 16, index 37 gives row 2,
  // column 5.
  if (m_dwWidth != 0) {
    rdwRow = dwIndex / m_dwWidth;
    rdwColumn = dwIndex % m_dwWidth;
  }
  return 0;
}

}  // namespace ResManAdapter
