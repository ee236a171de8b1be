// Cost of the style itself: reading a style resource (header in place, both pools) and an
// element change while the style plays (tracks reset and re-sounded, the chord variation
// read again, the play position carried over). "allocs" must stay 0 after warm-up.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Varix/Interfaces/TMI/KernelHostPort.h"
#include "Varix/Kernel/MemStreams/BufStream.h"
#include "Varix/Kernel/ModBase/KernelConfig.h"
#include "Varix/Kernel/ModBase/Module.h"
#include "Varix/Kernel/ModBase/SysApiInstance.h"
#include "Varix/Kernel/Modules/SeqTimer/SeqApi.h"
#include "Varix/Kernel/Modules/SeqTimer/TmrEngine.h"
#include "Varix/Kernel/SeqBase/SeqHandler.h"
#include "Varix/Libs/ArrLib/Style.h"
#include "Varix/Modules/Arranger/ArrRouterBase.h"
#include "support/AllocCounter.h"

namespace {

// ---- A small style resource: variations 1 and 2 (two bars) and fill 1 (one bar), each a
// chord variation whose control track only ends.
class CResWriter {
 public:
  void Byte(BYTE by) { m_aby.push_back(by); }
  void Word(WORD w) { Byte(static_cast<BYTE>(w)), Byte(static_cast<BYTE>(w >> 8)); }
  void DWord(DWORD dw) { Word(static_cast<WORD>(dw)), Word(static_cast<WORD>(dw >> 16)); }
  void Align() {
    while (m_aby.size() % 4) Byte(0);
  }
  void Patch(size_t u, DWORD dw) { std::memcpy(&m_aby[u], &dw, 4); }
  size_t Size() const { return m_aby.size(); }
  std::vector<BYTE> m_aby;
};

void ChoVar(CResWriter& ro, DWORD dwLength) {
  ro.Word(6);
  ro.Align();
  ro.Word(0);  // the control-track decoder
  // End of track at dwLength (below 16384): two delta groups, the meta pack.
  const BYTE abyStream[] = {static_cast<BYTE>(0x80 | (dwLength >> 7)), static_cast<BYTE>(0x80 | (dwLength & 0x7F)),
                            0x09, 0x2F, 0x00, 0x80};
  ro.DWord(sizeof(abyStream));
  ro.DWord(dwLength);
  for (BYTE by : abyStream) ro.Byte(by);
  ro.Byte(0);  // no patterns
}

template <typename F>
void Pool(CResWriter& ro, DWORD dwCount, F fnObject) {
  ro.Align();
  ro.Word(10);
  const size_t uSize = ro.Size();
  ro.DWord(0);
  const size_t uBlock = ro.Size();
  std::vector<DWORD> adwOffsets;
  for (DWORD dw = 0; dw < dwCount; ++dw) {
    ro.Align();
    adwOffsets.push_back(static_cast<DWORD>(ro.Size() - uBlock));
    fnObject(dw);
  }
  ro.Patch(uSize, static_cast<DWORD>(ro.Size() - uBlock));
  ro.DWord(dwCount);
  ro.Align();
  for (DWORD dw : adwOffsets) ro.DWord(dw);
}

std::vector<BYTE> MakeStyle() {
  SStyleResData tHeader;
  std::memset(&tHeader, 0, sizeof(tHeader));
  for (DWORD& rdw : tHeader.adwTransposeEnable) rdw = 4;
  const BYTE abyElems[] = {elemVariation1, elemVariation2, elemFill1};
  for (SStyleElement& rt : tHeader.atStyElems) rt.m_byType = elemUndefined;
  for (int i = 0; i < 3; ++i) {
    SStyleElement& rt = tHeader.atStyElems[abyElems[i]];
    rt.m_byType = abyElems[i];
    rt.m_byNumerator = 4;
    rt.m_byDenomExponent = 2;
    for (int t = 0; t < 8; ++t) rt.atKeyRange[t] = {0, 127}, rt.atTrackPreset[t] = {100, 0, 0, 0};
    for (WORD& rh : rt.ahChoVar) rh = static_cast<WORD>(i);
  }
  CResWriter o;
  o.Word(8);
  o.Align();
  const BYTE* pby = reinterpret_cast<const BYTE*>(&tHeader);
  for (size_t u = 0; u < sizeof(tHeader); ++u) o.Byte(pby[u]);
  Pool(o, 0, [](DWORD) {});
  Pool(o, 3, [&](DWORD dw) { ChoVar(o, dw == 2 ? 1536 : 3072); });
  return o.m_aby;
}

// ---- The kernel: sequencer timer, a wheel, and a module whose handler is the wheel.
class CBenchHandler : public CSeqHandler {
 public:
  using CSeqHandler::CSeqHandler;
  void SetMaster(BOOL) override {}
  CSeqBase* GetMasterSequence() override { return nullptr; }
  CSeqBase* GetLinkSequence(int) override { return nullptr; }
  void OnSyncStart() override {}
  void OnSyncContinue() override {}
  void OnSyncStop() override {}
  void FlushRouter() override {}
};

class CBenchModule : public CModule, public IStyBaseOwner, public IStyOwner, public ITrackOwner {
 public:
  CBenchModule() : CModule("StyleBench") {}
  void Init() override {
    CSeqApi& roApi = CSeqApiInstance::Instance();
    roApi.StartWheel(roApi.CreateWheel("CommonWheel"));
    m_poHandler = new CBenchHandler(this, 1, nullptr);
    AddTask(m_poHandler);
    m_poHandler->Mount("CommonWheel");
    m_poRouter = new CArrangerRouter(this);
    AddTask(m_poRouter);
  }
  void Prepare() override {}
  void Start() override {}

