// The engine's diagnostic path: straight to the sink outside the tick, queued inside it and
// written out by Drain, in order; what does not fit is dropped, counted and reported.
#include "Varix/Kernel/Utils/DiagnosticRing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Varix/Interfaces/TMI/DiagnosticSink.h"
#include "Varix/Interfaces/TMI/KernelHostPort.h"
#include "Varix/Kernel/ModBase/SystemApi.h"
#include "support/AllocCounter.h"

namespace {
// Keeps a copy of each text it is handed, so a test can compare them after the ring has reused its
// space.
class CListSink : public IDiagnosticSink {
 public:
  void Write(const char* pszText) override { m_vTexts.emplace_back(pszText); }
  std::vector<std::string> m_vTexts;
};

// Each test runs with its own sink in the one shared port. Texts still queued from before are
// drained first, while the earlier sink is installed, so they can't turn up in this test's list.
struct DiagnosticRing : testing::Test {
  void SetUp() override {
    Port().DrainDiagnostics();
    m_poPrevious = Port().SetDiagnosticSink(&m_oSink);
  }
  // The earlier sink must be back before m_oSink is destroyed, or the port would keep a pointer to
  // a dead object.
  void TearDown() override { Port().SetDiagnosticSink(m_poPrevious); }
  static CKernelHostPort& Port() { return CKernelHostPort::Instance(); }

  CListSink m_oSink;
  IDiagnosticSink* m_poPrevious = nullptr;
};
}  // namespace

TEST_F(DiagnosticRing, OutsideTheTickATextGoesStraightToTheSink) {
  CSystemApi::Print("CTest::Outside - %d and %s\n", 7, "seven");
  EXPECT_EQ((std::vector<std::string>{"CTest::Outside - 7 and seven\n"}), m_oSink.m_vTexts);
}

TEST_F(DiagnosticRing, InsideTheTickTextsWaitForDrainAndKeepTheirOrder) {
  // The count is compared before the drain, since the list sink allocates for each text it stores.
  const std::size_t uBefore = test::HeapAllocations();
  {
    const CDiagnosticRing::CTickScope oTick;
    for (int i = 0; i < 3; ++i) CSystemApi::Print("CTest::Inside - text %d\n", i);
  }
  EXPECT_EQ(uBefore, test::HeapAllocations()) << "queueing allocates nothing";
  EXPECT_TRUE(m_oSink.m_vTexts.empty());
  Port().DrainDiagnostics();
  EXPECT_EQ((std::vector<std::string>{"CTest::Inside - text 0\n", "CTest::Inside - text 1\n", "CTest::Inside - text 2\n"}),
            m_oSink.m_vTexts);
  Port().DrainDiagnostics();
  EXPECT_EQ(3u, m_oSink.m_vTexts.size()) << "each text goes out once";
}

// Each text takes 100 places, so kSize / 100 of them fit and the remaining 5 are refused. The sink
// then gets the texts that fitted plus one report line, which makes dwFits + 1 entries with the
// report last.
TEST_F(DiagnosticRing, TextsThatDoNotFitAreDroppedCountedAndReported) {
  const std::string sText(99, 'x');  // 100 places with its zero
  const DWORD dwFits = CDiagnosticRing::kSize / 100;
  // The port's drop count runs on from test to test, so only the difference is compared.
  const DWORD dwDroppedBefore = Port().GetDroppedDiagnosticCount();
  {
    const CDiagnosticRing::CTickScope oTick;
    for (DWORD dw = 0; dw < dwFits + 5; ++dw) CSystemApi::Print("%s", sText.c_str());
  }
  EXPECT_EQ(dwDroppedBefore + 5, Port().GetDroppedDiagnosticCount());
  Port().DrainDiagnostics();
  ASSERT_EQ(dwFits + 1, m_oSink.m_vTexts.size());
  EXPECT_EQ(sText, m_oSink.m_vTexts[dwFits - 1]);
  EXPECT_EQ("CDiagnosticRing::Drain - 5 diagnostic text(s) dropped\n", m_oSink.m_vTexts.back());
  // The ring is empty again and takes texts as before; the drop is reported once.
  m_oSink.m_vTexts.clear();
  {
    const CDiagnosticRing::CTickScope oTick;
    CSystemApi::Print("after\n");
  }
  Port().DrainDiagnostics();
  EXPECT_EQ((std::vector<std::string>{"after\n"}), m_oSink.m_vTexts);
}

// At most kMaxText - 1 characters survive, the last place being kept for the zero. The first print
// goes straight out and the second through the ring, and both must be cut alike.
TEST_F(DiagnosticRing, ALongTextIsCutToTheLongestKept) {
  const std::string sLong(2 * CDiagnosticRing::kMaxText, 'y');
  CSystemApi::Print("%s", sLong.c_str());
  {
    const CDiagnosticRing::CTickScope oTick;
    CSystemApi::Print("%s", sLong.c_str());
  }
  Port().DrainDiagnostics();
  ASSERT_EQ(2u, m_oSink.m_vTexts.size());
  for (const std::string& rs : m_oSink.m_vTexts) EXPECT_EQ(sLong.substr(0, CDiagnosticRing::kMaxText - 1), rs);
}

// The application drains from a thread of its own while the pump queues.
TEST_F(DiagnosticRing, ADrainOnAnotherThreadGetsEveryTextThatWasNotDropped) {
  constexpr int knTexts = 2000;
  const DWORD dwDroppedBefore = Port().GetDroppedDiagnosticCount();
  std::atomic<bool> bDone{false};
  // While this thread runs it may be writing to m_oSink, so the list isn't read until after the
  // join.
  std::thread oDrain([&] {
    while (!bDone.load()) Port().DrainDiagnostics();
  });
  {
    const CDiagnosticRing::CTickScope oTick;
    for (int i = 0; i < knTexts; ++i) CSystemApi::Print("%d\n", i);
  }
  bDone.store(true);
  oDrain.join();
  // Picks up what was queued after the other thread's last drain.
  Port().DrainDiagnostics();
  const DWORD dwDropped = Port().GetDroppedDiagnosticCount() - dwDroppedBefore;
  int nLast = -1, nTexts = 0;
  for (const std::string& rs : m_oSink.m_vTexts) {
    // Report lines hold no number at their start and would make std::stoi throw.
    if (rs.rfind("CDiagnosticRing::Drain", 0) == 0) continue;
    const int n = std::stoi(rs);
    EXPECT_GT(n, nLast);
    nLast = n;
    ++nTexts;
  }
  // Each text either arrived or was counted as dropped; gaps in the numbers are allowed, but a
  // repeat or a step back isn't.
  EXPECT_EQ(knTexts, nTexts + int(dwDropped));
}
