// Cost of a guitar track through its pattern player in the running kernel (the playback kit
// of the tests): one guitar pattern of strums every eighth note (fast down, fast up, down and
// the slow up strum that starts 30 ticks early, in turn), read through the look-ahead,
// played by the guitar arrangement's engine over G on all six strings and sent through the
// arranger router and MIDI out. One iteration is one 2 ms engine pump tick. "allocs" counts
// heap allocations after warm-up and must stay 0.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "support/PlaybackKit.h"
#include "Varix/Interfaces/TMI/KernelHostPort.h"
#include "support/AllocCounter.h"

namespace {

constexpr TTICK kLength = 3072;
constexpr TTICK kEighth = 192;
constexpr BYTE kVoicingKey = 12;  // velocity 1: position 0, all six strings

void Put16(std::vector<BYTE>& rv, uint16_t w) { rv.insert(rv.end(), {BYTE(w), BYTE(w >> 8)}); }
void Put32(std::vector<BYTE>& rv, uint32_t dw) {
  for (int i = 0; i < 4; ++i) rv.push_back(BYTE(dw >> (8 * i)));
}
void Align(std::vector<BYTE>& rv) {
  while (rv.size() % 4) rv.push_back(0);
}

// Packs: delta groups with bit 7 set, the pack code, the payload with its end-of-pack flag.
class CPacks {
 public:
  void Channel(TTICK tTick, BYTE byCode, BYTE byData1, BYTE byData2) {
    Delta(tTick);
    m_vBytes.insert(m_vBytes.end(), {byCode, byData1, BYTE(byData2 | 0x80)});
  }
  void Meta(TTICK tTick, const std::vector<BYTE>& rvPayload) {
    Delta(tTick);
    m_vBytes.push_back(9);
    m_vBytes.insert(m_vBytes.end(), rvPayload.begin(), rvPayload.end());
  }
  const std::vector<BYTE>& Bytes() const { return m_vBytes; }

 private:
  void Delta(TTICK tTick) {
    TTICK tDelta = tTick - m_tLast;
    m_tLast = tTick;
    BYTE abyGroups[5];
    int n = 0;
    while (tDelta != 0) {
      abyGroups[n++] = BYTE(0x80 | (tDelta & 0x7F));
      tDelta >>= 7;
    }
    while (n > 0) m_vBytes.push_back(abyGroups[--n]);
  }
  std::vector<BYTE> m_vBytes;
  TTICK m_tLast = 0;
};

std::vector<BYTE> StrumPattern() {
  static const BYTE kabyStrums[4] = {25, 27, 24, 31};  // direct key layout: table indices
  CPacks oPacks;
  oPacks.Channel(0, EVSC_NOTEON, kVoicingKey, 1);
  unsigned uStrum = 0;
  for (TTICK t = 0; t < kLength; t += kEighth) {
    const BYTE byKey = kabyStrums[uStrum++ & 3];
    oPacks.Channel(t, EVSC_NOTEON, byKey, 100);
    oPacks.Channel(t + kEighth / 2, EVSC_NOTEOFF, byKey, 64);
  }
  oPacks.Meta(kLength, {0x2F, 0, 0x80});
  return oPacks.Bytes();
}

// The decoder pool (one guitar decoder holding its chord decoder) and the chord variation
// (one guitar pattern on accompaniment 2).
struct SGuitarStyle {
  std::vector<BYTE> m_vPool;
  std::vector<BYTE> m_vChoVar;
  SGuitarStyle() {
    const std::vector<BYTE> vStream = StrumPattern();
    std::vector<BYTE> vBlock;
    Put16(vBlock, 15);  // CDecGtrAdvancer
    Align(vBlock);
    Put16(vBlock, 1);  // its CDecPropChord
    Put32(vBlock, uint32_t(vStream.size()));
    Put32(vBlock, kLength);
    vBlock.insert(vBlock.end(), vStream.begin(), vStream.end());
    Put32(vBlock, 0x00000000u);  // written over C major
    vBlock.push_back(1);         // direct key layout
    Align(vBlock);
    Put32(m_vPool, uint32_t(vBlock.size()));
    m_vPool.insert(m_vPool.end(), vBlock.begin(), vBlock.end());
    Put32(m_vPool, 1);
    Align(m_vPool);
    Put32(m_vPool, 0);

    CPacks oControl;
    oControl.Meta(0, {0x7E, 0, 4, 3, 0, 0, 0});
    oControl.Meta(kLength, {0x2F, 0, 0x80});
    Put16(m_vChoVar, 6);
    Align(m_vChoVar);
    Put16(m_vChoVar, 0);  // CDecProp
    Put32(m_vChoVar, uint32_t(oControl.Bytes().size()));
    Put32(m_vChoVar, kLength);
    m_vChoVar.insert(m_vChoVar.end(), oControl.Bytes().begin(), oControl.Bytes().end());
    m_vChoVar.push_back(1);
    Align(m_vChoVar);
    Put16(m_vChoVar, 14);  // CPatGuitar
    m_vChoVar.push_back(4);
    Put16(m_vChoVar, 0);
  }
};

// The kernel is started once per process.
struct SHarness {
  SGuitarStyle m_oStyle;
  CSerializedObjPool m_oPool;
  playback::CStyleOwner* m_poOwner = nullptr;
  CBufStream m_oPoolStream;
  CBufStream m_oChoVarStream;
  SHarness() {
    playback::CArrangerStandIn& roModule = playback::StartKernel();
    m_oPoolStream.OpenRead(m_oStyle.m_vPool.data(), DWORD(m_oStyle.m_vPool.size()));
    if (!m_oPool.Read(m_oPoolStream)) std::abort();
    m_poOwner = new playback::CStyleOwner(roModule);
    m_poOwner->Handler().m_bRecord = false;
    m_poOwner->Attach(&m_oPool);
    m_oChoVarStream.OpenRead(m_oStyle.m_vChoVar.data(), DWORD(m_oStyle.m_vChoVar.size()));
    m_poOwner->ChangeChord(CChord(static_cast<CChord::EChordType>(0), 7, 7, 0));
    if (!m_poOwner->ReadChoVar(m_oChoVarStream)) std::abort();
    m_poOwner->SeekTo(0);
    m_poOwner->Player().Start(CSeqBase::startNow);
  }
  static SHarness& Get() {
    static SHarness* s_po = new SHarness();
    return *s_po;
  }
};

void BM_GuitarPlayerSteadyTick(benchmark::State& roState) {
  SHarness& ro = SHarness::Get();
  // Warm-up: a loop and more, with the strings it sounds counted (channel 13).
  ro.m_poOwner->Handler().m_bRecord = true;
  for (int i = 0; i < 3000; ++i) CKernelHostPort::Instance().Tick(playback::NextHostTime());
  ro.m_poOwner->Handler().m_bRecord = false;
  size_t uStrings = 0;
  for (const playback::SMidi& rkMsg : ro.m_poOwner->Handler().m_vOut) uStrings += rkMsg.m_byStatus == 0x9C;
  ro.m_poOwner->Handler().m_vOut.clear();
  roState.counters["warmup_strings"] = double(uStrings);
  const size_t uBefore = test::HeapAllocations();
  const TTICK tFrom = playback::WheelTick();
  for (auto _ : roState) CKernelHostPort::Instance().Tick(playback::NextHostTime());
  roState.counters["allocs"] = double(test::HeapAllocations() - uBefore);
  roState.counters["wheel_ticks"] = double(playback::WheelTick() - tFrom) / double(roState.iterations());
}
BENCHMARK(BM_GuitarPlayerSteadyTick);

}  // namespace
