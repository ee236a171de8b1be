// The tone generator object and its input ring: construction and loading, the mapping of
// MIDI messages to ring events, the cadence of execution inside render, SysEx copied into the
// ring's storage, a full ring whose overflow keeps what follows for the engine pump and makes
// other threads wait, and producers on many threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "Utility/RealTimeThread.h"
#include "tests/tonegen/ToneGeneratorKit.h"

namespace {

using tgkit::Generator;
using tgkit::padded;

TEST(ToneGenerator, ConstructionLoadsTheFirstProgramsAndPublishesItself) {
  Generator g;
  EXPECT_TRUE(g.tg->isLoaded());
  EXPECT_EQ(tonegen::g_pToneGenerator.load(), g.tg.get());
  EXPECT_EQ(g.name(9), padded("Fixture Kit"));
  EXPECT_TRUE(g.tg->partIsDrumKit[9]);
  EXPECT_TRUE(g.tg->rhythmPart[9]);
  EXPECT_NE(g.tg->partDrumKit[9], nullptr);
  for (int p : {0, 3, 8, 10, 16, 19}) {
    EXPECT_EQ(g.name(p), padded("Sine")) << p;
    EXPECT_FALSE(g.tg->rhythmPart[p]) << p;
    EXPECT_EQ(g.tg->partProgramIndex[p], 0) << p;
  }
  EXPECT_EQ(g.tg->controllers[0][7], 100);
  EXPECT_EQ(g.tg->controllers[0][98], 127);
  EXPECT_EQ(g.tg->eventCountdown, 11);
  EXPECT_FLOAT_EQ(g.tg->tempo, 120.0f);
  // The constructor leaves its caller's scheduling alone.
  EXPECT_EQ(sched_getscheduler(0), SCHED_OTHER);
  g.tg.reset();
  EXPECT_EQ(tonegen::g_pToneGenerator.load(), nullptr);
}

TEST(ToneGenerator, BeforeLoadingRenderWritesZerosToTheDryPairOnly) {
  Generator g;
  g.tg->loaded = 0;
  g.midi(0x90, 0, 60, 100);
  g.sysEx({0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7});
  g.tg->gmSystemOn();
  g.render();
  for (int b = 0; b < 4; ++b) EXPECT_EQ(g.buses.data[b][0], 12345.0f) << b;
  for (int b = 4; b < 6; ++b)
    for (float s : g.buses.data[b]) EXPECT_EQ(s, 0.0f);
  g.tg->loaded = 1;
  g.render();
  EXPECT_TRUE(g.voices.calls.empty());
  EXPECT_TRUE(g.fx.calls.empty());
  for (auto& bus : g.buses.data)
    for (float s : bus) EXPECT_EQ(s, 0.0f);
}

TEST(ToneGenerator, FindPartByChannelTakesTheHighestPart) {
  Generator g;
  g.tg->receiveChannel[3] = 2;
  g.tg->receiveChannel[16] = 2;
  EXPECT_EQ(g.tg->findPartByChannel(2), 16);
  EXPECT_EQ(g.tg->findPartByChannel(3), -1);  // part 3 moved away: nobody receives channel 3
  EXPECT_EQ(g.tg->findPartByChannel(19), 19);
  EXPECT_EQ(g.tg->findPartByChannel(20), -1);
}

TEST(ToneGenerator, MasterFineTuneIs100CentsPer8192Steps) {
  Generator g;
  struct Case { uint8_t msb, lsb; int cents; };
  for (const Case& c : {Case{64, 0, 0}, Case{127, 127, 50}, Case{0, 0, -50}, Case{80, 0, 25}, Case{63, 127, 0},
                        Case{48, 0, -25}}) {
    g.tg->setMasterFineTune(c.lsb, c.msb);
    EXPECT_EQ(g.tg->masterFineTune, c.cents) << int(c.msb) << "/" << int(c.lsb);
  }
}

// What reaches the voices, the effects processor and the channel state, message by message.
TEST(ToneGenerator, MessagesBecomeRingEvents) {
  struct Step { uint8_t status, d1, d2; };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::vector<tgkit::FxCall> fx;  // effects calls after execution
    int bendRange, fineTune, coarseTune;
  };
  const std::vector<Case> cases = {
      {"note-off with velocity 64", {{0x80, 60, 64}}, {{"noteOff", 2, 60, 0}}, 2, 0, 0},
      {"note-on", {{0x90, 61, 99}}, {{"noteOn", 2, 61, 99}}, 2, 0, 0},
      {"RPN 0 then data entry", {{0xB0, 101, 0}, {0xB0, 100, 0}, {0xB0, 6, 12}}, {{"pitchBend", 2, 12 + 8192}}, 12, 0, 0},
      {"RPN 1 fine tune", {{0xB0, 101, 0}, {0xB0, 100, 1}, {0xB0, 6, 70}}, {}, 2, 6, 0},
      {"RPN 2 coarse tune", {{0xB0, 101, 0}, {0xB0, 100, 2}, {0xB0, 6, 60}}, {}, 2, 0, -4},
      {"RPN null", {{0xB0, 101, 127}, {0xB0, 100, 127}, {0xB0, 6, 12}}, {}, 2, 0, 0},
      {"RPN 3 unknown", {{0xB0, 101, 0}, {0xB0, 100, 3}, {0xB0, 6, 12}}, {}, 2, 0, 0},
      {"controller 38", {{0xB0, 38, 5}}, {}, 2, 0, 0},
      {"controller 42", {{0xB0, 42, 5}}, {}, 2, 0, 0},
      {"controller 7", {{0xB0, 7, 90}}, {{"controlChange", 2, 7, 90}}, 2, 0, 0},
      {"channel pressure", {{0xD0, 33, 0}}, {{"channelPressure", 2, 33}}, 2, 0, 0},
      {"pitch bend", {{0xE0, 0, 64}}, {}, 2, 0, 0},
      {"status below 0x80 and system messages", {{0x40, 1, 1}, {0xF0, 1, 1}, {0xFE, 0, 0}, {0xF8, 0, 0}}, {}, 2, 0, 0},
  };
  for (const Case& c : cases) {
    Generator g;
    for (const Step& s : c.steps) g.midi(s.status, 2, s.d1, s.d2);
    g.render();
    EXPECT_EQ(g.fx.calls, c.fx) << c.what;
    EXPECT_EQ(g.tg->bendRange[2], c.bendRange) << c.what;
    EXPECT_EQ(g.tg->fineTune[2], c.fineTune) << c.what;
    EXPECT_EQ(g.tg->coarseTune[2], c.coarseTune) << c.what;
    EXPECT_EQ(g.tg->coarseTuneSemis[2], c.coarseTune) << c.what;
  }
}

