// Chord recognition and the translator in the built-in configuration, driven only through
// the host port: keys on channel 1 in, chord feedback on channel 6 and the UI chord message out.
#include <gtest/gtest.h>

#include <vector>

#include "Varix/Interfaces/TMI/KernelHostPort.h"
#include "Varix/Kernel/ModBase/KernelConfig.h"
#include "Varix/Kernel/ModBase/SystemApi.h"
#include "Varix/Modules/ChordRec/ChordRec.h"
#include "Varix/Modules/ChordRec/ChordRecUi.h"
#include "Varix/Modules/ChordRec/RecTask.h"
#include "Varix/Modules/GenManV2/GM2Module.h"
#include "support/DiagnosticCapture.h"
#include "support/HostPortKit.h"
#include "support/RecordingEngineHooks.h"

namespace {

// A root-position chord word without tensions.
DWORD Word(int iType, int iRoot) { return CChord(CChord::EChordType(iType), BYTE(iRoot), BYTE(iRoot)).GetWord(); }

void RegisterChordModules() {
  RegisterChordRecFactory();
  RegisterGenManV2Factory();
}

class ChordRecHostPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::CaptureDiagnostics();  // the missing arranger's rows are reported
    m_roPort.StartConfigured(SEngineStartParams{nullptr, 0, 0}, SKernelConfig::BuiltIn(), &RegisterChordModules);
    test::CapturedDiagnostics();
    ASSERT_TRUE(m_roPort.IsStarted());
  }
  void TearDown() override {
    m_roPort.Stop();
  }
  void Put(const std::vector<int>& raiBytes) {
    for (int i : raiBytes) m_roPort.PutMidiInByte(BYTE(i));
  }
  // One pump cycle: 2 ms later, then what came out.
  std::vector<int> Cycle() {
    m_roPort.Tick(m_dwNow += 2);
    return test::DrainMidiOut();
  }

  CKernelHostPort& m_roPort = CKernelHostPort::Instance();
  test::RecordingUiRoot m_oUi;
  DWORD m_dwNow = 0;
};

TEST_F(ChordRecHostPortTest, CMajorTriadGivesChordFeedbackAndOneUiMessage) {
  const int iLevelMs = CSystemApi::Get().GetLevelPeriodMs(2);
  ASSERT_GT(iLevelMs, 0);
  const int nWindowRuns = std::max(1, 30 / iLevelMs);
  Put({0x90, 48, 100, 0x90, 52, 100, 0x90, 55, 100});

  std::vector<int> aiOut;
  int nCycles = 0;
  while (aiOut.empty() && nCycles < 500) {
    aiOut = Cycle();
    ++nCycles;
  }
  const std::vector<int> aiFeedback = {0xB5, 85, 0, 0xB5, 85, 32, 0xB5, 85, 48, 0xB5, 85, 64};
  EXPECT_EQ(aiOut, aiFeedback);
  // Each cycle is one kernel tick; level 2 runs once every divider ticks. The chord comes
  // once the window's level runs have passed, plus the few ticks that MIDI in and out take.
  const int nDivider = iLevelMs / m_roPort.GetLevelTickMs();
  const int nLevelRuns = nCycles / std::max(1, nDivider);
  EXPECT_GE(nLevelRuns, nWindowRuns);
  EXPECT_LE(nLevelRuns, nWindowRuns + 2);

  for (int i = 0; i < 100; ++i) EXPECT_TRUE(Cycle().empty());
  ASSERT_EQ(m_oUi.m_vEntries.size(), 1u);
  EXPECT_EQ(m_oUi.m_vEntries[0].kind, ui_core::Message_Chord);
  EXPECT_EQ(m_oUi.m_vEntries[0].value, 0u);
  // The UI reads the word later through the pointer; it is still the current chord.
  EXPECT_EQ(ReadPostedChord(reinterpret_cast<const void*>(m_oUi.m_vEntries[0].param)), 0x00000000u);
  // The word goes with the kernel: a message handled after the stop reads nothing.
  m_roPort.Stop();
  uint32_t uWord = 1;
  EXPECT_FALSE(ui_core::readPostedChord(m_oUi.m_vEntries[0].param, uWord));
  EXPECT_EQ(1u, uWord);
}

