#pragma once
// What the serial-link harnesses share: the input as the link's thread reads its line, and
// the check of an invariant, which ends the run with its text when it fails.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

// The bytes after byte 0, in reads of (byte 0 & 127) + 1 bytes (a link reads up to 128).
template <class F>
void FeedInReads(const uint8_t* pkbyData, size_t uSize, F&& fnParse) {
  if (uSize == 0) return;
  const size_t uPerRead = size_t(pkbyData[0] & 127) + 1;
  for (size_t uAt = 1; uAt < uSize; uAt += uPerRead)
    fnParse(pkbyData + uAt, uAt + uPerRead <= uSize ? uPerRead : uSize - uAt);
}

inline void Check(bool bHolds, const char* pszLink, const char* pszWhat) {
  if (bHolds) return;
  std::fprintf(stderr, "%s: %s\n", pszLink, pszWhat);
  std::abort();
}

}  // namespace fuzz