TEST(ToneGenerator, DataEntryBookkeepingIsImmediate) {
  Generator g;
  g.cc(4, 99, 24);
  g.cc(4, 98, 38);
  EXPECT_EQ(g.tg->parameterMode[4], 1);
  g.cc(4, 6, 70);
  EXPECT_EQ(g.tg->controllers[4][6], 70);  // before any render
  g.cc(4, 38, 9);
  EXPECT_EQ(g.tg->controllers[4][38], 9);
  g.cc(4, 42, 9);
  EXPECT_EQ(g.tg->controllers[4][42], 0);
  g.render();
  EXPECT_EQ(g.tg->drumKeyEdit[4][38][4], 70);  // the queued NRPN event carried MSB 24, LSB 38
  EXPECT_EQ(g.tg->controllers[4][42], 0);
  g.cc(4, 101, 0);
  EXPECT_EQ(g.tg->parameterMode[4], 0);
}

TEST(ToneGenerator, PitchBendCoversItsRange) {
  Generator g;
  struct Case { uint8_t d1, d2; int value; };
  for (const Case& c : {Case{0, 64, 0}, Case{127, 127, 8191}, Case{0, 0, -8192}, Case{0x80 | 1, 64, 1}}) {
    g.midi(0xE0, 1, c.d1, c.d2);
    g.render();
    EXPECT_EQ(g.tg->pitchBend[1], c.value);
  }
}

TEST(ToneGenerator, ChannelsOutsideTheTwentyPartsAreDropped) {
  Generator g;
  for (int channel : {-1, 20, 255}) g.midi(0x90, channel, 60, 100);
  g.render();
  EXPECT_TRUE(g.voices.calls.empty());
  g.midi(0x90, 19, 60, 100);
  g.render();
  ASSERT_EQ(g.voices.calls.size(), 1u);
  EXPECT_EQ(g.voices.calls[0].channel, 19);
}

