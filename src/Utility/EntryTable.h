#pragma once
// The tables of functions and interfaces through which one subsystem reaches another: the
// composition root fills each at start-up, and no entry has a default. A table names its
// entries once, so that start-up can name every entry left out and refuse to start.
//
//   const SEntryName kStyleCallsNames[] = {ENTRY_NAME(StyleCalls, changeStyle), ...};
//   nMissing += reportMissingEntries("StyleCalls", g_tStyleCalls, kStyleCallsNames);
//
// A table made of parts (structs of entries) reports each part under "<table>.<part>", and
// isMadeOf checks that the parts reported are the whole table.
#include <cstddef>

struct SEntryName {
  const char* m_pszName;
  bool (*m_pfnIsSet)(const void* pvTable);
};

template <class Table, class Entry, Entry Table::*pMember>
bool isEntrySet(const void* pvTable) {
  return static_cast<const Table*>(pvTable)->*pMember != nullptr;
}

#define ENTRY_NAME(Table, member) \
  SEntryName { #member, &isEntrySet<Table, decltype(Table::member), &Table::member> }

// Prints "[Start] <table>.<entry> is not installed" for each entry left null; their count.
int reportMissingEntries(const char* pszTable, const void* pvTable, const SEntryName* pkNames, size_t uCount);

// The same for a table whose members are all pointers: every one of them must be named.
template <class Table, size_t N>
int reportMissingEntries(const char* pszTable, const Table& rkTable, const SEntryName (&rkNames)[N]) {
  static_assert(N * sizeof(void*) == sizeof(Table), "every entry of the table is named");
  return reportMissingEntries(pszTable, &rkTable, rkNames, N);
}

// True when Table is exactly its Parts (and uExtra bytes of entries of its own): a
// static_assert that no part of a table made of parts is left unreported.
template <class Table, class... Parts>
constexpr bool isMadeOf(size_t uExtra = 0) {
  return sizeof(Table) == (sizeof(Parts) + ... + uExtra);
}
