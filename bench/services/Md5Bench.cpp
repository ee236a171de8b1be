// MD5 throughput: one large update, and the update files' way of 64-byte reads.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Utility/Md5.h"

namespace {

std::vector<uint8_t> RandomBytes(size_t uCount) {
  // The fixed seed makes each run hash the same bytes.
  std::mt19937 oRandom(1);
  std::vector<uint8_t> v(uCount);
  for (uint8_t& rby : v) rby = uint8_t(oRandom());
  return v;
}

void BM_Md5(benchmark::State& rState) {
  const size_t uPiece = size_t(rState.range(0));
  const std::vector<uint8_t> v = RandomBytes(1 << 20);
  uint8_t abyDigest[16];
  for (auto _ : rState) {
    Md5Context t;
    md5Init(t);
    for (size_t u = 0; u < v.size(); u += uPiece) md5Update(t, v.data() + u, uint32_t(uPiece));
    md5Final(abyDigest, t);
    benchmark::DoNotOptimize(abyDigest);
  }
  rState.SetBytesProcessed(int64_t(rState.iterations()) * int64_t(v.size()));
}
// The argument is the number of bytes per update: 1 << 20 hashes the buffer in a single call,
// while 64 takes 16384 calls that each fill exactly one MD5 block.
BENCHMARK(BM_Md5)->Arg(1 << 20)->Arg(64)->Arg(61);

}  // namespace
