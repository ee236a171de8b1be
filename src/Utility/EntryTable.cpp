/*
 * Runs each entry's own test on the untyped table, prints and counts those left null, and flushes
 * stdout if any were.
 */
#include "Utility/EntryTable.h"

#include <cstdio>

int reportMissingEntries(const char* pszTable, const void* pvTable, const SEntryName* pkNames, size_t uCount) {
  int nMissing = 0;
  for (size_t u = 0; u < uCount; ++u) {
    if (pkNames[u].m_pfnIsSet(pvTable)) continue;
    std::printf("[Start] %s.%s is not installed\n", pszTable, pkNames[u].m_pszName);
    ++nMissing;
  }
  if (nMissing != 0) std::fflush(stdout);
  return nMissing;
}