  void GetStyleContext(CStyBase*, SStyleContext& rt) override {
    rt.m_pbyKeyRangeEnable = m_aby;
    rt.m_pchTransposeWindow = m_ach;
    rt.m_patDrumRemap = m_atRemap;
  }
  void OnStyElemChanged(CStyBase*, EStyElemType) override {}
  void OnVarLevel(CStyBase*, BYTE) override {}
  void GetCountInNotes(SCountInNote* pat, int n) override {
    for (int i = 0; i < n; ++i) pat[i] = {42, 90};
  }
  void OnChoVarDurationChanged(CStyBase*) override {}
  BYTE UseStyleSounds() override { return 1; }
  const STrackPreset* GetCountInSound() override { return &m_tSound; }
  DWORD GetCountInTrack() override { return 0; }
  void GetInitialSettings(CStyle*, SStyInitialSettings& rt) override { rt = SStyInitialSettings(); }
  void OnStyElemLamp(CStyle*, int, int) override {}
  BOOL PlayWholeIntro() override { return FALSE; }
  CRTRouter* GetRouter() override { return m_poRouter; }
  CTrackBase* GetOutputTrack(int n) override { return m_poRouter->GetOutputTrack(static_cast<unsigned>(n)); }

  CBenchHandler* m_poHandler = nullptr;
  CArrangerRouter* m_poRouter = nullptr;
  BYTE m_aby[8] = {};
  int8_t m_ach[8] = {8, 8, 8, 8, 8, 8, 8, 8};
  SDrumRemap m_atRemap[15] = {};
  STrackPreset m_tSound = {100, 120, 0, 0};
};

CBenchModule& Kernel() {
  static CBenchModule* s_po = nullptr;
  static const SKernelConfig s_oConfig{};
  if (!s_po) {
    CKernelHostPort::Instance().StartWith(SEngineStartParams{nullptr, 0, 0}, s_oConfig, [] {
      MMainSeqTimer();
      s_po = new CBenchModule();
      CSysApiInstance::Instance().AddModule(s_po);
    });
    s_po->m_poRouter->CreateOutputTracks();
    const BYTE* pkbyList = reinterpret_cast<const BYTE*>("\x01\x02\x10\x40\x50\x51\xFF");
    CStyBase::SetCtrlLists(pkbyList, pkbyList, pkbyList, reinterpret_cast<const BYTE*>("\x40\xFF"), pkbyList);
  }
  return *s_po;
}

void Connect(CStyle& ro, CBenchModule& roModule) {
  ro.SetStyBaseOwner(&roModule);
  ro.SetStyOwner(&roModule);
  ro.SetTrackOwner(&roModule);
  ro.SetWheelProvider(roModule.m_poHandler);
}

void ReportAllocs(benchmark::State& state, std::size_t uBefore) {
  state.counters["allocs"] = static_cast<double>(test::HeapAllocations() - uBefore);
}

// Reading the style resource into an existing style (what every style selection does).
void BM_StyleRead(benchmark::State& state) {
  CBenchModule& roModule = Kernel();
  const std::vector<BYTE> abyRes = MakeStyle();
  CStyle oStyle;
  Connect(oStyle, roModule);
  CBufStream oStream;
  auto Read = [&] {
    oStream.Close();
    oStream.OpenRead(abyRes.data(), static_cast<DWORD>(abyRes.size()));
    benchmark::DoNotOptimize(CDMSerial::ReadObject(&oStyle, oStream));
  };
  Read();
  const std::size_t uBefore = test::HeapAllocations();
  for (auto _ : state) Read();
  ReportAllocs(state, uBefore);
  oStyle.SetWheelProvider(nullptr);
}
BENCHMARK(BM_StyleRead);

// Variation 2, fill 1 and variation 1 pressed and released in turn while the style plays
// in the middle of a measure: each changes at once. The wheel moves on one tick after each
// change, as the engine's next pass would (slots moved within a tick are recycled then).
void BM_ElementChange(benchmark::State& state) {
  CBenchModule& roModule = Kernel();
  const std::vector<BYTE> abyRes = MakeStyle();
  CStyle oStyle;
  Connect(oStyle, roModule);
  CBufStream oStream;
  oStream.OpenRead(abyRes.data(), static_cast<DWORD>(abyRes.size()));
  CDMSerial::ReadObject(&oStyle, oStream);
  oStyle.Start(CSeqBase::startNow);
  CSeqApiInstance::Instance().AdvanceWheelNow(roModule.m_poHandler->GetWheel(), 700);
  const int anElems[] = {elemVariation2, elemFill1, elemVariation1};
  CSeqApi& roApi = CSeqApiInstance::Instance();
  const int nWheel = roModule.m_poHandler->GetWheel();
  auto Change = [&](int n) {
    oStyle.PressStyElem(n);
    oStyle.ReleaseStyElem(n);
    roApi.AdvanceWheelNow(nWheel, 1);
  };
  for (int n : anElems) Change(n);
  std::size_t u = 0;
  const std::size_t uBefore = test::HeapAllocations();
  for (auto _ : state) Change(anElems[u++ % 3]);
  ReportAllocs(state, uBefore);
  oStyle.Pause(0);
  oStyle.SetWheelProvider(nullptr);
}
BENCHMARK(BM_ElementChange);

}  // namespace
