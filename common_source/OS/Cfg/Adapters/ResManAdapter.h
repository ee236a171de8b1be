#pragma once
// The application's table of style resources. The application loads every style into memory
// before the engine starts and hands over one array of entries; the engine addresses an entry
// by row and column, locks it while a style points into its bytes, and never changes the array.
//
// Stored style data is not trusted: the first lock of an entry checks the resource once with
// the check the engine's start installs (the style validator); a refused resource fails every
// lock, like an empty slot, and without a check every resource is refused.
#include "Varix/Interfaces/TMI/ResEntry.h"
#include "Varix/Kernel/Utils/VarixTypes.h"

#include <atomic>
#include <cstdint>

namespace ResManAdapter {

// A handle is a pointer to an entry of the array; null means no handle.
typedef const SResEntry* tHRES;

class CTinyResTable {
 public:
  // TRUE when the resource may be used; called once per entry, on its first lock.
  typedef bool (*TResCheck)(const BYTE* pbyData, DWORD dwSize);

  CTinyResTable() = default;
  ~CTinyResTable();
  CTinyResTable(const CTinyResTable&) = delete;
  CTinyResTable& operator=(const CTinyResTable&) = delete;

  // The one table of the run, built before main with an empty table.
  static CTinyResTable& Instance();

  // Entries whose lock counts exist from the start, whatever the count: the 128 rows of 16 a
  // bank select and a program change address, so that Grow allocates nothing.
  static constexpr DWORD kdwCountersAtStart = 128 * 16;

  // Remembers the array (count entries, rows of dwWidth) and allocates the lock counts. Returns 1.
  int Init(const SResEntry* ptEntries, DWORD dwCount, DWORD dwWidth);
  void Exit() {}
  // The check of every entry's first lock; null refuses every resource.
  void SetResourceCheck(TResCheck pfnCheck) { m_pfnCheck = pfnCheck; }

  // 0 and the entry's handle on success; 1 and a null handle for an index outside the table, an
  // empty slot, a resource refused by its check, or a lock count at its limit. eKind is unused.
  int LockRes(int eKind, DWORD dwRow, DWORD dwColumn, tHRES& rhRes);
  // 1 for a null handle; otherwise the count drops when above 0, and 0 is returned.
  int UnlockRes(tHRES hRes);
  const BYTE* GetResPtr(tHRES hRes) const;
  DWORD GetResSize(tHRES hRes) const;
  // Row and column of the handle's entry (first value always 0); 1 and zeros for a null handle.
  int GetResPosition(tHRES hRes, DWORD& rdwFirst, DWORD& rdwRow, DWORD& rdwColumn) const;

  // The owner replaced the bytes of an entry that is not locked: its check runs again at the
  // next lock. A locked entry keeps its verdict (a style points into its bytes).
  void Recheck(DWORD dwIndex);

  // The owner appended entries to the same array (it has room for them, up to
  // kdwCountersAtStart or the start's count): they become lockable.
  // Only where no lock, unlock or read runs (between the engine's ticks); the count never
  // shrinks, since a style may hold any entry below it.
  void Grow(const SResEntry* ptEntries, DWORD dwCount);
  // True when the entry is one of this table's and a style holds it.
  bool IsLocked(const SResEntry* ptEntry);

  bool IsValidHandler(tHRES hRes) const;
  BYTE GetLockCount(DWORD dwIndex) const;
  // Precondition: IsValidHandler(hRes).
  DWORD IndexOf(tHRES hRes) const;

 private:
  // Check state of an entry, kept beside its lock count.
  enum ECheck : BYTE { checkPending = 0, checkPassed = 1, checkRefused = 2 };

  void Acquire();
  void Release();
  bool PassesCheck(DWORD dwIndex);

  const SResEntry* m_ptEntries = nullptr;
  BYTE* m_pbyLockCounts = nullptr;
  BYTE* m_pbyChecks = nullptr;
  DWORD m_dwCount = 0;
  DWORD m_dwWidth = 0;
  DWORD m_dwCapacity = 0;
  TResCheck m_pfnCheck = nullptr;
  std::atomic<BYTE> m_bySpinLock{0};
};

}  // namespace ResManAdapter
