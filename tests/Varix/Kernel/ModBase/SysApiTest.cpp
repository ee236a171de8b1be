/*
 * Tests the system API that modules call: ids, config values, lookups by name, registration of
 * APIs and drivers, level queries and trace records. The fixture starts one module with an
 * out-link on Src and a periodic task Dst, and its init callback logs the current module text for
 * a later test. Error texts are checked through the diagnostic capture, change records through a
 * copy of the trace ring.
 */
#include <gtest/gtest.h>

#include "Varix/Interfaces/TMI/Driver.h"
#include "Varix/Interfaces/TMI/KernelHostPort.h"
#include "Varix/Kernel/ModBase/Kernel.h"
#include "Varix/Kernel/ModBase/OutLinkMono.h"
#include "Varix/Kernel/ModBase/SysApiInstance.h"
#include "Varix/Kernel/Utils/KernelTraceStore.h"
#include "support/DiagnosticCapture.h"
#include "support/KernelHarness.h"

using test::Log;

namespace {

constexpr WORD kId = 0x8001;

class CApiA : public CApiBase {};

class SysApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both tasks are on level 2, so a connection from Src to Dst is direct.
    m_oSpec.m_vTasks = {{"Src", 2, kTaskMessageOnly, kId, 1}, {"Dst", 2, kTaskPeriodic, kId, 1}};
    m_oSpec.m_fnOnInit = [](test::CTestModule& ro) {
      ro.Task("Src")->Add(new COutLinkMono(ro.Task("Src"), "Out", 0, kId));
      char szText[64];
      // Has to be asked during init, because outside a module's phase the answer is only "Unknown
      // module".
      CSystemApi::Get().GetCurrentModuleText(szText, sizeof(szText));
      Log().push_back(szText);
    };
    test::StartKernel({{"TestFactory", "Mod", &m_oSpec}});
  }
  void TearDown() override { test::StopKernel(); }

  // Everything in the trace ring, texts separated by '|'.
  static std::string TraceRing() {
    // Reading takes characters out, so a copy is drained and the real ring keeps its contents.
    TCircBufFixed<char, 16> oCopy = CKernelHostPort::Instance().GetTraceStore()->GetRing();
    std::string s;
    while (oCopy.GetCount()) {
      // Records end in a zero character, which becomes '|' to make the borders visible in a
      // string.
      const char c = oCopy.Get();
      s += c ? c : '|';
    }
    return s;
  }

  test::SModuleSpec m_oSpec;
};

}  // namespace

// Needs a process in which nobody has drawn a number yet. The two counters are separate: ids begin
// at 1, sequence numbers at 0.
TEST(SysApiUniqueIdTest, IdsStartAtOneAndCountAcrossAllCallers) {
  CSystemApi& roSys = CSystemApi::Get();
  EXPECT_EQ(1u, roSys.GetUniqueID());
  EXPECT_EQ(2u, roSys.GetUniqueID());
  EXPECT_EQ(0u, roSys.NextSequenceNumber());
  EXPECT_EQ(1u, roSys.NextSequenceNumber());
}

TEST_F(SysApiTest, ConfigValuesMatchWholeKeysOnly) {
  CSystemApi& roSys = CSystemApi::Get();
  EXPECT_STREQ("DrumModeAndProgramDepending", roSys.GetConfigValue("RTRouterMTEvalStrat"));
  EXPECT_STREQ("ON", roSys.GetConfigValue("DEBUG"));
  EXPECT_EQ(nullptr, roSys.GetConfigValue("DEBU"));
  EXPECT_EQ(nullptr, roSys.GetConfigValue("PLAYWHOLEINTRO"));
  EXPECT_EQ(nullptr, roSys.GetConfigValue(nullptr));
  // Filled beforehand to show that a failed lookup empties the buffer and does not leave the old
  // text.
  char szOut[8] = "junk";
  EXPECT_FALSE(roSys.GetConfigOption("INTROFILLSTART", szOut, sizeof(szOut)));
  EXPECT_STREQ("", szOut);
  EXPECT_TRUE(roSys.GetConfigOption("AllowLoopFillOnVarDoubleClick", szOut, sizeof(szOut)));
  EXPECT_STREQ("Yes", szOut);
}

TEST_F(SysApiTest, ConnectByNamesWithMissingOrNullNamesMakesNoLink) {
  CSystemApi& roSys = CSystemApi::Get();
  EXPECT_EQ(CON_NO_CONNECTION, roSys.ConnectByNames("Mod", "Src", "Out", "Mod", "Nobody", 0));
  EXPECT_EQ(CON_NO_CONNECTION, roSys.ConnectByNames("Mod", "Src", nullptr, "Mod", "Dst", 0));
  EXPECT_EQ(0, roSys.FindOutLink("Mod", "Src", "Out")->GetLinks().GetCount());
  EXPECT_EQ(CON_DIRECT, roSys.ConnectByNames("Mod", "Src", "Out", "Mod", "Dst", 0));
  EXPECT_NE(nullptr, roSys.FindLink("Mod", "Src", "Out", "Mod", "Dst"));
}

TEST_F(SysApiTest, DisconnectWithNullNamesPrintsItsTexts) {
  CSystemApi& roSys = CSystemApi::Get();
  test::CaptureDiagnostics();
  EXPECT_EQ(FALSE, roSys.DisconnectByNames("Mod", nullptr, "Out", "Mod", "Dst", 0));
  EXPECT_EQ(FALSE, roSys.DisconnectAllByNames(nullptr, "Src", "Out"));
  EXPECT_EQ("Disconnect error: null parameter passed!\nDisconnectAll error: null parameter passed!\n",
            test::CapturedDiagnostics());
}

