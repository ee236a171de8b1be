#pragma once
// Instructions per operation, counted by callgrind. A benchmark wraps its measured region in
// benchinstr::Region; under "bench/count-instructions" (callgrind started with collection off)
// each of the first kuMaxDumps regions of a name is collected alone and dumped under that
// name, so the script can give p50, p99 and max per operation. Outside valgrind a region
// costs a few instructions and counts nothing.
#include <valgrind/callgrind.h>

#include <cstddef>

namespace benchinstr {

constexpr std::size_t kuMaxDumps = 400;

class CRegion {
 public:
  explicit CRegion(const char* pszName) : m_pszName(pszName) {}
  template <class F>
  void Count(F&& fnDo) {
    if (m_uDumps >= kuMaxDumps || !RUNNING_ON_VALGRIND) {
      fnDo();
      return;
    }
    CALLGRIND_TOGGLE_COLLECT;
    fnDo();
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_DUMP_STATS_AT(m_pszName);
    ++m_uDumps;
  }

 private:
  const char* m_pszName;
  std::size_t m_uDumps = 0;
};

}  // namespace benchinstr
