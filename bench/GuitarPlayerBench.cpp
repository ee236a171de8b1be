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
#include "stylefix/StyleBuilder.h"
#include "support/AllocCounter.h"

namespace {

namespace sf = stylefix;

constexpr TTICK kLength = 3072;
constexpr TTICK kEighth = 192;
constexpr BYTE kVoicingKey = 12;  // velocity 1: position 0, all six strings

sf::CPatternStream StrumPattern() {
  static const BYTE kabyStrums[4] = {25, 27, 24, 31};  // direct key layout: table indices
  sf::CPatternStream oStream(kLength);
  oStream.NoteOn(0, kVoicingKey, 1);
  unsigned uStrum = 0;
  for (TTICK t = 0; t < kLength; t += kEighth) oStream.Note(t, kabyStrums[uStrum++ & 3], 100, kEighth / 2);
  return oStream;
}

// One chord variation playing one guitar pattern (written over C major, direct key layout)
// on accompaniment 2. The harness reads the decoder pool and the chord variation from the
// built resource and leaves the header out (a neutral one stands in).
struct SGuitarStyle {
  std::vector<uint8_t> m_abyRes;
  sf::SStyleLayout m_tLayout;
  SGuitarStyle() {
    sf::CStyleBuilder oBuilder;
    sf::SChoVarDesc tChoVar;
    oBuilder.AddPattern(tChoVar, sf::EPatKind::Guitar, sf::trkAccomp2, StrumPattern(), sf::MakeChord(0, 0, 0),
                        1);
    tChoVar.oControl = sf::CStyleBuilder::StartAllControlTrack(kLength, 1);
    // The header is not read here, but the builder writes no style without an element.
    oBuilder.Element(sf::elemVariation1).ahChoVar[0] = oBuilder.AddChoVar(std::move(tChoVar));
    m_abyRes = oBuilder.Build(&m_tLayout);
  }
  // The decoder pool's body: block size, block, count, offsets.
  const BYTE* Pool() const { return m_abyRes.data() + m_tLayout.tDecoderPool.dwBlockSize; }
  DWORD PoolSize() const { return m_tLayout.tDecoderPool.dwEnd - m_tLayout.tDecoderPool.dwBlockSize; }
  // The chord variation, up to the end of its pool's object block.
  const BYTE* ChoVar() const { return m_abyRes.data() + m_tLayout.atChoVars[0].dwClassId; }
  DWORD ChoVarSize() const { return m_tLayout.tChoVarPool.dwCount - m_tLayout.atChoVars[0].dwClassId; }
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
    m_oPoolStream.OpenRead(m_oStyle.Pool(), m_oStyle.PoolSize());
    if (!m_oPool.Read(m_oPoolStream)) std::abort();
    m_poOwner = new playback::CStyleOwner(roModule);
    m_poOwner->Handler().m_bRecord = false;
    m_poOwner->Attach(&m_oPool);
    m_oChoVarStream.OpenRead(m_oStyle.ChoVar(), m_oStyle.ChoVarSize());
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