// Executions at samples 11, 22, 33, 44 and 55 of the first block, then at sample 2 of the
// next, whatever the block boundaries.
TEST(ToneGenerator, TheRingRunsEvery11SamplesAcrossBlocks) {
  Generator g;
  // A note queued before each due sample is executed there: samples rendered before the
  // call are one less than the (1-based) sample of the execution.
  std::vector<int> executedAt;
  struct Probe : tonegen::ITgVoices {
    Generator* g = nullptr;
    std::vector<int>* at = nullptr;
    int rendered = 0;
    void reset() override {}
    void noteOn(int, int, int) override {
      at->push_back(rendered + 1);
      g->midi(0x90, 0, 60, 1);  // queued for the next execution
    }
    void noteOff(int, int) override {}
    void damper(int, int) override {}
    void sostenuto(int, int) override {}
    void releaseKeys(int) override {}
    void endVoices(int) override {}
    void render(float* const*, int first, int count) override { rendered = first + count; }
  } probe;
  probe.g = &g;
  probe.at = &executedAt;
  tonegen::STgOptions options;
  options.soundData = tgkit::fixtureData();
  options.voices = &probe;
  g.tg = std::make_unique<tonegen::CToneGenerator>(options);
  g.midi(0x90, 0, 60, 1);
  probe.rendered = 0;
  g.tg->render(nullptr, g.buses.table, 64);
  EXPECT_EQ(executedAt, (std::vector<int>{11, 22, 33, 44, 55}));
  executedAt.clear();
  probe.rendered = 0;
  g.tg->render(nullptr, g.buses.table, 64);
  EXPECT_EQ(executedAt, (std::vector<int>{2, 13, 24, 35, 46, 57}));
  // Blocks of other sizes keep the count.
  executedAt.clear();
  probe.rendered = 0;
  g.tg->render(nullptr, g.buses.table, 5);  // samples 65-69 of the second period: 68 is due
  EXPECT_EQ(executedAt, (std::vector<int>{4}));
}

// The calling thread as the engine pump's (or the audio thread's), until the object goes.
struct NeverWaits {
  NeverWaits() { realtime::setThisThreadNeverWaits(true); }
  ~NeverWaits() { realtime::setThisThreadNeverWaits(false); }
};

bool WaitUntil(const std::atomic<bool>& flag, int ms) {
  for (int i = 0; i < ms && !flag; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return flag;
}

// While nothing renders (the audio thread stalled or stopped) the engine pump's producer never
// waits: what finds the ring full is kept, in order, and dropped only once the overflow is full
// too.
TEST(ToneGenerator, AFullRingKeepsWhatFollowsWithoutWaitingForRender) {
  Generator g;
  NeverWaits oPump;
  constexpr int kRing = tonegen::kTgRingSize, kOverflow = tonegen::kTgOverflowSize;
  const auto fnNote = [](int i) { return std::pair<uint8_t, uint8_t>(uint8_t(i % 128), uint8_t(1 + i / 128 % 127)); };
  const auto fnPut = [&](int nFrom, int nCount) {
    for (int i = nFrom; i < nFrom + nCount; ++i) g.midi(0x90, i / 1000 % 16, fnNote(i).first, fnNote(i).second);
  };
  std::atomic<bool> bDone{false};
  std::thread oProducer([&] {
    NeverWaits oPumpThread;
    fnPut(0, kRing + 10);
    bDone = true;
  });
  const bool bReturned = WaitUntil(bDone, 5000);
  EXPECT_TRUE(bReturned) << "the producer waited for render";
  while (!bDone) g.render();
  oProducer.join();
  EXPECT_EQ(10u, g.tg->keptEvents());
  EXPECT_EQ(0u, g.tg->droppedEvents());
  EXPECT_TRUE(g.voices.calls.empty());  // nothing ran on the producer's thread
  EXPECT_EQ(uint32_t(kRing + 10), g.tg->mostQueuedEvents());
  // Ring and overflow full, then two more: those two are lost, the rest arrive in order.
  g.render();
  fnPut(kRing + 10, kRing + kOverflow + 2);
  EXPECT_EQ(uint32_t(10 + kOverflow), g.tg->keptEvents());
  EXPECT_EQ(2u, g.tg->droppedEvents());
  g.render();
  g.render();
  const auto notes = g.voices.named("noteOn");
  ASSERT_EQ(size_t(2 * kRing + kOverflow + 10), notes.size());
  for (size_t n = 0; n < notes.size(); ++n) {
    SCOPED_TRACE(n);
    ASSERT_EQ(fnNote(int(n)).first, notes[n].a);
    ASSERT_EQ(fnNote(int(n)).second, notes[n].b);
    ASSERT_EQ(int(n) / 1000 % 16, notes[n].channel);
  }
  g.midi(0x90, 0, 60, 100);
  g.tg->gsReset();
  g.render();
  EXPECT_EQ(notes.size() + 1, g.voices.named("noteOn").size());
}

TEST(ToneGenerator, SysExIsCopiedIntoTheRing) {
  Generator g;
  g.tg->receiveChannel[8] = 8;
  uint8_t buffer[] = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x19, 0x15, 0x02, 0x10, 0xF7};
  g.tg->putSysEx(buffer, sizeof buffer, 0);
  std::memset(buffer, 0, sizeof buffer);  // the producer reuses its buffer at once
  g.render();
  EXPECT_TRUE(g.tg->rhythmPart[8]);
}

