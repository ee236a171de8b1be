// The commands through the real host port, the engine pump and the arranger: a tempo that
// the arranger's clock takes, and a variation that changes what the style plays.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

#include "Drivers/MIDIDriver/MIDIConfig.h"
#include "OS/Cfg/Adapters/ResManAdapter.h"
#include "Varix/Interfaces/TMI/KernelHostPort.h"
#include "Varix/Kernel/Modules/SeqTimer/SeqApi.h"
#include "app/ChordVariationResources.h"
#include "app/EnginePump.h"
#include "app/arranger/ChordVariationCommands.h"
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

}  // namespace
