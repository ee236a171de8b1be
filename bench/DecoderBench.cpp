// Decoder cost per pack: whole streams decoded list by list, the lists handed back to the event
// pool as a pattern player does. Items processed = packs decoded.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Varix/Kernel/MemStreams/BufStream.h"
#include "Varix/Libs/ArrLib/DecProp.h"
#include "support/AllocCounter.h"

namespace {

void Put(std::vector<uint8_t>& rab, std::initializer_list<uint8_t> at) { rab.insert(rab.end(), at); }

// iNotes notes of 96 ticks, a sixteenth apart, with a controller every eight notes; the
// deltas take one or two bytes. Answers the pack count.
int NoteStream(int iNotes, std::vector<uint8_t>& rabyStream) {
  int iPacks = 0;
  Put(rabyStream, {0x41, 0x03, 0x3C, 0xE4});  // note on, track 3
  ++iPacks;
  for (int n = 1; n < iNotes; ++n) {
    const uint8_t byKey = static_cast<uint8_t>(48 + n % 24);
    Put(rabyStream, {0xE0, 0x00, static_cast<uint8_t>(48 + (n - 1) % 24), 0xC0});  // delta 96, note off
    Put(rabyStream, {0x01, byKey, 0xE4});                                         // note on, same tick
    iPacks += 2;
    if (n % 8 == 0) {
      Put(rabyStream, {0x81, 0x00, 0x03, 0x0B, 0xE4});  // delta 128, controller
      ++iPacks;
    }
  }
  Put(rabyStream, {0xE0, 0x09, 0x2F, 0x00, 0x80});  // end of track
  return iPacks + 1;
}

// Note-with-duration packs, one per 96 ticks.
int NoteDurStream(int iNotes, std::vector<uint8_t>& rabyStream) {
  for (int n = 0; n < iNotes; ++n) Put(rabyStream, {0xE0, 0x07, static_cast<uint8_t>(48 + n % 24), 0x64, 0x00, 0x60, 0xC0});
  Put(rabyStream, {0x09, 0x2F, 0x00, 0x80});
  return iNotes + 1;
}

struct SBody {
  std::vector<uint32_t> m_adwStore;
  CDecProp m_oDecoder;
  explicit SBody(const std::vector<uint8_t>& rabyStream) : m_adwStore(2 + (rabyStream.size() + 3) / 4) {
    m_adwStore[0] = static_cast<uint32_t>(rabyStream.size());
    m_adwStore[1] = 1u << 20;
    std::memcpy(&m_adwStore[2], rabyStream.data(), rabyStream.size());
    CBufStream oStream;
    oStream.OpenRead(reinterpret_cast<const BYTE*>(m_adwStore.data()), 8 + static_cast<DWORD>(rabyStream.size()));
    m_oDecoder.Read(oStream);
  }
};

template <int (*kpfnMake)(int, std::vector<uint8_t>&)>
void BM_DecodePacks(benchmark::State& roState) {
  std::vector<uint8_t> abyStream;
  const int iPacks = kpfnMake(static_cast<int>(roState.range(0)), abyStream);
  SBody tBody(abyStream);
  CDecProp& roDecoder = tBody.m_oDecoder;
  size_t uAllocs = 0;
  for (auto _ : roState) {
    const size_t uBefore = test::HeapAllocations();
    TTICK tDelta = roDecoder.Rewind();
    while (tDelta != TTICK_MAX) {
      CLinkedEvent* poList = nullptr;
      tDelta = roDecoder.ExtractEvents(poList);
      if (poList) CLinkedEvent::FreeListSameClass(poList);
    }
    uAllocs += test::HeapAllocations() - uBefore;
  }
  roState.SetItemsProcessed(static_cast<int64_t>(roState.iterations()) * iPacks);
  roState.counters["packs"] = iPacks;
  roState.counters["allocs/pass"] = benchmark::Counter(static_cast<double>(uAllocs) / static_cast<double>(roState.iterations()));
}

BENCHMARK_TEMPLATE(BM_DecodePacks, NoteStream)->Arg(64)->Arg(1024);
BENCHMARK_TEMPLATE(BM_DecodePacks, NoteDurStream)->Arg(64)->Arg(1024);

// A decoder taken from its pool, read from a serialised body and destroyed again, as the chord
// variation player does for every pattern when an element changes.
void BM_CreateReadDestroy(benchmark::State& roState) {
  std::vector<uint8_t> abyStream;
  NoteStream(64, abyStream);
  std::vector<uint32_t> adwBody(2 + (abyStream.size() + 3) / 4);
  adwBody[0] = static_cast<uint32_t>(abyStream.size());
  adwBody[1] = 1536;
  std::memcpy(&adwBody[2], abyStream.data(), abyStream.size());
  size_t uAllocs = 0;
  for (auto _ : roState) {
    const size_t uBefore = test::HeapAllocations();
    CBufStream oStream;
    oStream.OpenRead(reinterpret_cast<const BYTE*>(adwBody.data()), 8 + static_cast<DWORD>(abyStream.size()));
    CDecProp2* poDecoder = new CDecProp2;
    poDecoder->Read(oStream);
    benchmark::DoNotOptimize(poDecoder->Rewind());
    delete poDecoder;
    uAllocs += test::HeapAllocations() - uBefore;
  }
  roState.counters["allocs/pass"] = benchmark::Counter(static_cast<double>(uAllocs) / static_cast<double>(roState.iterations()));
}
BENCHMARK(BM_CreateReadDestroy);

}  // namespace
