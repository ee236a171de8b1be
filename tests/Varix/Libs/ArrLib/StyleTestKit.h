/*
 * Drives a CStyle through ticks that the test chooses and lets the test see what the style
 * reported or queued. SetUp starts the kernel and builds the router, its tracks and the owner;
 * Load then creates the style, connects it and reads its data; Start and Advance move it on. The
 * style calls back into CStyTestOwner, which answers from public fields and stores lamp and
 * element reports in others. Fields that shape the starting state are therefore set before Load.
 * TearDown takes things apart in the opposite direction, style first and router last.
 */
#pragma once
// A style in a running kernel: the fixture style read from its resource bytes, the
// sequencer's CommonWheel as its wheel, an arranger router's tracks as its tracks, and an
// owner that records lamps and element changes. Nothing flushes the router: what the
// style plays stays queued on the tracks until a test takes it.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "Varix/Kernel/MemStreams/BufStream.h"
#include "Varix/Kernel/Modules/SeqTimer/SeqApi.h"
#include "Varix/Libs/ArrLib/Style.h"
#include "Varix/Modules/Arranger/ArrRouterBase.h"
#include "stylefix/DemoStyles.h"
#include "support/Seq/SeqKernel.h"
#include "support/TrackTestKit.h"

namespace stytest {

// 0xFF closes each of the three lists, as SetCtrlLists is given the arrays without counts; new
// entries go before it.
const BYTE kabyReadList[] = {1, 2, 16, 64, 80, 81, 0xFF};
const BYTE kabyElemList[] = {1, 2, 16, 64, 71, 74, 80, 81, 0xFF};
const BYTE kabyChordList[] = {64, 0xFF};

class CStyTestOwner : public IStyBaseOwner, public IStyOwner, public ITrackOwner, public ITransportListener {
 public:
  explicit CStyTestOwner(CArrangerRouter& roRouter) : m_roRouter(roRouter) {}
  virtual ~CStyTestOwner() = default;

  void GetStyleContext(CStyBase*, SStyleContext& rt) override {
    rt.m_oChord = CChord::NoChord();
    // The context gets pointers into this owner, so later changes to the arrays show through, and
    // the owner must outlive any use of the context.
    rt.m_pbyKeyRangeEnable = m_abyKeyRangeEnable;
    rt.m_pchTransposeWindow = m_achWindow;
    rt.m_patDrumRemap = m_atDrumRemap;
  }
  void OnStyElemChanged(CStyBase*, EStyElemType e) override { m_anElemChanges.push_back(e); }
  void OnVarLevel(CStyBase*, BYTE) override {}
  void GetCountInNotes(SCountInNote* pat, int n) override {
    const SCountInNote kat[4] = {{42, 90}, {42, 90}, {36, 127}, {42, 127}};
    // At most four notes are written; with a larger n, the entries past the fourth keep what the
    // caller had there.
    for (int i = 0; i < n && i < 4; ++i) pat[i] = kat[i];
  }
  void OnChoVarDurationChanged(CStyBase*) override {}
  BYTE UseStyleSounds() override { return m_byUseStyleSounds; }
  const STrackPreset* GetCountInSound() override { return &m_tCountInSound; }
  DWORD GetCountInTrack() override { return 0; }

  void GetInitialSettings(CStyle*, SStyInitialSettings& rt) override { rt = m_tSettings; }
  // Keeps the last state per element, zeros included. Lit() filters those out, so element 0 at 3
  // and element 6 at 0 read as element 0 alone.
  void OnStyElemLamp(CStyle*, int e, int s) override { m_anLamps[e] = s; }
  BOOL PlayWholeIntro() override { return m_bPlayWholeIntro; }

  CRTRouter* GetRouter() override { return nullptr; }
  CTrackBase* GetOutputTrack(int n) override { return m_roRouter.GetOutputTrack(static_cast<unsigned>(n)); }

  void OnStarted(CSeqBase*) override {}
  void OnPaused(CSeqBase*) override {}
  void OnRepositioned(CSeqBase*) override {}
  void OnSought(CSeqBase*, TTICK) override {}

  // The lit lamps as the reports left them.
  std::map<int, int> Lit() const {
    std::map<int, int> o;
    for (const auto& r : m_anLamps)
      if (r.second != 0) o.insert(r);
    return o;
  }

