// The arranger module's configuration and links: the "PLAYWHOLEINTRO" option as Prepare reads
// it, seen through the element commands and lamps, and the "ArrEventsProcRT" interface link
// delivering its events to a receiver of its own.
#include "Varix/Modules/Arranger/ArrangerModule.h"

#include <string>

#include "ArrangerTestKit.h"
#include "Varix/Kernel/ModBase/OutLinkIfc.h"
#include "Varix/Modules/Arranger/ArrEventsProcRT.h"

using namespace arrtest;

namespace {

constexpr DWORD BeatMs(DWORD dwBeat) { return 2 + 500 * dwBeat; }

struct SOptionCase {
  const char* m_pszName;
  const char* m_pszOption;  // null: no option list
  BYTE m_byFlag;
};
const SOptionCase kaOptionCases[] = {
    {"Absent", nullptr, 0},
    {"Yes", "PLAYWHOLEINTRO=YES", 1},
    {"LowerCase", "PLAYWHOLEINTRO=yes", 0},
    {"Longer", "PLAYWHOLEINTRO=YESS", 0},
    {"OtherKey", "PLAYWHOLEINTROS=YES", 0},
};

class PlayWholeIntroOption : public testing::TestWithParam<SOptionCase> {};

// Intro 1 (one bar) selected while stopped, then variation 1 pressed early in it: with the flag
// the change waits for the intro's end, without it the variation takes over at once.
TEST_P(PlayWholeIntroOption, DecidesWhetherTheIntroPlaysToItsEnd) {
  const SOptionCase& rk = GetParam();
  const char* const apszOptions[] = {rk.m_pszOption, nullptr};
  CArrangerKit oKit(rk.m_pszOption ? apszOptions : nullptr);
  EXPECT_EQ(rk.m_byFlag, oKit.Handler().GetPlayWholeIntroFlag());
  ASSERT_EQ(1, oKit.SelectStyle(kbyPopRow, kbyPopColumn));
  ASSERT_EQ(0, oKit.SendValue(arrElemPress, elemIntro1));
  ASSERT_EQ(0, oKit.SendValue(arrElemRelease, elemIntro1));
  ASSERT_EQ(0, oKit.SendValue(arrStartNow, 0));
  oKit.TickTo(BeatMs(0) + 100);
  oKit.m_poProbe->m_vSignals.clear();
  ASSERT_EQ(0, oKit.SendValue(arrElemPress, elemVariation1));
  ASSERT_EQ(0, oKit.SendValue(arrElemRelease, elemVariation1));
  // Lamp signals, state + 256 x element: waiting keeps the intro's lamps (variation 1 is its
  // return variation, lit already); at once, variation 1 plays on and the intro goes out.
  const std::vector<DWORD> vWaits{}, vAtOnce{0x004, 0x400};
  EXPECT_EQ(rk.m_byFlag ? vWaits : vAtOnce, oKit.m_poProbe->Values(COutLinkArrSignalRT::sigElemLamp));
  EXPECT_EQ(rk.m_byFlag ? elemIntro1 : elemVariation1, oKit.Style().GetCurrStyElemType());
  oKit.TickTo(BeatMs(4));
  EXPECT_EQ(elemVariation1, oKit.Style().GetCurrStyElemType());
}

INSTANTIATE_TEST_SUITE_P(Table, PlayWholeIntroOption, testing::ValuesIn(kaOptionCases),
                         [](const testing::TestParamInfo<SOptionCase>& ro) { return std::string(ro.param.m_pszName); });

// A receiver of the arranger's events on a level of its own, so that calls come as messages.
class CEventsTask : public CTask, public IArrEventsProcRT {
 public:
  explicit CEventsTask(CModule* poModule) : CTask(poModule, "EventsProbe", 4, kTaskMessageOnly, kMsgIdAny) {
    RegisterIfc(static_cast<IArrEventsProcRT*>(this));
  }
  using CTask::Exec;
  void Event0() override { m_vCalls.push_back("0"); }
  void Event1(const void* pvData, DWORD dwLength) override {
    const BYTE* pkby = static_cast<const BYTE*>(pvData);
    m_vCalls.push_back("1:" + std::string(pkby, pkby + dwLength));
  }
  void Event2() override { m_vCalls.push_back("2"); }
  std::vector<std::string> m_vCalls;
};

TEST(ArrangerModule, MarshalledEventsReachTheReceiverWithTheirData) {
  CArrangerKit oKit;
  CArrangerModule* poModule = static_cast<CArrangerModule*>(CKernel::GetModules()->FindModule("Arranger"));
  CEventsTask* poReceiver = new CEventsTask(poModule);
  poModule->AddTask(poReceiver);
  auto* poLink = static_cast<COutLinkIfc<IArrEventsProcRT>*>(oKit.Handler().FindOutLink("ArrEventsProcRT"));
  ASSERT_NE(nullptr, poLink);
  poLink->Connect(poReceiver, 0);
  const char acData[] = "chords";
  poLink->GetMarshaller().Event1(acData, 6);
  poLink->GetMarshaller().Event2();
  EXPECT_TRUE(poReceiver->m_vCalls.empty());  // buffered for the receiver's level
  oKit.TickTo(2);
  EXPECT_EQ((std::vector<std::string>{"1:chords", "2"}), poReceiver->m_vCalls);
  // The handler raises event 0 for each reposition the style reports (its own and its
  // chord-variation player's).
  poReceiver->m_vCalls.clear();
  ASSERT_EQ(1, oKit.SelectStyle(kbyPopRow, kbyPopColumn));
  ASSERT_EQ(0, oKit.SendValue(arrStartNow, 0));
  oKit.TickTo(300);
  ASSERT_EQ(0, oKit.SendValue(arrSeek, 768));
  oKit.TickTo(304);
  ASSERT_FALSE(poReceiver->m_vCalls.empty());
  EXPECT_EQ(std::vector<std::string>(poReceiver->m_vCalls.size(), "0"), poReceiver->m_vCalls);
}

}  // namespace
