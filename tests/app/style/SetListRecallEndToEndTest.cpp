// A set-list recall through the real engine pump, kernel and arranger: stage 1 asks for the
// recalled style, stage 2 runs on the pump's thread once the arranger has activated it (after
// the style's own data, so the stored values win), stage 3 follows the activation message.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "app/AppReady.h"
#include "app/BoardRoot.h"
#include "app/EnginePump.h"
#include "app/hub/HubPeers.h"
#include "app/synth/SynthPeers.h"
#include "app/tempo/GlobalTempo.h"
#include "audio/fx/CFx.h"
#include "services/SetListControl.h"
#include "services/SetListFiles.h"
#include "tests/app/midi/PumpKit.h"
#include "tests/app/style/StyleKit.h"
#include "app/ProgramSeams.h"
#include "support/app/SeamStandIns.h"

namespace {

std::atomic<std::thread::id> g_tStage2Thread{};
std::atomic<int> g_nStyleUpdates{0};

TEST(SetListRecallEndToEndTest, TheStagesFollowTheStyleActivationAndTheStoredValuesWin) {
  pumpkit::EnterFolderWithOpenPorts("m52600-setlist");
  const std::string sFolder = std::filesystem::current_path().string();
  EXPECT_TRUE(app::setBoardRoot(sFolder.c_str()));  // the recall reads its set-list folder
  ASSERT_NO_FATAL_FAILURE(pumpkit::LoadPopAndWaltzResources(sFolder));
  stylekit::loadPresets(stylekit::styleFile(4), stylekit::keyboardSetFile(0), stylekit::musicStyleFile(0));

  stylekit::Rig oRig;
  test::replaceCorePeers(&app::CorePeers::hub, &app::programHubPeers());
  app::StylePageCalls tPage = test::stylePageStandIns();
  tPage.resetStylePageState = [] { g_nStyleUpdates.fetch_add(1); };
  test::replaceCorePeers(&app::CorePeers::stylePages, tPage);
  app::CorePeers tSetLists = app::corePeers();
  addSetListEntries(tSetLists);
  app::SetListStageCalls tStages = tSetLists.setLists;
  tStages.applySetListStage2 = [] {
    g_tStage2Thread.store(std::this_thread::get_id());
    applySetListStage2();
  };
  test::replaceCorePeers(&app::CorePeers::setLists, tStages);
  app::resetGlobalTempo();
  app::resetStartupFlags();
  setApplicationReady();

  // Set list A-1: style 2 (whose own tempo is 62), a tempo and levels of its own.
  initSetList();
  {
    std::ofstream(setListFilePath(0)) << R"({"SetList Data": {"01_Style Number": 2, "49_Tempo": 97,
      "14_Lower Part Volume": 33, "21_Accompany1 Part Volume": 44, "13_Other Parts Volume": 127,
      "11_Style Volume": 127, "50_Transpose": 3, "34_Upper Parts Octave": 1, "36_Upper1 Part Octave": 2,
      "37_Upper2 Part Octave": -2, "38_Upper3 Part Octave": 1}})";
  }
  tonegen::CToneGenerator& rt = *oRig.hub.tg.tg;
  static audio::CFx* s_poFx = nullptr;
  audio::CFx oFx;  // this thread's: its audio thread
  s_poFx = &oFx;
  app::SynthPeers tSynth = app::programSynthPeers();
  tSynth.effects = [] { return s_poFx; };
  test::replaceCorePeers(&app::CorePeers::synth, tSynth);
  static float s_aafBuses[6][64];
  float* const apfBuses[6] = {s_aafBuses[0], s_aafBuses[1], s_aafBuses[2], s_aafBuses[3], s_aafBuses[4], s_aafBuses[5]};

  app::EnginePump oPump;
  bool bEntered = false;
  std::thread([&] { bEntered = oPump.enter(); }).join();  // recalls the selection: stage 1
  ASSERT_TRUE(bEntered);
  EXPECT_EQ(2, getStyleNumber());
  EXPECT_TRUE(isSetListStage2Pending());
  const uint32_t uStage1Events = rt.queuedEvents(), uStage1Commands = oFx.queuedCommands();
  // The pump cycled one cycle at a time on a thread of its own, the queues drained after each
  // cycle: what one cycle of the recall leaves for the audio thread fits the tone generator's
  // ring and the effect-command ring with room to spare.
  bool bStage2 = false;
  uint32_t uMostEvents = 0, uMostCommands = 0;
  std::thread::id tPump;
  for (int i = 0; i < 2500 && !bStage2; ++i) {
    std::thread oCycle([&] { oPump.cycle(); });
    tPump = oCycle.get_id();
    oCycle.join();
    uMostEvents = std::max(uMostEvents, rt.queuedEvents());
    uMostCommands = std::max(uMostCommands, oFx.queuedCommands());
    oRig.hub.tg.render();
    oFx.process(apfBuses, apfBuses, 64);
    bStage2 = !isSetListStage2Pending() && g_nStyleUpdates.load() > 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(bStage2);
  EXPECT_EQ(tPump, g_tStage2Thread.load());
  std::printf("[burst] a set-list recall: stage 1 %u tone generator events and %u effect commands; one pump cycle "
              "of its activation %u and %u\n", uStage1Events, uStage1Commands, uMostEvents, uMostCommands);
  EXPECT_LT(uMostEvents, uint32_t(tonegen::kTgRingSize / 2));
  EXPECT_LT(uMostCommands, 32u);
  EXPECT_EQ(0u, rt.keptEvents());
  EXPECT_EQ(0u, oFx.keptCommands());
  auto poPumpThread = std::make_unique<pumpkit::PumpThread>(oPump);
  EXPECT_EQ(oRig.program(api::midi::Acc1), stylekit::accProgram(2));
  EXPECT_EQ(33, getPartVolumeSetting(api::midi::Lower));
  EXPECT_EQ(44, getPartVolumeSetting(api::midi::Acc1));
  EXPECT_EQ(3, getTransposeSetting());
  EXPECT_TRUE(isSetListStage3Pending());
  // The octaves as recalled, not as the style's setting left them; a store writes them back.
  EXPECT_EQ(1, getUpperPartsOctave());
  EXPECT_EQ((std::vector<int>{2, -2, 1}), (std::vector<int>{getPartOctaveSetting(0), getPartOctaveSetting(1), getPartOctaveSetting(2)}));
  ASSERT_EQ(0, saveSetList(1));
  {
    std::ifstream oIn(setListFilePath(1));
    const nlohmann::json tData = nlohmann::json::parse(oIn)["SetList Data"];
    EXPECT_EQ(1, tData["34_Upper Parts Octave"]);
    EXPECT_EQ(2, tData["36_Upper1 Part Octave"]);
    EXPECT_EQ(-2, tData["37_Upper2 Part Octave"]);
    EXPECT_EQ(1, tData["38_Upper3 Part Octave"]);
  }

  // The activation message reaches the style page: stage 3 sends the stored tempo and volumes.
  applySetListStage3();
  EXPECT_FALSE(isSetListStage3Pending());
  EXPECT_EQ(97, api::globalTempo::get());
  for (int i = 0; i < 20; ++i) oRig.hub.tg.render();
  EXPECT_EQ(97.0f, float(rt.tempo));
  EXPECT_EQ((44 * 128) >> 7, int(rt.controllers[rt.receiveChannel[api::midi::getTrackNumber(api::midi::Acc1)]][7]));
  poPumpThread.reset();
  s_poFx = nullptr;
  test::replaceCorePeers(&app::CorePeers::synth, app::programSynthPeers());
  test::installStyleStandIns();
}

}  // namespace
