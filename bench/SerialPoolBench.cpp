// Reading a serialised pool is a view over the caller's bytes: its cost must not grow with the
// pool's size. Pools of about 2 KB and 200 KB are built with the stream writer; "allocs" is
// the number of heap allocations per iteration.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Varix/Kernel/MemStreams/BufStream.h"
#include "Varix/Kernel/Utils/SerObjPool.h"
#include "support/AllocCounter.h"

namespace {

// 60 bytes of body kept in place, as pattern data is.
class CBenchObject : public CDMSerial {
 public:
  static constexpr WORD kwClassId = 0x7F20;
  static constexpr DWORD kdwBodySize = 60;
  static const SRTClassInfo sm_oClassInfo;

  const SRTClassInfo* GetClassInfo() const override { return &sm_oClassInfo; }
  BOOL Read(CMStream& roStream) override {
    m_pbyBody = roStream.GetConstDataPointer(kdwBodySize);
    return m_pbyBody != nullptr && roStream.Skip(kdwBodySize) == kdwBodySize;
  }
  BOOL Write(CMStream& roStream) override {
    static const BYTE kabyBody[kdwBodySize] = {};
    return roStream.Write(kabyBody, kdwBodySize) == kdwBodySize;
  }

  const BYTE* m_pbyBody = nullptr;
};

const SRTClassInfo CBenchObject::sm_oClassInfo = {
    CBenchObject::kwClassId, &TRTClassFactory<CBenchObject>::Create,
    &TRTClassFactory<CBenchObject>::Destroy};
const BOOL s_bRegistered = CDMSerial::RegisterClass(&CBenchObject::sm_oClassInfo);

// A stored pool of dwObjects objects, written the way a resource encoder lays it out.
std::vector<uint32_t> BuildPool(DWORD dwObjects) {
  std::vector<uint32_t> adwStore((dwObjects * 68 + 64) / 4);  // 4-aligned bytes
  BYTE* pbyBuffer = reinterpret_cast<BYTE*>(adwStore.data());
  CBufStream oOut;
  oOut.Open(CMStream::omWrite, pbyBuffer, static_cast<DWORD>(adwStore.size() * 4));
  oOut.PutUInt16(CSerializedObjPool::kwClassId);
  const DWORD dwSizeAt = oOut.GetOffset();
  oOut.PutUInt32(0);
  const DWORD dwBlockAt = oOut.GetOffset();
  std::vector<uint32_t> adwOffsets;
  CBenchObject oObject;
  for (DWORD dw = 0; dw < dwObjects; ++dw) {
    adwOffsets.push_back(oOut.GetOffset() - dwBlockAt);
    oObject.WriteObject(oOut);
  }
  const uint32_t dwBlockSize = oOut.GetOffset() - dwBlockAt;
  oOut.PutUInt32(dwObjects);
  oOut.SeekEven();
  oOut.Write(adwOffsets.data(), dwObjects * 4);
  std::memcpy(pbyBuffer + dwSizeAt, &dwBlockSize, 4);
  adwStore.resize(oOut.GetOffset() / 4 + 1);
  return adwStore;
}

void ReadPool(benchmark::State& roState) {
  const DWORD dwObjects = static_cast<DWORD>(roState.range(0));
  const std::vector<uint32_t> adwStore = BuildPool(dwObjects);
  const BYTE* pbyData = reinterpret_cast<const BYTE*>(adwStore.data());
  const DWORD dwLength = static_cast<DWORD>(adwStore.size() * 4);
  CSerializedObjPool oPool;
  const size_t nAllocsBefore = test::HeapAllocations();
  for (auto _ : roState) {
    CBufStream oIn;
    oIn.OpenRead(pbyData, dwLength);
    CDMSerial* poRead = CDMSerial::ReadObject(&oPool, oIn);
    benchmark::DoNotOptimize(poRead);
    oPool.ReleaseResource();
  }
  const double dAllocs = static_cast<double>(test::HeapAllocations() - nAllocsBefore);
  roState.counters["allocs"] = benchmark::Counter(dAllocs, benchmark::Counter::kAvgIterations);
  roState.counters["bytes"] = dwLength;
}

void ReadObjectByHandle(benchmark::State& roState) {
  const DWORD dwObjects = static_cast<DWORD>(roState.range(0));
  const std::vector<uint32_t> adwStore = BuildPool(dwObjects);
  CBufStream oIn;
  oIn.OpenRead(reinterpret_cast<const BYTE*>(adwStore.data()), static_cast<DWORD>(adwStore.size() * 4));
  CSerializedObjPool oPool;
  if (CDMSerial::ReadObject(&oPool, oIn) == nullptr) roState.SkipWithError("pool not read");
  CBenchObject oObject;
  WORD hObj = 0;
  const size_t nAllocsBefore = test::HeapAllocations();
  for (auto _ : roState) {
    benchmark::DoNotOptimize(oPool.ReadObject(hObj, &oObject));
    hObj = static_cast<WORD>((hObj + 7919) % dwObjects);
  }
  const double dAllocs = static_cast<double>(test::HeapAllocations() - nAllocsBefore);
  roState.counters["allocs"] = benchmark::Counter(dAllocs, benchmark::Counter::kAvgIterations);
}

}  // namespace

// 28 objects: about 2 KB; 2950 objects: about 200 KB.
BENCHMARK(ReadPool)->Arg(28)->Arg(2950);
BENCHMARK(ReadObjectByHandle)->Arg(28)->Arg(2950);
