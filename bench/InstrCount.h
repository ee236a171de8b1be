#pragma once
// Instructions per operation. A benchmark wraps its measured region in benchinstr::CRegion;
// "bench/count-instructions" runs the benchmark with the region's counter on and reads one
// count per operation, for the first uMaxOps operations of the region's name, so that it can
// give p50, p99 and max. Outside a count (M52600_COUNT_REGIONS=1 marks the script's runs) a
// region costs a few instructions and counts nothing, so a benchmark can be profiled whole.
//
// Host build: callgrind, started with collection off; each region is collected alone and
// dumped under its name.
// Board build (armhf, run under qemu-arm): the counting plugin (bench/qemu/InsnCount.c) counts
// every executed instruction per thread; a region is marked by two system calls of a number
// no kernel has (they fail with ENOSYS at once on the board), and the plugin writes one line
// per region, its number and its count. The region numbers are written on standard error as
// "benchinstr region N NAME" for the script to name the counts.
#include <cstddef>

#if defined(__arm__)
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <sys/syscall.h>
#else
#include <valgrind/callgrind.h>
#endif
#include <cstdlib>

namespace benchinstr {

constexpr std::size_t kuMaxDumps = 400;

// Set by the script (M52600_COUNT_REGIONS=1) for the runs it counts; without it a benchmark
// under callgrind or the plugin is profiled whole.
inline bool Counting() {
  static const bool s_bOn = [] {
    const char* psz = std::getenv("M52600_COUNT_REGIONS");
    return psz != nullptr && psz[0] == '1';
  }();
  return s_bOn;
}

#if defined(__arm__)
// Shared with bench/qemu/InsnCount.c.
constexpr long klMarkSyscall = 0x6d52;
constexpr long klMarkBegin = 1, klMarkEnd = 2;
#endif

class CRegion {
 public:
  explicit CRegion(const char* pszName, std::size_t uMaxOps = kuMaxDumps) : m_pszName(pszName), m_uMaxOps(uMaxOps) {
#if defined(__arm__)
    static std::atomic<long> s_lNext{1};
    m_lId = s_lNext.fetch_add(1);
    if (Counting()) std::fprintf(stderr, "benchinstr region %ld %s\n", m_lId, m_pszName);
#endif
  }
  template <class F>
  void Count(F&& fnDo) {
#if defined(__arm__)
    if (m_uOps >= m_uMaxOps || !Counting()) {
      fnDo();
      return;
    }
    syscall(klMarkSyscall, klMarkBegin, m_lId);
    fnDo();
    syscall(klMarkSyscall, klMarkEnd, m_lId);
#else
    if (m_uOps >= m_uMaxOps || !RUNNING_ON_VALGRIND || !Counting()) {
      fnDo();
      return;
    }
    CALLGRIND_TOGGLE_COLLECT;
    fnDo();
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_DUMP_STATS_AT(m_pszName);
#endif
    ++m_uOps;
  }

 private:
  const char* m_pszName;
  std::size_t m_uMaxOps;
  std::size_t m_uOps = 0;
#if defined(__arm__)
  long m_lId = 0;
#endif
};

}  // namespace benchinstr
