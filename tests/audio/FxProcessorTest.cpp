// The effects processor: type-change timeline, chain and main mix, modulation sources from
// MIDI and tempo, programs at the switch, commands from other threads, argument ranges.
#include "audio/fx/CFx.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "Utility/RealTimeThread.h"
#include "audio/FlushDenormals.h"
#include "audio/fx/CFxThruDsp.h"
#include "support/AllocCounter.h"
#include "tests/audio/FxProcessorKit.h"

namespace {

using namespace audio;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A thru class that remembers the parameter writes and tempos it was given, without
// allocating. Its table decodes byte 0 x 0.02 into ID 40 and (byte 1 - 50) x 0.01 into ID 41,
// so packed bytes can put values outside 0..1 into a program.
class RecordingDsp : public CFxThruDsp {
 public:
  struct Write {
    int id;
    float v;
  };
  using CFxThruDsp::CFxThruDsp;
  float setParam(int id, int offset, float v) override {
    if (count < kMax) writes[count++] = Write{id, v};
    return CFxThruDsp::setParam(id, offset, v);
  }
  void setTempo(int offset, float bpm) override {
    lastTempo = bpm;
    CFxThruDsp::setTempo(offset, bpm);
  }
  void process(const float* const* in, const SFxStereoOut* out, int frames, int index) override {
    ++blocks;
    CFxThruDsp::process(in, out, frames, index);
  }
  SFxConvTable conversionTable() const override {
    static const SFxConvRow kRows[] = {
        {kConvByte, 0, 0xFF, 0, 0, 0, 0.02f, 40, "kParamTestA"},
        {kConvByte, 1, 0xFF, 0, 0, -50, 0.01f, 41, "kParamTestB"},
    };
    return SFxConvTable{kRows, 2};
  }
  // The values written to an ID, oldest first.
  std::vector<float> valuesOf(int id) const {
    std::vector<float> v;
    for (int i = 0; i < count; ++i)
      if (writes[i].id == id) v.push_back(writes[i].v);
    return v;
  }
  void forget() { count = 0; }

  static constexpr int kMax = 4096;
  Write writes[kMax];
  int count = 0;
  int blocks = 0;
  float lastTempo = 0.0f;
};

std::unique_ptr<CFxDsp> MakeRecording(int index, SFxWorkBuffer* buffer, uint32_t sets) {
  if (index == kFxDspNoEffect) return createFxDsp(index, buffer, sets);
  return std::unique_ptr<CFxDsp>(new RecordingDsp(buffer, sets));
}

SFxOptions Recording() {
  SFxOptions o;
  o.boardRoot = "/nonexistent-board";
  o.createDsp = MakeRecording;
  return o;
}

class FxProcessor : public testing::Test {
 protected:
  FxProcessor() : fx(Recording()) { flushDenormalsOnThisThread(); }
  RecordingDsp& rec(int slot, int effectNumber) {
    return static_cast<RecordingDsp&>(*fx.dsp(slot, getFxDspIndex(effectNumber)));
  }
  float peakOf(int slot) const {
    float p = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
      for (int i = 0; i < kFxBlockFrames; ++i) p = std::fmax(p, std::fabs(fx.slotReturn(slot, ch)[i]));
    return p;
  }
  // Runs n blocks with a constant on bus 0; settles the slot's current effect.
  void run(int n = 1) {
    for (int i = 0; i < n; ++i) {
      buses.fill(0, 0.5f);
      buses.run(fx);
    }
  }