  CArrangerRouter& m_roRouter;
  BYTE m_abyKeyRangeEnable[8] = {};
  int8_t m_achWindow[8] = {8, 8, 8, 8, 8, 8, 8, 8};
  SDrumRemap m_atDrumRemap[15] = {};
  BYTE m_byUseStyleSounds = 0;
  STrackPreset m_tCountInSound = {100, 120, 0, 0};
  SStyInitialSettings m_tSettings;
  BOOL m_bPlayWholeIntro = FALSE;
  std::map<int, int> m_anLamps;
  std::vector<int> m_anElemChanges;
};

// Fixture Pop with variations 2 and 3 as copies of variation 1.
inline stylefix::CStyleBuilder MakeFourElemStyle() {
  stylefix::CStyleBuilder oBuilder = stylefix::MakePopStyle();
  for (stylefix::EStyElem e : {stylefix::elemVariation2, stylefix::elemVariation3}) {
    stylefix::SElementDesc tCopy = oBuilder.ElementAt(stylefix::elemVariation1);
    stylefix::SElementDesc& rt = oBuilder.Element(e);
    // The target's own type is saved into the copy before the whole element is overwritten; the
    // other way round, variations 2 and 3 would carry variation 1's type.
    tCopy.byType = rt.byType;
    rt = tCopy;
  }
  return oBuilder;
}

class StyleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_poModule = &seqtest::StartSeqKernel();
    m_poRouter = new CArrangerRouter(m_poModule);
    m_poRouter->CreateOutputTracks();
    m_poOwner = new CStyTestOwner(*m_poRouter);
    CStyBase::SetCtrlLists(kabyReadList, kabyElemList, kabyElemList, kabyChordList, kabyReadList);
  }
  void TearDown() override {
    if (m_poStyle) {
      // Playback stops before the release, because a CVariator asserts when it is released while
      // playing. The outer condition covers tests that load no style.
      if (m_poStyle->IsPlaying()) m_poStyle->Pause(0);
      m_poStyle->SetWheelProvider(nullptr);
      m_poStyle->ReleaseResource();
      delete m_poStyle;
    }
    // What is still queued goes back to the pool while the router that holds the tracks still
    // exists.
    for (int t = 0; t < 8; ++t) TakeTrack(t);
    delete m_poOwner;
    delete m_poRouter;
  }

  // Call it once per test: a second call would replace m_poStyle without deleting the first style.
  // The bytes and the stream are members, so they outlast this function.
  void Load(const stylefix::CStyleBuilder& rkoBuilder) {
    m_abyRes = rkoBuilder.Build();
    m_poStyle = new CStyle;
    m_poStyle->SetStyBaseOwner(m_poOwner);
    m_poStyle->SetStyOwner(m_poOwner);
    m_poStyle->SetTrackOwner(m_poOwner);
    m_poStyle->SetTransportListener(m_poOwner);
    ASSERT_TRUE(m_poStyle->SetWheelProvider(m_poModule->m_poHandler));
    m_oStream.OpenRead(m_abyRes.data(), static_cast<DWORD>(m_abyRes.size()));
    // ReadObject fills the object it is given; the same pointer coming back is taken as success.
    ASSERT_EQ(CDMSerial::ReadObject(m_poStyle, m_oStream), m_poStyle);
  }
  void Start() { ASSERT_TRUE(m_poStyle->Start(CSeqBase::startNow)); }
  void Advance(TTICK tTicks) {
    CSeqApi& roApi = CSeqApiInstance::Instance();
    ASSERT_TRUE(roApi.AdvanceWheelNow(m_poModule->m_poHandler->GetWheel(), tTicks));
  }
  // What a track queued since the last call, given back to the pool.
  tracktest::Msgs TakeTrack(int nTrack) {
    CTrackBase* poTrack = m_poRouter->GetOutputTrack(static_cast<unsigned>(nTrack));
    return tracktest::ReadAndFree(poTrack->TakePending());
  }

  seqtest::CTestModule* m_poModule = nullptr;
  CArrangerRouter* m_poRouter = nullptr;
  CStyTestOwner* m_poOwner = nullptr;
  CStyle* m_poStyle = nullptr;
  std::vector<uint8_t> m_abyRes;
  CBufStream m_oStream;
};

}  // namespace stytest