TEST(ToneGenerator, SysExStorageHoldsALongMessageBesideABurst) {
  Generator g;
  // XG part mode messages padded to 1024 bytes do not match; the 2048-byte one neither;
  // the last short one does, so all arrived in order and whole.
  std::vector<uint8_t> burst(1024, 0x00);
  burst.front() = 0xF0;
  burst.back() = 0xF7;
  std::vector<uint8_t> long_(2048, 0x01);
  long_.front() = 0xF0;
  long_.back() = 0xF7;
  for (int i = 0; i < 7; ++i) g.sysEx(burst);
  g.sysEx(long_);
  for (int i = 0; i < 7; ++i) g.sysEx(burst);
  g.sysEx({0xF0, 0x43, 0x10, 0x4C, 0x08, 0x03, 0x07, 0x01, 0xF7});
  EXPECT_EQ(g.tg->droppedSysEx(), 0u);
  g.render();
  EXPECT_TRUE(g.tg->rhythmPart[3]);
  // Too long for the storage, or not a SysEx message: dropped and counted.
  std::vector<uint8_t> huge(tonegen::CTgSysExPool::kMaxBody + 3, 0x01);
  huge.front() = 0xF0;
  huge.back() = 0xF7;
  g.sysEx(huge);
  g.sysEx({0x90, 0x40, 0xF7});
  g.sysEx({0xF0});
  EXPECT_EQ(g.tg->droppedSysEx(), 3u);
  // The storage wraps around: many rounds through it stay whole.
  for (int round = 0; round < 40; ++round) {
    for (int i = 0; i < 5; ++i) g.sysEx(burst);
    g.sysEx({0xF0, 0x43, 0x10, 0x4C, 0x08, 0x04, 0x07, static_cast<uint8_t>(round % 2), 0xF7});
    g.render();
    EXPECT_EQ(g.tg->rhythmPart[4], round % 2) << round;
  }
}

// A producer on another thread (the MIDI input, the key scanner, the script) that finds the
// ring full waits, without the ring's lock, while render makes room: a flood from it loses
// nothing and leaves the overflow to the engine pump. Once render has stopped the producer
// gives up after the stall bound, and from then on is treated as the pump is until render runs
// again.
TEST(ToneGenerator, AProducerThatMayWaitLosesNothingWhileRenderRuns) {
  Generator g;
  constexpr int kRing = tonegen::kTgRingSize, kOverflow = tonegen::kTgOverflowSize;
  std::atomic<bool> bDone{false};
  std::thread oAudio([&] {
    while (!bDone) g.render();
  });
  for (int i = 0; i < 4 * (kRing + kOverflow); ++i) g.midi(0x90, 0, uint8_t(i % 128), uint8_t(1 + i / 128 % 127));
  bDone = true;
  oAudio.join();
  g.render();
  const auto notes = g.voices.named("noteOn");
  ASSERT_EQ(size_t(4 * (kRing + kOverflow)), notes.size());
  for (size_t n = 0; n < notes.size(); ++n) ASSERT_EQ(int(n % 128), notes[n].a) << n;
  EXPECT_EQ(0u, g.tg->droppedEvents());
  const uint32_t uKept = g.tg->keptEvents();  // none, unless render stalled for the bound
  // Nothing renders: the first event past a full ring waits out the stall bound and is kept,
  // the following go to the overflow at once, and past it are dropped.
  for (int i = 0; i < kRing + kOverflow; ++i) g.midi(0xA0, 0, 1, 1);
  g.midi(0x90, 0, 60, 100);
  g.midi(0x90, 0, 61, 100);
  EXPECT_EQ(uKept + kOverflow, g.tg->keptEvents());
  EXPECT_EQ(2u, g.tg->droppedEvents());
  g.render();
  g.render();
  g.midi(0x90, 0, 62, 100);
  g.render();
  EXPECT_EQ(2u, g.tg->droppedEvents());
  EXPECT_EQ(62, g.voices.named("noteOn").back().a);
}

