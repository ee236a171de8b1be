// A style chosen by the script or by MIDI in, through the real engine pump, kernel and
// arranger: once the arranger has activated the style, updateStyleData runs on the pump's
// thread and the style parts, the keyboard parts, the effects and the tempo follow it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

#include "app/AppReady.h"
#include "app/EngineCallbacks.h"
#include "app/EnginePump.h"
#include "app/hub/HubPeers.h"
#include "app/sequencer/SongSequencer.h"
#include "app/tempo/GlobalTempo.h"
#include "audio/fx/CFx.h"
#include "tests/app/midi/PumpKit.h"
#include "tests/app/style/StyleKit.h"
#include "ui/core/PageId.h"
#include "ui/PageManager.h"
#include "app/ProgramSeams.h"
#include "support/app/SeamStandIns.h"

namespace {

using stylekit::accProgram;
using stylekit::styleProgram;

std::atomic<std::thread::id> g_tStyleThread{};
std::atomic<int> g_nStyleUpdates{0};
audio::CFx* g_poFx = nullptr;

// The effect slots' numbers of the style's group (slots 0-1) and of its setting 0 (2-3).
constexpr uint8_t kaSlotEffects[4] = {52, 16, 41, 43};

presetfix::CStylePerformanceFile Styles() {
  presetfix::CStylePerformanceFile t = stylekit::styleFile(4);  // resources 0 (Pop), 1 (Waltz), 0, 1
  for (size_t s = 0; s < t.performances.size(); ++s) {
    presetfix::SStylePerformance& r = t.performances[s];
    r.pxs[0].tracks[1].velocityLow = uint8_t(10 + s);  // the hub's Upper1 answers from it
    r.effectGroup[1] = kaSlotEffects[0];
    r.effectGroup[19] = kaSlotEffects[1];
    r.pxs[0].effectGroup[1] = kaSlotEffects[2];
    r.pxs[0].effectGroup[19] = kaSlotEffects[3];
  }
  return t;
}

// Renders the tone generator (this thread is its audio thread) until the count of style
// updates passes `after` and the condition holds, or five seconds pass.
template <class Condition>
bool WaitFor(stylekit::Rig& roRig, int nAfter, Condition fnCondition) {
  static float s_aafBuses[6][64];
  float* const apfBuses[6] = {s_aafBuses[0], s_aafBuses[1], s_aafBuses[2], s_aafBuses[3], s_aafBuses[4], s_aafBuses[5]};
  for (int i = 0; i < 2500; ++i) {
    roRig.hub.tg.render();
    g_poFx->process(apfBuses, apfBuses, 64);  // this thread built it: its audio thread
    if (g_nStyleUpdates.load() > nAfter && fnCondition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

TEST(StyleEndToEndTest, AStyleChosenByTheScriptOrByMidiInIsAppliedOnThePumpsThreadOnceActivated) {
  pumpkit::EnterFolderWithOpenPorts("m52600-style");
  const std::string sFolder = std::filesystem::current_path().string();
  ASSERT_NO_FATAL_FAILURE(pumpkit::LoadPopAndWaltzResources(sFolder));
  stylekit::loadPresets(Styles(), stylekit::keyboardSetFile(0), stylekit::musicStyleFile(0));

  stylekit::Rig oRig;
  test::replaceCorePeers(&app::CorePeers::hub, &app::programHubPeers());  // the hub's own peers: selections reach style selection
  delete m52600::ui::changePage(m52600::ui::PageId_Style, nullptr);  // MIDI in is routed there
  audio::CFx oFx;
  g_poFx = &oFx;
  app::SynthPeers tSynth = app::programSynthPeers();
  tSynth.effects = [] { return g_poFx; };
  test::replaceCorePeers(&app::CorePeers::synth, tSynth);
  app::StylePageCalls tPage = test::stylePageStandIns();
  tPage.resetStylePageState = [] {
    g_tStyleThread.store(std::this_thread::get_id());
    g_nStyleUpdates.fetch_add(1);
  };
  test::replaceCorePeers(&app::CorePeers::stylePages, tPage);
  app::resetGlobalTempo();

  app::resetStartupFlags();
  setApplicationReady();
  app::EnginePump oPump;
  ASSERT_TRUE(oPump.enter());
  auto poPumpThread = std::make_unique<pumpkit::PumpThread>(oPump);

  const struct {
    const char* what;
    void (*select)();
  } kaSelections[] = {
      {"the script", [] { api::style::changeStyleData(1); }},
      {"MIDI in, bank 32/0 program 1 on channel 2", [] {
         const uint8_t kaby[3][3] = {{0xB1, 0, 32}, {0xB1, 32, 0}, {0xC1, 1, 0}};
         for (int i = 0; i < 3; ++i) api::midi::routeKeyboardMidiInput(api::midi::Source_Midi, kaby[i], i < 2 ? 3 : 2);
       }},
  };
  for (const auto& rk : kaSelections) {
    SCOPED_TRACE(rk.what);
    // From style 0 first.
    int nUpdates = g_nStyleUpdates.load();
    std::thread([] { api::style::changeStyleData(0); }).join();
    ASSERT_TRUE(WaitFor(oRig, nUpdates, [&] { return oRig.program(api::midi::Acc1) == accProgram(0); }));
    EXPECT_EQ(0, getStyleNumber());

    nUpdates = g_nStyleUpdates.load();
    std::thread(rk.select).join();
    EXPECT_EQ(1, getStyleNumber());
    ASSERT_TRUE(WaitFor(oRig, nUpdates, [&] {
      return oRig.program(api::midi::Acc1) == accProgram(1) && oRig.upper1Program() == styleProgram(1, 0);
    }));
    EXPECT_EQ(poPumpThread->id(), g_tStyleThread.load());
    EXPECT_EQ(1, getCurrentStyleRequest());
    tonegen::CToneGenerator& rt = *oRig.hub.tg.tg;
    const int nAcc1 = rt.receiveChannel[api::midi::getTrackNumber(api::midi::Acc1)];
    EXPECT_EQ(90, int(rt.controllers[nAcc1][7]));  // the fixture's Acc1 volume
    EXPECT_EQ(90, getPartVolumeSetting(api::midi::Acc1));
    EXPECT_EQ(styleProgram(1, 0), oRig.upper1Program());
    EXPECT_EQ(11, int(app::hub::hubState().rt[api::midi::RtUpper1].velocityLow));
    EXPECT_EQ(50, getEffect1Send(api::midi::Upper1));
    EXPECT_EQ(-1, getEffect1Variation());
    for (int nSlot = 0; nSlot < 4; ++nSlot)
      EXPECT_EQ(kaSlotEffects[nSlot], oFx.variations().savedDefault(nSlot).packed.effectNumber) << nSlot;
    EXPECT_EQ(61, api::globalTempo::get());
    EXPECT_EQ(61.0f, float(rt.tempo));
  }
  // The pump cycled one cycle at a time (on a thread of its own), the queues drained after
  // each cycle: what one cycle of a style activation leaves for the audio thread fits the tone
  // generator's ring and the effect-command ring with room to spare.
  poPumpThread.reset();
  oRig.hub.tg.render();
  std::thread([] { api::style::changeStyleData(0); }).join();
  const int nUpdates = g_nStyleUpdates.load();
  uint32_t uMostEvents = 0, uMostCommands = 0;
  tonegen::CToneGenerator& rt = *oRig.hub.tg.tg;
  for (int i = 0; i < 2500 && (g_nStyleUpdates.load() == nUpdates || i < 50); ++i) {
    std::thread([&] { oPump.cycle(); }).join();
    uMostEvents = std::max(uMostEvents, rt.queuedEvents());
    uMostCommands = std::max(uMostCommands, oFx.queuedCommands());
    WaitFor(oRig, -1, [] { return true; });  // one block of each
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_GT(g_nStyleUpdates.load(), nUpdates);
  std::printf("[burst] one pump cycle of a style activation: %u tone generator events, %u effect commands\n",
              uMostEvents, uMostCommands);
  EXPECT_LT(uMostEvents, uint32_t(tonegen::kTgRingSize / 2));
  EXPECT_LT(uMostCommands, 32u);
  EXPECT_EQ(0u, rt.keptEvents());
  EXPECT_EQ(0u, oFx.keptCommands());
  // The arranger's sequencer took the last style's tempo (style 0's 60).
  EXPECT_EQ(60, app::sequencer::songSequencer().tempo());
  g_poFx = nullptr;
  test::replaceCorePeers(&app::CorePeers::synth, app::programSynthPeers());
}

}  // namespace