TEST_F(ChordRecHostPortTest, CommandsOnChannel6ReachChordRecognition) {
  // Bass inversion on, then an E-first C major: C major over E.
  Put({0xB5, 82, 125});
  Cycle();
  Put({0x90, 52, 90, 0x90, 55, 90, 0x90, 60, 90});
  std::vector<int> aiOut;
  for (int i = 0; i < 100; ++i) {
    const std::vector<int> ai = Cycle();
    aiOut.insert(aiOut.end(), ai.begin(), ai.end());
  }
  const std::vector<int> aiFeedback = {0xB5, 85, 0, 0xB5, 85, 32, 0xB5, 85, 52, 0xB5, 85, 64};
  EXPECT_EQ(aiOut, aiFeedback);

  // Memory off and release: the no-chord word goes out.
  Put({0xB5, 82, 62, 0x80, 52, 0, 0x80, 55, 0, 0x80, 60, 0});
  aiOut.clear();
  for (int i = 0; i < 200; ++i) {
    const std::vector<int> ai = Cycle();
    aiOut.insert(aiOut.end(), ai.begin(), ai.end());
  }
  const std::vector<int> aiNoChord = {0xB5, 85, 31};
  EXPECT_EQ(aiOut, aiNoChord);
  EXPECT_EQ(m_oUi.m_vEntries.size(), 2u);
}

// A chord held still for seconds keeps its keys in the engine: changing one key then gives
// the chord of the keys held, not of the new key alone. Mode 0, as the application sets it,
// names one key alone as its major chord.
TEST_F(ChordRecHostPortTest, AChordHeldThroughAPauseChangesByOneKey) {
  const auto* pkoTask = static_cast<const CRecTask*>(CSystemApi::Get().FindTask("ChordRec", "ChordRecTask"));
  ASSERT_TRUE(pkoTask);
  const CChordRecognizer& rkoRec = pkoTask->GetRecognizer();
  auto HoldFor = [&](DWORD dwMs) {
    for (const DWORD dwEnd = m_dwNow + dwMs; m_dwNow < dwEnd;) Cycle();
  };
  Put({0xB5, 82, 80});  // recognition mode 0
  Put({0x90, 48, 100, 0x90, 52, 100, 0x90, 55, 100});
  HoldFor(3000);
  EXPECT_EQ(Word(0, 0), rkoRec.GetCurrentChord().GetWord());
  Put({0x80, 55, 64, 0x90, 57, 100});  // G to A: A minor
  HoldFor(3000);
  EXPECT_EQ(Word(7, 9), rkoRec.GetCurrentChord().GetWord());
  Put({0x80, 57, 64, 0x90, 55, 100});  // A to G: C major again
  HoldFor(300);
  EXPECT_EQ(Word(0, 0), rkoRec.GetCurrentChord().GetWord());
  EXPECT_EQ(3, rkoRec.GetKeys().GetNotes().GetCount());
}

// Full-keyboard analysis is switched without a value; recognition still takes the item.
TEST_F(ChordRecHostPortTest, FullKeyboardCommandsSwitchAnalysis) {
  const auto* pkoTask = static_cast<const CRecTask*>(CSystemApi::Get().FindTask("ChordRec", "ChordRecTask"));
  ASSERT_TRUE(pkoTask);
  Put({0xB5, 82, 121});
  Cycle();
  EXPECT_TRUE(pkoTask->GetRecognizer().GetSettings().m_bFullKeyboard);
  Put({0xB5, 82, 57});
  Cycle();
  EXPECT_FALSE(pkoTask->GetRecognizer().GetSettings().m_bFullKeyboard);
}

}  // namespace
