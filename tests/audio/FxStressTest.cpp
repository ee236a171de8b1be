// Parameters, types, variations and tempos posted from several threads against a running
// processor (ThreadSanitizer judges the sharing); afterwards the processor holds the last
// writes.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "audio/FlushDenormals.h"
#include "audio/fx/CFx.h"
#include "tests/audio/FxProcessorKit.h"

namespace {

using namespace audio;

// Keeps the processor running on its own thread, feeding noise into all six buses block after
// block, so that calls from other threads meet a live engine. The constructor starts the loop at
// once; m_run ends it and m_blocks tells waiters how far it has come.
class AudioThread {
 public:
  explicit AudioThread(CFx& fx) : m_fx(fx), m_thread([this] { loop(); }) {}
  ~AudioThread() { stop(); }
  // May be called twice: the test stops the thread itself and the destructor calls again, when
  // joinable() is already false.
  void stop() {
    m_run.store(false);
    if (m_thread.joinable()) m_thread.join();
  }
  // Waits until n more blocks have run.
  void await(uint32_t n) {
    // A block already under way counts, so only n - 1 blocks are certain to start after the call.
    const uint32_t target = m_blocks.load() + n;
    while (m_blocks.load() < target) std::this_thread::yield();
  }

 private:
  void loop() {
    flushDenormalsOnThisThread();
    fxtest::Noise noise(1);
    while (m_run.load()) {
      for (int bus = 0; bus < 6; ++bus)
        for (float& x : m_buses.data[bus]) x = 0.25f * noise.sample();
      m_buses.run(m_fx);
      m_blocks.fetch_add(1);
    }
  }
  CFx& m_fx;
  fxtest::Buses m_buses;
  std::atomic<bool> m_run{true};
  std::atomic<uint32_t> m_blocks{0};
  // Declared last: the loop uses the members above as soon as the thread starts, so they must be
  // constructed first.
  std::thread m_thread;
};

TEST(FxStress, PostedChangesAgainstARunningProcessor) {
  SFxOptions o;
  o.boardRoot = "/nonexistent-board";
  testing::internal::CaptureStdout();
  CFx fx(o);
  testing::internal::GetCapturedStdout();
  AudioThread audio(fx);
  audio.await(2);
  constexpr int kRounds = 3000;
  std::vector<std::thread> posters;
  posters.emplace_back([&] {
    for (int i = 0; i < kRounds; ++i)
      fx.setParam(i & 3, kParamCmnDryWet, i & 63, float(i % 100) / 100.0f);
  });
  posters.emplace_back([&] {
    const int kTypes[] = {0, 16, 52, 100, 44, 87};
    for (int i = 0; i < kRounds / 10; ++i) fx.setEffectType(i & 3, kTypes[i % 6], i & 1);
  });
  posters.emplace_back([&] {
    for (int i = 0; i < kRounds; ++i) fx.setTempo(40.0f + float(i % 200));
  });
  posters.emplace_back([&] {
    for (int i = 0; i < kRounds; ++i) {
      fx.noteOn(0, 60, 100);
      fx.controlChange(0, 64, i & 127);
      fx.noteOff(0, 60, 0);
      fx.setChainLevel(i & 1, i & 127);
      SPackedFxSetting p{};
      // Wraps at 256, so every effect number is posted, each always to slot number & 3: 5 and 261
      // both load number 5 into slot 1.
      p.effectNumber = uint8_t(i);
      fx.loadVariation(i & 3, p);
      if (i % 50 == 0) fx.variations().selectEffectVariation(i & 3, -1);
    }
  });
  // Joined first, so no poster can overwrite the final values below.
  for (std::thread& t : posters) t.join();

  // The last writes: types, then (after their switch) parameters, tempo and chain level.
  const int kFinalTypes[4] = {52, 16, 87, 100};
  for (int s = 0; s < 4; ++s) fx.setEffectType(s, kFinalTypes[s], 1);
  audio.await(40);
  for (int s = 0; s < 4; ++s) fx.setParam(s, kParamCmnDryWet, 0, 0.1f * float(s + 1));
  fx.setTempo(123.0f);
  fx.setChainLevel(1, 64);
  audio.await(3);
  // Joining the audio thread orders its writes before the reads below.
  audio.stop();

  for (int s = 0; s < 4; ++s) {
    EXPECT_EQ(kFinalTypes[s], fx.program(s).effectNumber);
    EXPECT_EQ(fx.dsp(s, getFxDspIndex(kFinalTypes[s])), fx.activeDsp(s));
    // Each slot has its own value, 0.1 to 0.4, so a mix-up between slots shows.
    EXPECT_FLOAT_EQ(0.1f * float(s + 1), fx.activeDsp(s)->getParam(kParamCmnDryWet)) << s;
  }
  EXPECT_EQ(123.0f, fx.tempo());
  // Chain 1 is read back through slot 2, where level 64 gives 0.25.
  EXPECT_EQ(0.25f, fx.chainLevel(2));
  EXPECT_FALSE(fx.commandsPending());
}

}  // namespace
