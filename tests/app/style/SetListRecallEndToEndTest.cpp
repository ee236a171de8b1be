// A set-list recall through the real engine pump, kernel and arranger: stage 1 asks for the
// recalled style, stage 2 runs on the pump's thread once the arranger has activated it (after
// the style's own data, so the stored values win), stage 3 follows the activation message.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "app/BoardRoot.h"
#include "app/EnginePump.h"
#include "app/Startup.h"
#include "app/hub/HubPeers.h"
#include "app/tempo/GlobalTempo.h"
#include "services/SetListControl.h"
#include "services/SetListFiles.h"
#include "tests/app/midi/PumpKit.h"
#include "tests/app/style/StyleKit.h"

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
  app::hub::installHubPeers(nullptr);
  app::StylePageSeam tPage{};
  tPage.resetStylePageState = [] { g_nStyleUpdates.fetch_add(1); };
  app::installStylePageSeam(tPage);
  installSetListSeams();
  app::SetListStageSeam tStages = app::setListStageSeam();
  tStages.applySetListStage2 = [] {
    g_tStage2Thread.store(std::this_thread::get_id());
    applySetListStage2();
  };
  app::installSetListStageSeam(tStages);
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
  app::EnginePump oPump;
  ASSERT_TRUE(oPump.enter());  // recalls the selection: stage 1
  EXPECT_EQ(2, getStyleNumber());
  EXPECT_TRUE(isSetListStage2Pending());
  auto poPumpThread = std::make_unique<pumpkit::PumpThread>(oPump);
  bool bStage2 = false;
  for (int i = 0; i < 2500 && !bStage2; ++i) {
    oRig.hub.tg.render();
    bStage2 = !isSetListStage2Pending() && g_nStyleUpdates.load() > 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(bStage2);
  EXPECT_EQ(poPumpThread->id(), g_tStage2Thread.load());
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
  tonegen::CToneGenerator& rt = *oRig.hub.tg.tg;
  EXPECT_EQ(97.0f, float(rt.tempo));
  EXPECT_EQ((44 * 128) >> 7, int(rt.controllers[rt.receiveChannel[api::midi::getTrackNumber(api::midi::Acc1)]][7]));
  poPumpThread.reset();
  app::resetStyleSeams();
}

}  // namespace