  CFx fx;
  fxtest::Buses buses;
};

TEST_F(FxProcessor, FirstBlockLoadsTheInitProgram) {
  EXPECT_STREQ("Init Program", fx.program(0).name);
  EXPECT_EQ(0, fx.fadeCounter(0));
  run();
  for (int s = 0; s < kFxSlots; ++s) {
    EXPECT_EQ(-64, fx.fadeCounter(s));
    CFxDsp* d = fx.activeDsp(s);
    EXPECT_EQ(d, fx.dsp(s, kFxDspNoEffect));
    EXPECT_EQ(1.0f, d->getParam(kParamCmnDryWet));
    EXPECT_EQ(0.5f, d->getParam(kParamCmnDMod0Amount + 8));
    EXPECT_EQ(0.0f, d->getParam(kParamCmnDMod0Value));  // not 0.5: the program holds 0
    EXPECT_FLOAT_EQ(0.777778f, d->getParam(kParamCmnInputLevel));  // the image's value
  }
}

// Per block after a change: fade counter, whether the old effect still runs, whether the
// return is silent, and the new effect's mute target.
struct TimelineRow {
  int block;
  int counter;
  bool fading;
  bool silent;
  float muteTarget;
};

void ExpectTimeline(FxProcessor& t, CFx& fx, RecordingDsp& next, const std::vector<TimelineRow>& rows,
                    const std::function<void()>& runBlock, const std::function<float()>& peak) {
  int block = 0;
  for (const TimelineRow& r : rows) {
    while (block < r.block) runBlock(), ++block;
    EXPECT_EQ(r.counter, fx.fadeCounter(0)) << "block " << r.block;
    EXPECT_EQ(r.fading, fx.fadingDsp(0) != nullptr) << "block " << r.block;
    if (r.silent) EXPECT_LT(peak(), 1e-6f) << "block " << r.block;  // below -120 dBFS
    else EXPECT_GT(peak(), 0.0f) << "block " << r.block;
    EXPECT_EQ(r.muteTarget, next.getParam(kParamCmnMute)) << "block " << r.block;
  }
  (void)t;
}

TEST_F(FxProcessor, TypeChangeFadesSwitchesAndReleases) {
  fx.setEffectType(0, 52, 0);  // the program, so the mute is released explicitly
  run(40);
  ASSERT_NEAR(0.5f * 0.777778f * 0.777778f, fx.slotReturn(0, 0)[63], 1e-3);
  RecordingDsp& next = rec(0, 43);
  fx.setEffectType(0, 43, 0);
  const std::vector<TimelineRow> rows = {
      {1, 576, true, false, 0.0f},  {5, 320, true, false, 0.0f},  {10, 0, true, false, 0.0f},
      {11, -64, false, true, 0.0f}, {12, -128, false, false, 0.0f}, {20, -640, false, false, 0.0f},
      {21, -640, false, false, 0.0f}};
  ExpectTimeline(*this, fx, next, rows, [this] { run(); }, [this] { return peakOf(0); });
  EXPECT_EQ(fx.activeDsp(0), &next);
  EXPECT_EQ(43, fx.program(0).effectNumber);
  EXPECT_NE(fx.dsp(0, getFxDspIndex(52))->workBuffer(), next.workBuffer());
}

TEST_F(FxProcessor, SameTypeAgainRestartsAfterTheFade) {
  fx.setEffectType(0, 52, 0);
  run(40);
  RecordingDsp& same = rec(0, 52);
  fx.setEffectType(0, 52, 0);
  // The effect fades as its own successor: muted until nine blocks after the switch.
  const std::vector<TimelineRow> rows = {
      {1, 576, true, false, 1.0f}, {10, 0, true, false, 1.0f}, {11, -64, false, true, 1.0f},
      {19, -576, false, true, 1.0f}, {20, -640, false, true, 0.0f}, {21, -640, false, false, 0.0f}};
  ExpectTimeline(*this, fx, same, rows, [this] { run(); }, [this] { return peakOf(0); });
}

TEST_F(FxProcessor, SecondChangeDuringAFadeReplacesTheTarget) {
  fx.setEffectType(0, 52, 1);
  run(40);
  RecordingDsp& b = rec(0, 43);
  RecordingDsp& c = rec(0, 44);
  fx.setEffectType(0, 43, 1);
  run(3);
  fx.setEffectType(0, 44, 1);
  run(1);
  EXPECT_EQ(384, fx.fadeCounter(0));  // the fade went on
  run(7);
  EXPECT_EQ(-64, fx.fadeCounter(0));
  EXPECT_EQ(&c, fx.activeDsp(0));
  EXPECT_EQ(0, b.blocks);
  run(2);
  EXPECT_EQ(2, c.blocks);
  EXPECT_EQ(44, fx.program(0).effectNumber);
}

// Posted from another thread while the audio thread owns the processor: applied when the
// next block starts, so the fade starts in that block.
TEST_F(FxProcessor, ChangeFromAnotherThreadFadesFromTheNextBlock) {
  std::thread audio([this] { run(); });
  audio.join();
  fx.setEffectType(0, 43, 1);
  EXPECT_TRUE(fx.commandsPending());
  EXPECT_EQ(0, fx.program(0).effectNumber);
  std::thread next([this] { run(); });
  next.join();
  EXPECT_FALSE(fx.commandsPending());
  EXPECT_EQ(576, fx.fadeCounter(0));
  EXPECT_EQ(43, fx.program(0).effectNumber);
}

// While the audio thread is stalled the engine pump never waits for it: what finds the ring
// full is kept and applied in order at the next block, and only what finds the overflow full
// is lost.
TEST_F(FxProcessor, AFullCommandRingKeepsWhatFollowsWithoutWaitingForTheAudioThread) {
  constexpr int kPosted = 64 + 512 + 2;
  std::atomic<bool> ran{false}, done{false}, gaveUp{false};
  // The audio thread runs one block, then stalls while the poster (alive beside it, so a
  // thread of its own) posts.
  std::thread audio([&] {
    run();
    ran = true;
    while (!done) {
      if (gaveUp) run();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  while (!ran) std::this_thread::yield();
  std::thread poster([&] {
    realtime::setThisThreadNeverWaits(true);  // the engine pump's
    for (int i = 0; i < kPosted; ++i) fx.setTempo(40.0f + float(i % 200));
    done = true;
  });
  for (int i = 0; i < 5000 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(done) << "the poster waited for the audio thread";
  gaveUp = true;
  poster.join();
  audio.join();
  EXPECT_EQ(512u, fx.keptCommands());
  EXPECT_EQ(2u, fx.droppedCommands());
  EXPECT_EQ(576u, fx.mostQueuedCommands());
  std::thread next([this] { run(); });
  next.join();
  EXPECT_FALSE(fx.commandsPending());
  EXPECT_EQ(40.0f + float(575 % 200), fx.tempo());  // the last one kept
}

TEST_F(FxProcessor, ChainLevels) {
  const struct { int pair; int level; float expected; } kCases[] = {
      {0, 127, 0.5f}, {0, 64, 0.25f}, {1, 0, 0.0f}, {1, 300, 0.5f}, {0, -4, 0.0f}};
  for (const auto& c : kCases) {
    fx.setChainLevel(c.pair, c.level);
    EXPECT_EQ(c.expected, fx.chainLevel(2 * c.pair)) << c.level;
    EXPECT_EQ(c.expected, fx.chainLevel(2 * c.pair + 1)) << c.level;
  }
  fx.setChainLevel(1, 0);
  fx.setChainLevel(2, 127);
  fx.setChainLevel(-1, 127);
  EXPECT_EQ(0.0f, fx.chainLevel(2));
  EXPECT_EQ(0.0f, fx.chainLevel(0));
  // Slot 1's return (both channels) x 0.25 adds into slot 0's send.
  fx.setEffectType(1, 100, 1);
  fx.setChainLevel(0, 64);
  for (int i = 0; i < 40; ++i) {
    buses.clear();
    buses.fill(1, 0.4f);
    buses.run(fx);
  }
  const float ret = fx.slotReturn(1, 0)[63];
  EXPECT_GT(ret, 0.1f);
  EXPECT_NEAR(2 * 0.25f * ret, buses.data[0][63], 1e-6);
  EXPECT_NEAR(0.0f, buses.data[2][63], 1e-9);
}

TEST_F(FxProcessor, MainMixIsLimited) {
  const struct { float dry; float expected; } kCases[] = {
      {3.0f, 0.995f}, {-3.0f, -0.995f}, {0.5f, 0.4975f}, {kNaN, 0.0f},
      {std::numeric_limits<float>::infinity(), 0.995f}};
  for (const auto& c : kCases) {
    buses.clear();
    buses.fill(4, c.dry);
    buses.fill(5, c.dry);
    buses.run(fx);
    EXPECT_FLOAT_EQ(c.expected, buses.data[4][10]) << c.dry;
    EXPECT_FLOAT_EQ(c.expected, buses.data[5][63]) << c.dry;
  }
}

// Sources 1-4 on the four modulation slots of slot 0, the note sources on slot 1.
class FxModulation : public FxProcessor {
 protected:
  void SetUp() override {
    fx.setEffectType(0, 43, 1);
    fx.setEffectType(1, 44, 1);
    run(12);
    fx.setGroupChannel(0, 3);
    for (int n = 0; n < 4; ++n) assign(0, n, n + 1);
    dsp0().forget();
  }
  void assign(int slot, int n, int source) {
    fx.setParam(slot, kParamCmnDMod0Source + 4 * n, 0, (float(source) + 0.5f) / 28.0f);
  }
  RecordingDsp& dsp0() { return rec(0, 43); }
  RecordingDsp& dsp1() { return rec(1, 44); }
  std::vector<float> slotValues(RecordingDsp& d, int n) { return d.valuesOf(kParamCmnDMod0Value + 4 * n); }
};

TEST_F(FxModulation, GatesTriggersAndTheDamper) {
  using V = std::vector<float>;
  fx.noteOn(3, 60, 100);
  fx.noteOn(3, 64, 100);
  fx.noteOff(3, 60, 0);
  EXPECT_EQ(V({1.0f}), slotValues(dsp0(), 0));                      // gate
  EXPECT_EQ(V({1.0f}), slotValues(dsp0(), 1));                      // gate with damper
  EXPECT_EQ(V({0.5f, 1.0f, 0.5f, 1.0f}), slotValues(dsp0(), 2));    // retriggered twice
  EXPECT_EQ(V({0.5f, 1.0f, 0.5f, 1.0f}), slotValues(dsp0(), 3));
  fx.noteOff(3, 64, 0);
  EXPECT_EQ(V({1.0f, 0.5f}), slotValues(dsp0(), 0));
  EXPECT_EQ(V({1.0f, 0.5f}), slotValues(dsp0(), 1));
  EXPECT_EQ(0.5f, slotValues(dsp0(), 2).back());
  EXPECT_EQ(0.5f, slotValues(dsp0(), 3).back());

  // Damper down, note, release: sources 2 and 4 go to 0.5 only when the pedal is released.
  dsp0().forget();
  fx.controlChange(3, 64, 127);
  fx.noteOn(3, 60, 100);
  fx.noteOff(3, 60, 0);
  EXPECT_EQ(V({1.0f}), slotValues(dsp0(), 1));
  EXPECT_EQ(V({0.5f, 1.0f}), slotValues(dsp0(), 3));
  EXPECT_EQ(V({1.0f, 0.5f}), slotValues(dsp0(), 0));
  fx.controlChange(3, 64, 0);
  EXPECT_EQ(V({1.0f, 0.5f}), slotValues(dsp0(), 1));
  EXPECT_EQ(V({0.5f, 1.0f, 0.5f}), slotValues(dsp0(), 3));
}

TEST_F(FxModulation, ControllersPressureBendAndChannels) {
  const struct {
    int source;
    std::function<void(CFx&)> send;
    float expected;  // 0 with no write expected below
    bool delivered;
  } kCases[] = {
      {5, [](CFx& f) { f.noteOn(3, 64, 1); }, 63.0f / 126.0f, true},
      {6, [](CFx& f) { f.noteOn(3, 64, 127); }, 1.0f, true},
      {7, [](CFx& f) { f.channelPressure(3, 64); }, 0.75f, true},
      {8, [](CFx& f) { f.pitchBend(3, 8192); }, 8191.0f / 16382.0f, true},
      {8, [](CFx& f) { f.pitchBend(3, 0); }, 0.0f, true},
      {9, [](CFx& f) { f.controlChange(3, 1, 64); }, 0.5f, true},
      {15, [](CFx& f) { f.controlChange(3, 18, 127); }, 1.0f, true},
      {16, [](CFx& f) { f.controlChange(3, 17, 127); }, 1.0f, true},
      {20, [](CFx& f) { f.controlChange(3, 64, 127); }, 1.0f, true},
      {26, [](CFx& f) { f.controlChange(3, 83, 64); }, 0.5f, true},
      {9, [](CFx& f) { f.controlChange(3, 3, 64); }, 0.0f, false},    // controller 3: none
      {9, [](CFx& f) { f.controlChange(3, 90, 64); }, 0.0f, false},   // above 83
      {9, [](CFx& f) { f.controlChange(4, 1, 64); }, 0.0f, false},    // not the group's channel
      {9, [](CFx& f) { f.controlChange(0x13, 1, 64); }, 0.5f, true},  // low four bits count
  };
  for (const auto& c : kCases) {
    assign(1, 0, c.source);
    dsp1().forget();
    c.send(fx);
    const std::vector<float> v = slotValues(dsp1(), 0);
    if (!c.delivered) {
      EXPECT_TRUE(v.empty()) << "source " << c.source;
      continue;
    }
    ASSERT_FALSE(v.empty()) << "source " << c.source;
    EXPECT_FLOAT_EQ(c.expected, v.back()) << "source " << c.source;
  }
  // The dry/wet modulation listens as well.
  fx.setParam(1, kParamCmnDryWetDModSource, 0, 9.5f / 28.0f);
  dsp1().forget();
  fx.controlChange(3, 1, 127);
  EXPECT_EQ(std::vector<float>({1.0f}), dsp1().valuesOf(kParamCmnDryWetDModValue));
}

TEST_F(FxModulation, TempoDrivesSourceAndDsps) {
  assign(1, 2, 27);
  const struct { float bpm; float delivered; } kCases[] = {{300, 1.0f}, {20, 0.0f}, {140, 0.5f}};
  for (const auto& c : kCases) {
    fx.setTempo(c.bpm);
    EXPECT_EQ(c.bpm, fx.tempo());
    EXPECT_EQ(c.bpm, dsp1().lastTempo);
    EXPECT_FLOAT_EQ(c.delivered, slotValues(dsp1(), 2).back()) << c.bpm;
  }
  dsp1().forget();
  for (float bad : {0.0f, -120.0f, kNaN, std::numeric_limits<float>::infinity(), 140.0f})
    fx.setTempo(bad);
  EXPECT_EQ(140.0f, fx.tempo());
  EXPECT_TRUE(slotValues(dsp1(), 2).empty());
}

TEST_F(FxProcessor, ProgramValuesAreLimitedAtTheSwitch) {
  SPackedFxSetting packed{};
  packed.bytes[0] = 200;  // 4.0
  packed.bytes[1] = 0;    // -0.5
  packed.effectNumber = 43;
  EXPECT_EQ(0, fx.loadVariation(0, packed));
  EXPECT_FLOAT_EQ(4.0f, fx.program(0).values[40]);
  EXPECT_FLOAT_EQ(-0.5f, fx.program(0).values[41]);
  EXPECT_TRUE(fx.hasCurrentPacked(0));
  RecordingDsp& d = rec(0, 43);
  fx.setEffectType(0, 43, 0);
  run(12);
  EXPECT_EQ(std::vector<float>({1.0f}), d.valuesOf(40));
  EXPECT_EQ(std::vector<float>({0.0f}), d.valuesOf(41));
  for (int id : {2, 3, 7, 15, 31}) EXPECT_TRUE(d.valuesOf(id).empty()) << id;
  EXPECT_EQ(std::vector<float>({0.0f}), d.valuesOf(kParamCmnMute));  // only the release
  // Packed settings travel by value: changing the caller's copy changes nothing.
  packed.bytes[0] = 1;
  EXPECT_EQ(200, fx.currentPacked(0).bytes[0]);
  // Defaults: IDs 0-7 and 16-63 from the class, and no current packed setting.
  fx.setEffectType(0, 43, 1);
  d.forget();
  run(12);
  EXPECT_EQ(std::vector<float>({1.0f}), d.valuesOf(kParamCmnDryWet));
  EXPECT_EQ(1u, d.valuesOf(7).size());
  EXPECT_TRUE(d.valuesOf(8).empty());
  EXPECT_FALSE(fx.hasCurrentPacked(0));
}

TEST_F(FxProcessor, ParameterWritesAndRanges) {
  run();
  fx.setParam(0, kParamCmnDryWet, 0, 0.4f);
  EXPECT_FLOAT_EQ(0.4f, fx.activeDsp(0)->getParam(kParamCmnDryWet));
  fx.setParam(0, kParamCmnDryWet, 0, 7.0f);
  EXPECT_EQ(1.0f, fx.activeDsp(0)->getParam(kParamCmnDryWet));
  fx.setParam(0, kParamCmnDryWet, 0, kNaN);
  EXPECT_EQ(1.0f, fx.activeDsp(0)->getParam(kParamCmnDryWet));
  for (int slot : {-1, 4, 1000}) {
    fx.setParam(slot, 1, 0, 0.2f);
    fx.setEffectType(slot, 52, 1);
    EXPECT_EQ(-1, fx.loadVariation(slot, SPackedFxSetting{}));
  }
  fx.setParam(0, 64, 0, 0.2f);
  fx.setParam(0, -1, 0, 0.2f);
  // The old type chosen again during its own fade takes no writes until its switch.
  fx.setEffectType(0, 0, 1);
  EXPECT_FALSE(fx.slotActive(0));
  fx.setParam(0, kParamCmnDryWet, 0, 0.1f);
  EXPECT_EQ(1.0f, fx.activeDsp(0)->getParam(kParamCmnDryWet));
}

TEST_F(FxProcessor, SteadyWorkAllocatesNothing) {
  fx.setEffectType(0, 43, 1);
  run(30);
  const std::size_t before = test::HeapAllocations();
  for (int i = 0; i < 30; ++i) {
    fx.setParam(0, kParamCmnDryWet, 32, 0.3f + 0.01f * float(i));
    fx.setTempo(100.0f + float(i));
    fx.noteOn(0, 60, 100);
    fx.controlChange(0, 1, i);
    if (i % 10 == 0) fx.setEffectType(i % 4, 40 + i, i & 1);
    fx.loadVariation(1, SPackedFxSetting{});
    run();
  }
  EXPECT_EQ(before, test::HeapAllocations());
}

std::size_t g_allocations = 0;
SFxWorkBuffer* FailingAllocator() { return ++g_allocations > 5 ? nullptr : allocFxWorkBuffer(); }

TEST(FxProcessorConstruction, AFailedWorkBufferFailsWithAMessage) {
  SFxOptions o;
  o.boardRoot = "/nonexistent-board";
  o.allocate = FailingAllocator;
  testing::internal::CaptureStdout();
  EXPECT_THROW(CFx fx(o), std::bad_alloc);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(std::string::npos, out.find("[FX] no memory for the effect work buffers")) << out;
}

}  // namespace
