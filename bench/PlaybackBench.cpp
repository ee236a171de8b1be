// Chord-following playback in the running kernel (the playback kit of the tests): a dense
// chord variation of 8 accompaniment tracks, each a 4-note chord struck every sixteenth and
// held a quarter. The worst chord change re-chords and seeks every pattern late in its pass
// (tick 2600 of 3072) and glues 16 sounding notes per track; the steady tick is one 2 ms
// engine pump tick of the same variation. "allocs" counts heap allocations after warm-up
// and must stay 0. Between chord changes the kernel runs, untimed, past the next events, so
// that the timer reclaims the slots that moving running patterns leaves behind, and the
// player goes back to tick 2600.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <tuple>
#include <vector>

#include "support/PlaybackKit.h"
#include "Varix/Interfaces/TMI/KernelHostPort.h"
#include "support/AllocCounter.h"

namespace {

constexpr unsigned kuTracks = 8;
constexpr TTICK kLength = 3072;
constexpr TTICK kStep = 96;
constexpr TTICK kHold = 384;

// Encodes the stored packs of a pattern: delta groups with bit 7 set, the pack code, the
// payload with its end-of-pack flag.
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

void Put16(std::vector<BYTE>& rv, uint16_t w) { rv.insert(rv.end(), {BYTE(w), BYTE(w >> 8)}); }
void Put32(std::vector<BYTE>& rv, uint32_t dw) {
  for (int i = 0; i < 4; ++i) rv.push_back(BYTE(dw >> (8 * i)));
}
void Align(std::vector<BYTE>& rv, size_t uFrom) {
  while ((rv.size() - uFrom) % 4) rv.push_back(0);
}

std::vector<BYTE> DensePattern(unsigned uTrack) {
  static const BYTE kabyChord[4] = {60, 64, 67, 71};
  std::vector<std::tuple<TTICK, int, BYTE>> vEvents;  // tick, off before on, key
  for (TTICK t = 0; t + kHold < kLength; t += kStep)
    for (unsigned v = 0; v < 4; ++v) {
      const BYTE byKey = BYTE(kabyChord[v] - 12 + 12 * ((t / kStep + uTrack) % 4));
      vEvents.emplace_back(t, 1, byKey);
      vEvents.emplace_back(t + kHold, 0, byKey);
    }
  std::stable_sort(vEvents.begin(), vEvents.end(),
                   [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b) || (std::get<0>(a) == std::get<0>(b) && std::get<1>(a) < std::get<1>(b)); });
  CPacks oPacks;
  oPacks.Channel(0, EVSC_CTRL_CHANGE, 7, 100);
  for (const auto& rt : vEvents)
    oPacks.Channel(std::get<0>(rt), std::get<1>(rt) ? EVSC_NOTEON : EVSC_NOTEOFF, std::get<2>(rt), std::get<1>(rt) ? 90 : 64);
  oPacks.Meta(kLength, {0x2F, 0, 0x80});
  return oPacks.Bytes();
}

// The decoder pool's body (block size, block, count, offsets) and the chord variation.
struct SDenseStyle {
  std::vector<BYTE> m_vPool;
  std::vector<BYTE> m_vChoVar;
  SDenseStyle() {
    std::vector<BYTE> vBlock;
    std::vector<uint32_t> vOffsets;
    for (unsigned u = 0; u < kuTracks; ++u) {
      Align(vBlock, 0);
      vOffsets.push_back(uint32_t(vBlock.size()));
      const std::vector<BYTE> vStream = DensePattern(u);
      Put16(vBlock, 1);  // CDecPropChord
      Put32(vBlock, uint32_t(vStream.size()));
      Put32(vBlock, kLength);
      vBlock.insert(vBlock.end(), vStream.begin(), vStream.end());
      Put32(vBlock, 0x02000000u);  // recorded over C major 7
    }
    Align(vBlock, 0);
    Put32(m_vPool, uint32_t(vBlock.size()));
    m_vPool.insert(m_vPool.end(), vBlock.begin(), vBlock.end());
    Put32(m_vPool, kuTracks);
    Align(m_vPool, 0);
    for (uint32_t dw : vOffsets) Put32(m_vPool, dw);

    CPacks oControl;
    for (unsigned u = 0; u < kuTracks; ++u) oControl.Meta(0, {0x7E, 0, 4, 3, BYTE(u), 0, 0});
    oControl.Meta(kLength, {0x2F, 0, 0x80});
    Put16(m_vChoVar, 6);
    Align(m_vChoVar, 0);
    Put16(m_vChoVar, 0);  // CDecProp
    Put32(m_vChoVar, uint32_t(oControl.Bytes().size()));
    Put32(m_vChoVar, kLength);
    m_vChoVar.insert(m_vChoVar.end(), oControl.Bytes().begin(), oControl.Bytes().end());
    m_vChoVar.push_back(kuTracks);
    for (unsigned u = 0; u < kuTracks; ++u) {
      Align(m_vChoVar, 0);
      Put16(m_vChoVar, 5);  // CPatAccomp
      m_vChoVar.push_back(BYTE(u));
      Put16(m_vChoVar, uint16_t(u));
    }
  }
};

