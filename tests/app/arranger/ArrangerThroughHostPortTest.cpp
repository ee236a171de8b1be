// The commands through the real host port, the engine pump and the arranger: a tempo that
// the arranger's clock takes, and a variation that changes what the style plays.
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "Drivers/MIDIDriver/MIDIConfig.h"
#include "OS/Cfg/Adapters/ResManAdapter.h"
#include "Varix/Interfaces/TMI/KernelHostPort.h"
#include "Varix/Kernel/Modules/SeqTimer/SeqApi.h"
#include "app/ChordVariationResources.h"
#include "app/EnginePump.h"
#include "app/arranger/ChordVariationCommands.h"
#include "stylefix/ChoVarFile.h"
#include "stylefix/DemoStyles.h"
#include "tests/app/midi/HubKit.h"
#include "tests/app/midi/PumpKit.h"

namespace {

namespace cv = api::chordVariation;

// Fixture Pop with a second variation whose bass takes program 40.
constexpr uint8_t kVariation2BassProgram = 40;
void StartWithTwoVariations(const SEngineStartParams&) {
  stylefix::CStyleBuilder oBuilder = stylefix::MakePopStyle();
  const stylefix::SElementDesc tFirst = oBuilder.Element(stylefix::elemVariation1);
  stylefix::SElementDesc& rtSecond = oBuilder.Element(stylefix::elemVariation2);
  const uint8_t byType = rtSecond.byType;
  rtSecond = tFirst;
  rtSecond.byType = byType;
  rtSecond.atTrackPreset[stylefix::trkBass].byProgram = kVariation2BassProgram;
  pumpkit::StartWithStyle(oBuilder.Build());
}

TEST(ArrangerThroughHostPort, TempoReachesTheArrangerAndAVariationChangesWhatItPlays) {
  pumpkit::EnterFolderWithOpenPorts("m52600-arrcmd");
  pumpkit::FakeClock oClock;
  hubkit::Rig r(true, &oClock);
  app::EnginePump oPump(&StartWithTwoVariations);
  ASSERT_TRUE(oPump.enter());
  const auto Run = [&](int nMs) {
    for (int i = 0; i < nMs / 2; ++i) {
      oClock.sleepMs(2);
      oPump.cycle();
      r.tg.render();
    }
  };
  Run(20);
  // Resource 0, through the command lock and the host port like every command.
  SEngineStartParams tSaved = chordVariationResources;
  chordVariationResources.m_dwEntryCount = 1;
  cv::styleSelect(0);
  chordVariationResources = tSaved;
  Run(20);
  cv::tempoChange(200);
  Run(20);
  CSeqApiInstance& roSeq = CSeqApiInstance::Instance();
  EXPECT_EQ(60000000u / 200, roSeq.GetTempo(roSeq.FindWheel("CommonWheel")));
  cv::function(0);
  for (uint8_t by : {48, 52, 55}) r.key(0x90, by, 100);
  Run(2000);
  std::string sOut = r.midiOut();
  EXPECT_NE(sOut.find("98 "), std::string::npos) << "the bass plays";
  EXPECT_EQ(sOut.find("C8 28"), std::string::npos) << sOut;
  cv::variation(1);
  Run(4000);
  sOut = r.midiOut();
  EXPECT_NE(sOut.find("C8 28"), std::string::npos) << "variation 2's bass program: " << sOut.substr(0, 400);
  cv::function(1);
  Run(4000);
  oPump.exit();
}

// A script reloads the chord-variation table while a style plays on the pump: each change
// waits for the pump's next cycle, the array the kernel addresses never moves, the slot the
// playing style holds keeps its bytes, and rows appended meanwhile become lockable. The style
// goes on playing (ThreadSanitizer checks the sharing).
TEST(ArrangerThroughHostPort, TheResourceTableChangesWhileAStylePlays) {
  pumpkit::EnterFolderWithOpenPorts("m52600-cvload");
  stylefix::CChoVarFile oFile;
  oFile.AddResource(stylefix::kPopStyleName, stylefix::MakePopStyle().Build());
  oFile.AddResource(stylefix::kWaltzStyleName, stylefix::MakeWaltzStyle().Build());
  ASSERT_TRUE(oFile.WriteFile("cv.bin"));
  cv::initializeChordVariation();
  ASSERT_EQ(2, cv::appendChordVariationResource("cv.bin"));
  pumpkit::FakeClock oClock;
  hubkit::Rig r(true, &oClock);
  app::EnginePump oPump;  // the built-in start, with the application's table
  ASSERT_TRUE(oPump.enter());
  const auto Run = [&](int nMs) {
    for (int i = 0; i < nMs / 2; ++i) {
      oClock.sleepMs(2);
      oPump.cycle();
      r.tg.render();
    }
  };
  Run(20);
  const ResManAdapter::SResEntry* const ptRows = chordVariationResources.m_ptEntries;
  cv::styleSelect(0);
  Run(20);
  cv::function(0);
  for (uint8_t by : {48, 52, 55}) r.key(0x90, by, 100);
  Run(2000);
  const std::string sOut = r.midiOut();
  ASSERT_NE(sOut.find("98 "), std::string::npos) << "the bass plays: " << sOut.substr(0, 300);
  ASSERT_TRUE(CKernelHostPort::Instance().IsResourceHeld(&ptRows[0]));

  std::atomic<bool> bDone{false};
  std::atomic<int> nBad{0};
  std::thread oScript([&] {
    for (int i = 0; i < 20; ++i) {
      cv::initializeChordVariation();
      if (cv::rowCount() != 0) ++nBad;
      if (cv::appendChordVariationResource("cv.bin") != 2) ++nBad;
      if (cv::appendChordVariationResource("cv.bin") != 2) ++nBad;  // rows 2 and 3: new to the kernel
      cv::styleSelect(3);
      cv::styleSelect(0);
    }
    bDone = true;
  });
  while (!bDone.load()) Run(2);
  oScript.join();
  EXPECT_EQ(0, nBad.load());
  EXPECT_EQ(4u, cv::rowCount());
  EXPECT_EQ(ptRows, chordVariationResources.m_ptEntries);
  Run(1000);
  EXPECT_NE(r.midiOut().find("98 "), std::string::npos) << "the bass plays on";
  // The rows appended while the engine ran are the kernel's too (this thread is the pump's).
  ResManAdapter::CTinyResTable& roTable = ResManAdapter::CTinyResTable::Instance();
  ResManAdapter::tHRES hRes = nullptr;
  ASSERT_EQ(0, roTable.LockRes(2, 0, 3, hRes));
  EXPECT_EQ(ptRows[3].m_pbyData, roTable.GetResPtr(hRes));
  roTable.UnlockRes(hRes);
  EXPECT_EQ(1, roTable.LockRes(2, 0, 4, hRes));
  cv::function(1);
  Run(100);
  oPump.exit();
}

}  // namespace
