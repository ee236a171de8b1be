#pragma once
// Per-iteration wall-clock times kept in room reserved before the run (no allocation while
// timing), and their percentiles, reported as benchmark counters in microseconds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace benchstats {

class CPercentiles {
 public:
  explicit CPercentiles(size_t uRoom = 1 << 20) { m_vNs.reserve(uRoom); }
  template <class F>
  void Time(F&& fnDo) {
    const auto t0 = std::chrono::steady_clock::now();
    fnDo();
    const auto t1 = std::chrono::steady_clock::now();
    if (m_vNs.size() < m_vNs.capacity()) m_vNs.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count());
  }
  // The time below which the given thousandths of the iterations lie, in microseconds.
  double PermilleUs(unsigned uPermille) {
    if (m_vNs.empty()) return 0;
    std::sort(m_vNs.begin(), m_vNs.end());
    return m_vNs[std::min(m_vNs.size() - 1, m_vNs.size() * uPermille / 1000)] / 1000.0;
  }
  double MaxUs() { return m_vNs.empty() ? 0 : *std::max_element(m_vNs.begin(), m_vNs.end()) / 1000.0; }
  // "p50_us", "p99_us", "max_us" and, when asked, "p99.9_us".
  void Report(benchmark::State& roState, bool bWithP999 = false) {
    roState.counters["p50_us"] = PermilleUs(500);
    roState.counters["p99_us"] = PermilleUs(990);
    if (bWithP999) roState.counters["p99.9_us"] = PermilleUs(999);
    roState.counters["max_us"] = MaxUs();
  }

 private:
  std::vector<double> m_vNs;
};

}  // namespace benchstats
