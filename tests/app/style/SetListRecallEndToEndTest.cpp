// A set-list recall through the real engine pump, kernel and arranger: stage 1 asks for the
// recalled style, stage 2 runs on the pump's thread once the arranger has activated it (after
// the style's own data, so the stored values win), stage 3 follows the activation message.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "Drivers/MIDIDriver/MIDIConfig.h"
#include "app/BoardRoot.h"
#include "app/ChordVariationResources.h"
#include "app/EnginePump.h"
#include "app/Startup.h"
#include "app/hub/HubPeers.h"
#include "app/tempo/GlobalTempo.h"
#include "services/SetListControl.h"
#include "services/SetListFiles.h"
#include "stylefix/ChoVarFile.h"
#include "stylefix/DemoStyles.h"
#include "tests/app/style/StyleKit.h"

namespace {

// The pump's working directory holds a configuration with device 0, so its ports open; it is
// the board root as well, whose set-list folder the recall reads.
std::string EnterBoardWithOpenPorts() {
  static char s_szFolder[] = "/tmp/m52600-setlistXXXXXX";
  EXPECT_NE(nullptr, mkdtemp(s_szFolder));
  EXPECT_EQ(0, chdir(s_szFolder));
  std::atexit([] { std::filesystem::remove_all(s_szFolder); });
  std::FILE* pFile = std::fopen(CMIDIConfig::FileName().c_str(), "w");
  EXPECT_NE(nullptr, pFile);
  std::fputs("MIDI In Device ID=0\nMIDI Out Device ID=0\n", pFile);
  std::fclose(pFile);
  EXPECT_TRUE(app::setBoardRoot(s_szFolder));
  return s_szFolder;
}

std::atomic<std::thread::id> g_tStage2Thread{};
std::atomic<int> g_nStyleUpdates{0};

class CPumpThread {
 public:
  explicit CPumpThread(app::EnginePump& ro) : m_ro(ro), m_oThread([this] {
    while (!m_bStop.load()) {
      m_ro.cycle();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }) {}
  ~CPumpThread() {
    m_bStop = true;
    m_oThread.join();
  }
  std::thread::id id() const { return m_oThread.get_id(); }

 private:
  app::EnginePump& m_ro;
  std::atomic<bool> m_bStop{false};
  std::thread m_oThread;
};

TEST(SetListRecallEndToEndTest, TheStagesFollowTheStyleActivationAndTheStoredValuesWin) {
  const std::string sFolder = EnterBoardWithOpenPorts();
  stylefix::CChoVarFile oResources;
  oResources.AddResource(stylefix::kPopStyleName, stylefix::MakePopStyle().Build());
  oResources.AddResource(stylefix::kWaltzStyleName, stylefix::MakeWaltzStyle().Build());
  ASSERT_TRUE(oResources.WriteFile(sFolder + "/cv.bin"));
  api::chordVariation::initializeChordVariation();
  ASSERT_EQ(2, api::chordVariation::appendChordVariationResource((sFolder + "/cv.bin").c_str()));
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
      "11_Style Volume": 127, "50_Transpose": 3}})";
  }
  app::EnginePump oPump;
  ASSERT_TRUE(oPump.enter());  // recalls the selection: stage 1
  EXPECT_EQ(2, getStyleNumber());
  EXPECT_TRUE(isSetListStage2Pending());
  auto poPumpThread = std::make_unique<CPumpThread>(oPump);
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