TEST_F(SysApiTest, ApisAndDriversRegisterOnceAndReplaceByName) {
  CSysApiInstance& roSys = CSysApiInstance::Instance();
  // Static because the API list keeps the address beyond the test body, and the stop in TearDown
  // still calls the registered API.
  static CApiA s_oA, s_oB;
  test::CaptureDiagnostics();
  roSys.RegisterApi("A", &s_oA);
  roSys.RegisterApi("A", &s_oA);
  roSys.RegisterApi("A", &s_oB);
  IDriver* poD1 = new IDriver("D");
  IDriver* poD2 = new IDriver("D");
  roSys.RegisterDriver(poD1);
  roSys.RegisterDriver(poD1);
  roSys.RegisterDriver(poD2);
  // The first registration is silent. The same pointer again is reported as already registered,
  // another object under the same name as a replacement.
  EXPECT_EQ("API <A> already registered!\nReplacing API <A>!\nDriver <D> already registered!\nReplacing driver <D>!\n",
            test::CapturedDiagnostics());
  EXPECT_EQ(&s_oB, roSys.GetApi("A"));
  EXPECT_EQ(1, roSys.GetDriverCount());
  EXPECT_EQ(poD2, roSys.FindDriver("D"));
  EXPECT_EQ(nullptr, roSys.GetDriver(1));
  EXPECT_EQ(FALSE, roSys.RegisterDriver(nullptr));
  EXPECT_EQ(TRUE, roSys.UnregisterDriver(poD2));
  EXPECT_EQ(0, roSys.GetDriverCount());
  // Unregistering gives the driver back to the caller, so the test has to delete it.
  delete poD2;
}

TEST_F(SysApiTest, DriversAreUnregisteredInReverseOrder) {
  CSystemApi& roSys = CSystemApi::Get();
  IDriver* poFirst = new IDriver("First");
  roSys.RegisterDriver(poFirst);
  roSys.RegisterDriver(new IDriver("Second"));
  // First has index 0 while the last index is 1, so the assertion fails. The parentheses are
  // escaped because the text is a regular expression.
  EXPECT_DEATH(roSys.UnregisterDriver(poFirst), "nIndex == m_aDrivers.GetCount\\(\\) - 1");
}

TEST_F(SysApiTest, LevelQueries) {
  CSystemApi& roSys = CSystemApi::Get();
  EXPECT_EQ(10, roSys.GetLevelPeriodMs(2));
  EXPECT_EQ(0, roSys.GetLevelPeriodMs(8));
  EXPECT_EQ(1, roSys.IsLevelUnlocked(2));
  EXPECT_EQ(0, roSys.IsLevelUnlocked(8));
  EXPECT_EQ(1, roSys.AreLevelsEnabled());
  EXPECT_FALSE(roSys.CanReenter(1));  // no level runs
  std::vector<int> vAnswers;
  test::FindRecTask("Mod", "Dst")->m_fnOnExec = [&](test::CRecTask&) {
    // Asked from inside Dst, so level 2 is running: entering 2 again is refused, while 1 and 3 are
    // allowed.
    vAnswers = {roSys.GetRunningLevel(), roSys.CanReenter(1), roSys.CanReenter(2), roSys.CanReenter(3)};
  };
  test::Tick();
  // The extra parentheses keep the macro from splitting its arguments at the commas in the braces.
  EXPECT_EQ((std::vector<int>{2, 1, 0, 1}), vAnswers);
}

TEST_F(SysApiTest, CurrentModuleTextNamesTheModuleAndPhase) {
  EXPECT_EQ("Mod::Setup()", Log().front());
  char szText[32];
  CSystemApi::Get().GetCurrentModuleText(szText, sizeof(szText));
  EXPECT_STREQ("Unknown module", szText);
}

// Once started, every change of the module graph leaves a record in the trace ring.
TEST_F(SysApiTest, ChangeRecordsGoToTheTraceRing) {
  // The ring may already hold records from the start, so only what follows this length is
  // compared.
  const std::string sBefore = TraceRing();
  CSystemApi::Get().ConnectByNames("Mod", "Src", "Out", "Mod", "Dst", 0);
  CSystemApi::Get().ConnectByNames("Mod", "Src", "Out", "Mod", "Dst", 0);
  CSystemApi::Get().TraceNumbersText(2, 12, std::string(80, 'x').c_str());
  // The first connect records the module name, the repeated one its refusal. Of the 80 x only 57
  // remain: with 5 characters in front, the line feed and the closing zero, the record is 64 long.
  EXPECT_EQ("2\f12\rMod\n|Unknown module (Already Connected)|2\f12\r" + std::string(57, 'x') + "\n|",
            TraceRing().substr(sBefore.size()));
  CSystemApi::Get().TraceNumbersText(2, 12, "50%s%n");  // a name is never a format
  const std::string sLiteral = "2\f12\r50%s%n\n|";
  EXPECT_EQ(sLiteral, TraceRing().substr(TraceRing().size() - sLiteral.size()));
  // The comma operator makes TraceF run before the ring is read. The record is 8 characters with
  // its separator, which is the length of the tail compared.
  EXPECT_EQ("8\f3\f8\r\n|", (CSystemApi::Get().TraceF("%d\f%d\r", 3, 8), TraceRing().substr(TraceRing().size() - 8)));
}
