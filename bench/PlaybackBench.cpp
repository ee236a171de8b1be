// Chord-following playback in the running kernel (the playback kit of the tests): a dense
// chord variation of 8 accompaniment tracks, each a 4-note chord struck every sixteenth and
// held a quarter. The worst chord change re-chords and seeks every pattern late in its pass
// (tick 2600 of 3072) and glues 16 sounding notes per track; the steady tick is one 2 ms
// engine pump tick of the same variation. "allocs" counts heap allocations after warm-up
// and must stay 0. Between chord changes the kernel runs, untimed, past the next events, so
// that the timer reclaims the slots that moving running patterns leaves behind, and the
// player goes back to tick 2600.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "support/PlaybackKit.h"
#include "Varix/Interfaces/TMI/KernelHostPort.h"
#include "stylefix/StyleBuilder.h"
#include "support/AllocCounter.h"

namespace {

namespace sf = stylefix;

constexpr unsigned kuTracks = 8;
constexpr TTICK kLength = 3072;
constexpr TTICK kStep = 96;
constexpr TTICK kHold = 384;

// Each step strikes the chord an octave above the previous one, over four octaves from one
// below the written chord, each track a step ahead of the previous. A note ends on the tick
// where its key is struck again; its note-off comes first there, as it was added first.
sf::CPatternStream DensePattern(unsigned uTrack) {
  static const BYTE kabyChord[4] = {60, 64, 67, 71};
  sf::CPatternStream oStream(kLength);
  oStream.Control(0, 7, 100);
  for (TTICK t = 0; t + kHold < kLength; t += kStep)
    for (BYTE byVoice : kabyChord) oStream.Note(t, BYTE(byVoice - 12 + 12 * ((t / kStep + uTrack) % 4)), 90, kHold);
  return oStream;
}

// One chord variation (recorded over C major 7) playing a dense accompaniment pattern on
// each of the eight tracks. The harness reads the decoder pool and the chord variation
// from the built resource and leaves the header out (a neutral one stands in).
struct SDenseStyle {
  std::vector<uint8_t> m_abyRes;
  sf::SStyleLayout m_tLayout;
  SDenseStyle() {
    sf::CStyleBuilder oBuilder;
    sf::SChoVarDesc tChoVar;
    for (unsigned u = 0; u < kuTracks; ++u)
      oBuilder.AddPattern(tChoVar, sf::EPatKind::Accomp, uint8_t(u), DensePattern(u), sf::MakeChord(0, 2, 0));
    tChoVar.oControl = sf::CStyleBuilder::StartAllControlTrack(kLength, kuTracks);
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
  SDenseStyle m_oStyle;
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
    std::memset(m_poOwner->m_abyKeyRangeEnable, 0, sizeof m_poOwner->m_abyKeyRangeEnable);
    m_poOwner->Attach(&m_oPool);
    m_oChoVarStream.OpenRead(m_oStyle.ChoVar(), m_oStyle.ChoVarSize());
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