// The kernel is started once per process.
struct SHarness {
  SDenseStyle m_oStyle;
  CSerializedObjPool m_oPool;
  playback::CStyleOwner* m_poOwner = nullptr;
  CBufStream m_oPoolStream;
  CBufStream m_oChoVarStream;
  SHarness() {
    playback::CArrangerStandIn& roModule = playback::StartKernel();
    m_oPoolStream.OpenRead(m_oStyle.m_vPool.data(), DWORD(m_oStyle.m_vPool.size()));
    m_oPool.Read(m_oPoolStream);
    m_poOwner = new playback::CStyleOwner(roModule);
    m_poOwner->Handler().m_bRecord = false;
    std::memset(m_poOwner->m_abyKeyRangeEnable, 0, sizeof m_poOwner->m_abyKeyRangeEnable);
    m_poOwner->Attach(&m_oPool);
    m_oChoVarStream.OpenRead(m_oStyle.m_vChoVar.data(), DWORD(m_oStyle.m_vChoVar.size()));
    m_poOwner->ChangeChord(CChord(static_cast<CChord::EChordType>(2), 0, 0, 0));
    if (!m_poOwner->ReadChoVar(m_oChoVarStream)) std::abort();
    for (unsigned u = 0; u < kuTracks; ++u) m_poOwner->Router().GetArrTrack(u)->SetGlueMode(2);
    m_poOwner->SeekTo(0);
    m_poOwner->Player().Start(CSeqBase::startNow);
  }
  static SHarness& Get() {
    static SHarness* s_po = new SHarness();
    return *s_po;
  }
};

constexpr TTICK kChangeAt = 2600;

void Reposition(SHarness& ro) {
  CVariator& roPlayer = ro.m_poOwner->Player();
  roPlayer.Pause(0);
  ro.m_poOwner->SeekTo(kChangeAt);
  roPlayer.Start(CSeqBase::startNow);
}

void BM_WorstChordChange(benchmark::State& roState) {
  SHarness& ro = SHarness::Get();
  const CChord aoChords[2] = {CChord(static_cast<CChord::EChordType>(2), 5, 5, 0),
                              CChord(static_cast<CChord::EChordType>(2), 0, 0, 0)};
  unsigned u = 0;
  Reposition(ro);
  for (int i = 0; i < 4; ++i) ro.m_poOwner->ChangeChord(aoChords[u++ & 1]);  // warm-up
  size_t uHeld = 0;
  for (unsigned t = 0; t < kuTracks; ++t) uHeld += ro.m_poOwner->Router().GetArrTrack(t)->GetNoteTransposer().GetCount();
  const size_t uBefore = test::HeapAllocations();
  for (auto _ : roState) {
    ro.m_poOwner->ChangeChord(aoChords[u++ & 1]);
    roState.PauseTiming();
    playback::RunUntil(playback::WheelTick() + kStep + 4);
    Reposition(ro);
    roState.ResumeTiming();
  }
  roState.counters["allocs"] = double(test::HeapAllocations() - uBefore);
  roState.counters["held_keys"] = double(uHeld);
}
BENCHMARK(BM_WorstChordChange);

void BM_SteadyTick8DenseTracks(benchmark::State& roState) {
  SHarness::Get();
  for (int i = 0; i < 3000; ++i) CKernelHostPort::Instance().Tick(playback::NextHostTime());  // a loop and more
  const size_t uBefore = test::HeapAllocations();
  for (auto _ : roState) CKernelHostPort::Instance().Tick(playback::NextHostTime());
  roState.counters["allocs"] = double(test::HeapAllocations() - uBefore);
}
BENCHMARK(BM_SteadyTick8DenseTracks);

}  // namespace