// The SysEx storage is freed as render executes the ring: a message from the engine pump that
// finds it full is dropped at once and counted, and the next one fits once render has run.
TEST(ToneGenerator, AFullSysExStorageDropsThePumpsMessageWithoutWaiting) {
  Generator g;
  NeverWaits oPump;
  std::vector<uint8_t> message(4000, 0x01);
  message.front() = 0xF0;
  message.back() = 0xF7;
  for (int i = 0; i < 12; ++i) g.sysEx(message);
  EXPECT_EQ(8u, g.tg->droppedSysEx());  // four bodies of 3998 bytes fill the 16384
  g.render();
  g.sysEx({0xF0, 0x43, 0x10, 0x4C, 0x08, 0x05, 0x07, 0x01, 0xF7});
  g.render();
  EXPECT_EQ(8u, g.tg->droppedSysEx());
  EXPECT_TRUE(g.tg->rhythmPart[5]);
}

TEST(ToneGenerator, AFullSysExStorageMakesAnotherThreadWaitForRender) {
  Generator g;
  std::vector<uint8_t> message(4000, 0x01);
  message.front() = 0xF0;
  message.back() = 0xF7;
  std::atomic<int> sent{0};
  std::thread producer([&] {
    for (int i = 0; i < 12; ++i, ++sent) g.sysEx(message);
    g.sysEx({0xF0, 0x43, 0x10, 0x4C, 0x08, 0x05, 0x07, 0x01, 0xF7});
    ++sent;
  });
  while (sent < 13) g.render();
  producer.join();
  g.render();
  EXPECT_EQ(g.tg->droppedSysEx(), 0u);
  EXPECT_TRUE(g.tg->rhythmPart[5]);
}

// Four producers on their own threads against a rendering thread, with the shared fields
// written beside them; every event arrives, in each producer's order.
TEST(ToneGenerator, FourProducersAgainstARenderingThread) {
  Generator g;
  constexpr int kProducers = 4, kEach = 3000;
  std::atomic<bool> done{false};
  std::atomic<int> finished{0};
  std::thread audio([&] {
    while (!done) g.render();
    g.render();
  });
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p)
    producers.emplace_back([&, p] {
      for (int i = 0; i < kEach; ++i) {
        g.midi(0x90, p, static_cast<uint8_t>(i % 128), static_cast<uint8_t>(1 + i / 128));
        if (i % 50 == 0) {
          g.cc(p, 99, 1);
          g.cc(p, 98, 8);
          g.cc(p, 6, 40);
          g.sysEx({0xF0, 0x43, 0x10, 0x4C, 0x08, static_cast<uint8_t>(p), 0x07, 0x00, 0xF7});
        }
        if (i % 500 == 0) g.tg->requestSystemReset(tonegen::Tg_XgSystemOn);
        g.tg->tempo = 100.0f + p;
        g.tg->drumGroupLevel[p][0] = static_cast<uint8_t>(i);
        (void)g.tg->controllers[p][7];
        (void)g.tg->findPartByChannel(p);
      }
      ++finished;
    });
  for (auto& t : producers) t.join();
  done = true;
  audio.join();
  EXPECT_EQ(finished, kProducers);
  EXPECT_EQ(g.tg->droppedEvents(), 0u);
  EXPECT_EQ(g.tg->droppedSysEx(), 0u);
  std::vector<int> next(kProducers, 0);
  for (const auto& call : g.voices.named("noteOn")) {
    const int i = next[call.channel]++;
    EXPECT_EQ(call.a, i % 128);
    EXPECT_EQ(call.b, 1 + i / 128);
  }
  for (int p = 0; p < kProducers; ++p) EXPECT_EQ(next[p], kEach) << p;
}

}  // namespace
