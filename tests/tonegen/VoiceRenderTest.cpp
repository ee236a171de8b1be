// The block renderer: the bus layout, silence, written (not added) buses, one-shots, loops
// and reverse lanes, the ring's cadence, a click-free steal, the 512-sample control spacing,
// and the vector form against the portable one lane by lane.
#include <gtest/gtest.h>

#include <cstring>
#include <atomic>
#include <random>
#include <thread>

#include "tests/tonegen/VoiceKit.h"
#include "tonegen/TgRenderGroup.h"

namespace {

using voicekit::Synth;

struct Layout {
  const char* name;
  int reverb, chorus, group1, pan, toMain;
  bool nonZero[6];
};

TEST(VoiceRender, BusLayout) {
  const Layout cases[] = {
      {"reverb 127, chorus 0, group 0", 127, 0, 0, 64, 1, {true, false, false, false, true, true}},
      {"chorus only, group 0", 0, 127, 0, 64, 1, {false, true, false, false, true, true}},
      {"both sends, group 1", 100, 100, 1, 64, 1, {false, false, true, true, true, true}},
      {"pan full left", 0, 0, 0, 0, 1, {false, false, false, false, true, false}},
      {"pan full right", 0, 0, 0, 127, 1, {false, false, false, false, false, true}},
      {"off the main bus, the sends go on", 100, 0, 0, 64, 0, {true, false, false, false, false, false}},
  };
  for (const Layout& c : cases) {
    SCOPED_TRACE(c.name);
    Synth s;
    s.cc(0, 91, c.reverb);
    s.cc(0, 93, c.chorus);
    s.cc(0, 10, c.pan);
    s.tg->partUsesEffectGroup1[0] = c.group1;
    s.tg->partToMainBus[0] = static_cast<uint8_t>(c.toMain);
    s.noteOn(0, 69);
    s.render(4096);
    for (int b = 0; b < 6; ++b) {
      if (c.nonZero[b]) {
        EXPECT_GT(voicekit::rms(s.bus[b], 1024), 0.001) << "bus " << b;
      } else {
        EXPECT_EQ(voicekit::peak(s.bus[b]), 0.0) << "bus " << b;
      }
    }
  }
}

// Every bus sample is written: garbage in the buffers never shows, with or without voices.
TEST(VoiceRender, SilenceIsSixBusesOfExactZerosAndBusesAreWritten) {
  Synth s;
  float data[6][64];
  float* table[6];
  for (int b = 0; b < 6; ++b) table[b] = data[b];
  const auto garbage = [&] {
    for (auto& bus : data)
      for (float& x : bus) x = 777.0f;
  };
  garbage();
  s.tg->render(nullptr, table, 64);
  for (auto& bus : data)
    for (float x : bus) ASSERT_EQ(x, 0.0f);
  s.noteOn(0, 69);
  s.render(2048);
  garbage();
  s.tg->render(nullptr, table, 64);
  for (auto& bus : data)
    for (float x : bus) ASSERT_LT(std::fabs(x), 1.0f);
}

TEST(VoiceRender, OneShotStopsAtItsEndAndIsFreed) {
  Synth s;
  s.program(0, 4);  // One Shot: 4800 words at 48 kHz, rooted at 60
  s.noteOn(0, 60);
  s.settle();
  ASSERT_EQ(s.sounding(), 1);
  s.render(3200 + 1024);
  EXPECT_EQ(s.sounding(), 0);
  EXPECT_EQ(s.pool().activeNodes(), 0);
  const auto& g = s.pool().group(0);
  EXPECT_EQ(g.position[0], static_cast<uint32_t>(g.end[0]));
  EXPECT_EQ(g.fraction[0], 0);
  EXPECT_EQ(voicekit::peak(s.bus[4], s.bus[4].size() - 256), 0.0);
}

// A group over a small wave, for the lane rules.
struct Lanes {
  int16_t wave[64];
  tonegen::STgRenderGroup g;
  int32_t acc[64][6];
  Lanes() {
    for (int i = 0; i < 64; ++i) wave[i] = static_cast<int16_t>(100 * i);
    g.reset(0, wave);
    for (int l = 0; l < 4; ++l) {
      g.held[l] = 0, g.last[l] = 63;
      g.amplitude.current[l] = g.amplitude.target[l] = 0x7FFF;
      g.gainCoef.current[l] = g.gainCoef.target[l] = 0x7FFF;
      g.fourStage[l] = -1;
    }
    std::memset(acc, 0, sizeof acc);
  }
};

TEST(VoiceRender, LoopsWrapByTheirOvershootAndReverseLanesMoveDown) {
  Lanes t;
  auto& g = t.g;
  // Lane 0: loop 10..40, at 38 with a step of 5: 3 past the end → 13, then increment B.
  g.position[0] = 38, g.loopStart[0] = 10, g.end[0] = 40, g.loopOn[0] = 1;
  g.incrementA[0] = 5 << 13, g.incrementB[0] = 2 << 13;
  // Lane 1: a 20-word loop and a step of 47 words: wraps modulo, stays inside.
  g.position[1] = 20, g.loopStart[1] = 20, g.end[1] = 40, g.loopOn[1] = 1;
  g.incrementA[1] = g.incrementB[1] = 47 << 13;
  // Lane 2: reverse from 50 down to 30, step 3.
  g.position[2] = 50, g.end[2] = g.loopStart[2] = 30, g.reverse[2] = 1, g.last[2] = 50;
  g.incrementA[2] = 3 << 13;
  // Lane 3: a one-shot ending at 12 with a step of 1.5.
  g.position[3] = 10, g.end[3] = 12, g.incrementA[3] = 3 << 12, g.last[3] = 12;

  tonegen::renderGroupPortable(g, t.acc, 1);
  EXPECT_EQ(g.position[0], 13u);
  EXPECT_TRUE(g.looped[0]);
  EXPECT_EQ(g.position[1], 20u + (20 + 47 - 40) % 20);
  EXPECT_EQ(g.position[2], 47u);
  tonegen::renderGroupPortable(g, t.acc + 1, 1);
  EXPECT_EQ(g.position[0], 15u);  // increment B
  EXPECT_EQ(g.position[2], 44u);
  for (int i = 0; i < 40; ++i) {
    tonegen::renderGroupPortable(g, t.acc + 2, 1);
    ASSERT_GE(g.position[1], 20u);
    ASSERT_LT(g.position[1], 40u);
  }
  EXPECT_EQ(g.position[2], 30u);  // held at its end
  EXPECT_EQ(g.position[3], 12u);
  EXPECT_TRUE(g.held[3]);
  EXPECT_EQ(g.fraction[3], 0);
}

// The ring runs at the 11th sample of the first block; the note's voice waits the 32-sample
// start countdown and sounds from sample 42 on.
TEST(VoiceRender, EventsApplyAtTheEleventhSample) {
  Synth s;
  ASSERT_EQ(s.tg->eventCountdown, 11);
  s.noteOn(0, 69);
  s.render(42, 42);
  EXPECT_EQ(s.pool().voice(0).state, tonegen::Tg_VoiceWaiting);
  s.render(1, 1);
  EXPECT_EQ(s.pool().voice(0).state, tonegen::Tg_VoiceSounding);
}

TEST(VoiceRender, ControlUpdatesAre512SamplesApart) {
  Synth s;
  s.noteOn(0, 69);
  s.render(43, 43);
  ASSERT_EQ(s.pool().voice(0).countdown, 511);  // started at sample 42
  int updates = 0, last = -1;
  for (int i = 0; i < 4096; ++i) {
    s.render(1, 1);
    if (s.pool().voice(0).countdown == 511) {
      if (last >= 0) {
        EXPECT_EQ(i - last, 512);
      }
      last = i;
      ++updates;
    }
  }
  EXPECT_EQ(updates, 8);
}

double largestStep(const std::vector<float>& s, size_t from, size_t to) {
  double step = 0;
  for (size_t i = from + 1; i < to; ++i) step = std::max(step, std::fabs(double{s[i]} - s[i - 1]));
  return step;
}

// A loud note stolen by the 65th: the step across the steal stays within the note's own
// largest step plus the 32-sample fade's.
TEST(VoiceRender, AStealDoesNotClick) {
  Synth s;
  s.cc(0, 7, 127);
  s.noteOn(0, 69, 127);
  s.render(2048);
  for (int k = 0; k < 63; ++k) s.noteOn(1, k, 1);
  s.render(2048);
  ASSERT_EQ(s.sounding(), 64);
  const size_t before = s.bus[4].size();
  const double amplitude = voicekit::peak(s.bus[4], before - 1024);
  const double ownStep = largestStep(s.bus[4], before - 1024, before);
  s.noteOn(1, 100, 1);
  s.render(1024);
  EXPECT_NE(s.pool().voice(0).channel, 0);
  EXPECT_LE(largestStep(s.bus[4], before, s.bus[4].size()), ownStep + amplitude / 32 * 1.1);
}

// The vector form of the target (NEON on the board, SSE2 on x86) against the portable one,
// lane by lane, from random states: extreme products, saturations, loops and reverse lanes.
TEST(VoiceRender, VectorAndPortableFormsAgreeLaneByLane) {
#if !defined(TG_VECTOR_FORM)
  GTEST_SKIP() << "no vector form on this target";
#else
  std::printf("vector form: %s\n", TG_VECTOR_FORM);
  std::mt19937 rng(7);
  std::vector<int16_t> wave(4096);
  for (int16_t& w : wave) w = static_cast<int16_t>(rng());
  const auto r16 = [&] { return static_cast<int16_t>(rng()); };
  for (int trial = 0; trial < 200; ++trial) {
    tonegen::STgRenderGroup a;
    a.reset(0, wave.data());
    for (int l = 0; l < 4; ++l) {
      a.position[l] = rng() % 2000, a.loopStart[l] = 2000 + rng() % 500, a.end[l] = 2600 + rng() % 1000;
      a.last[l] = 4095, a.loopOn[l] = rng() & 1, a.reverse[l] = (rng() % 4) == 0, a.held[l] = 0;
      if (a.reverse[l]) a.end[l] = a.loopStart[l] = 0, a.position[l] = 3000;
      a.incrementA[l] = rng() % (40 << 13), a.incrementB[l] = rng() % (40 << 13);
      a.fourStage[l] = (rng() & 1) ? -1 : 0;
      a.s1[l] = r16(), a.s2[l] = r16(), a.s3[l] = r16(), a.s4[l] = r16();
      a.resonance.step[l] = r16() / 256, a.resonance.target[l] = r16(), a.resonance.current[l] = r16();
      a.amplitude.step[l] = r16() / 256, a.amplitude.target[l] = r16(), a.amplitude.current[l] = r16();
    }
    for (int h = 0; h < 8; ++h) {
      a.gainCoef.step[h] = r16() / 256, a.gainCoef.target[h] = r16(), a.gainCoef.current[h] = r16();
      a.pan.step[h] = r16() / 256, a.pan.target[h] = r16(), a.pan.current[h] = r16();
      a.sendA[h] = r16(), a.sendB[h] = r16();
    }
    if (trial % 10 == 0) {  // the one saturating product, everywhere
      for (int h = 0; h < 8; ++h) a.gainCoef.current[h] = a.pan.current[h] = a.sendA[h] = -32768;
      for (int l = 0; l < 4; ++l) a.amplitude.current[l] = a.s4[l] = a.resonance.current[l] = -32768;
    }
    if (trial % 5 == 1) {  // ramps at their targets and no sends: the skipped steps
      std::memcpy(a.gainCoef.target, a.gainCoef.current, sizeof a.gainCoef.target);
      std::memcpy(a.pan.target, a.pan.current, sizeof a.pan.target);
      std::memcpy(a.amplitude.target, a.amplitude.current, sizeof a.amplitude.target);
      std::memcpy(a.resonance.target, a.resonance.current, sizeof a.resonance.target);
      std::memset(a.sendA, 0, sizeof a.sendA), std::memset(a.sendB, 0, sizeof a.sendB);
    }
    tonegen::STgRenderGroup b = a;
    int32_t accA[64][6] = {}, accB[64][6] = {};
    tonegen::renderGroupPortable(a, accA, 64);
    tonegen::renderGroupVector(b, accB, 64);
    ASSERT_EQ(std::memcmp(accA, accB, sizeof accA), 0) << "trial " << trial;
    ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "trial " << trial;
  }
#endif
}

// Two groups rendered as a pair, and four as a quad (AVX2 where the processor has it, else
// two pairs), give the sums and states of rendering one group after the other in the portable
// form, including one lane passing its end in each group mid-block.
TEST(VoiceRender, PairedAndQuadGroupsAgreeWithSingleGroups) {
  std::mt19937 rng(11);
  std::vector<int16_t> wave(4096), otherWave(4096);  // most lanes play the first
  for (int16_t& w : wave) w = static_cast<int16_t>(rng());
  for (int16_t& w : otherWave) w = static_cast<int16_t>(rng());
  const auto r16 = [&] { return static_cast<int16_t>(rng()); };
  const auto randomGroup = [&](tonegen::STgRenderGroup& a, int group) {
    a.reset(group, wave.data());
    if (rng() % 3 == 0) a.wave[rng() % 4] = otherWave.data();
    for (int l = 0; l < 4; ++l) {
      a.position[l] = rng() % 2000, a.loopStart[l] = 2000 + rng() % 500, a.end[l] = 2600 + rng() % 1000;
      a.last[l] = 4095, a.loopOn[l] = rng() & 1, a.reverse[l] = (rng() % 4) == 0, a.held[l] = (rng() % 8) == 0;
      if (a.reverse[l]) a.end[l] = a.loopStart[l] = 0, a.position[l] = 3000;
      a.incrementA[l] = rng() % (40 << 13), a.incrementB[l] = rng() % (40 << 13);
      a.fourStage[l] = (rng() & 1) ? -1 : 0;
      a.s1[l] = r16(), a.s2[l] = r16(), a.s3[l] = r16(), a.s4[l] = r16();
      a.resonance.step[l] = r16() / 256, a.resonance.target[l] = r16(), a.resonance.current[l] = r16();
      a.amplitude.step[l] = r16() / 256, a.amplitude.target[l] = r16(), a.amplitude.current[l] = r16();
    }
    if (!a.reverse[0]) a.position[0] = static_cast<uint32_t>(a.end[0] - 30);  // passes its end
    if (group == 3) {  // a reverse lane starting between its last word and the one above
      a.reverse[2] = 1, a.held[2] = 0, a.end[2] = a.loopStart[2] = 0;
      a.last[2] = 4000, a.position[2] = 4000, a.fraction[2] = 4000;
    }
    for (int h = 0; h < 8; ++h) {
      a.gainCoef.step[h] = r16() / 256, a.gainCoef.target[h] = r16(), a.gainCoef.current[h] = r16();
      a.pan.step[h] = r16() / 256, a.pan.target[h] = r16(), a.pan.current[h] = r16();
      a.sendA[h] = r16(), a.sendB[h] = r16();
    }
  };
  for (const int groups : {2, 4}) {
    for (int trial = 0; trial < 100; ++trial) {
      tonegen::STgRenderGroup a[4], b[4];
      for (int i = 0; i < groups; ++i) randomGroup(a[i], i);
      if (trial % 4 == 1) std::memset(a[1].sendA, 0, sizeof a[1].sendA), std::memset(a[1].sendB, 0, sizeof a[1].sendB);
      if (trial % 3 != 0)  // every lane of every group in one filter form
        for (tonegen::STgRenderGroup& x : a)
          for (int16_t& form : x.fourStage) form = trial % 3 == 1 ? -1 : 0;
      if (trial % 4 == 2) std::memcpy(a[0].pan.target, a[0].pan.current, sizeof a[0].pan.target);
      if (trial % 4 == 3) {  // no sends and no moving ramps anywhere
        for (tonegen::STgRenderGroup& x : a) {
          std::memset(x.sendA, 0, sizeof x.sendA), std::memset(x.sendB, 0, sizeof x.sendB);
          std::memcpy(x.gainCoef.target, x.gainCoef.current, sizeof x.gainCoef.target);
          std::memcpy(x.pan.target, x.pan.current, sizeof x.pan.target);
          std::memcpy(x.amplitude.target, x.amplitude.current, sizeof x.amplitude.target);
          std::memcpy(x.resonance.target, x.resonance.current, sizeof x.resonance.target);
        }
      }
      std::memcpy(static_cast<void*>(b), a, sizeof a);
      int32_t accA[64][6] = {}, accB[64][6] = {};
      for (int i = 0; i < groups; ++i) tonegen::renderGroupPortable(a[i], accA, 64);
      if (groups == 2) tonegen::renderGroupPair(b[0], b[1], accB, 64);
      else tonegen::renderGroupQuad(b[0], b[1], b[2], b[3], accB, 64);
      ASSERT_EQ(std::memcmp(accA, accB, sizeof accA), 0) << groups << " groups, trial " << trial;
      ASSERT_EQ(std::memcmp(static_cast<void*>(a), b, sizeof a), 0) << groups << " groups, trial " << trial;
    }
  }
#if defined(TG_HAVE_AVX2_FORM)
  std::printf("quad form: %s\n", tonegen::kTgAvx2Form ? "AVX2" : "two SSE2 pairs");
#endif
}

}  // namespace

namespace {

// The active-voice count is kept by the audio thread and read by any other (ThreadSanitizer
// judges the sharing).
TEST(VoiceRender, ActiveVoiceCountIsReadFromAnotherThread) {
  Synth s;
  std::atomic<bool> stop{false};
  std::atomic<int> seen{0};
  std::thread reader([&] {
    while (!stop.load()) seen.store(std::max(seen.load(), s.tg->countActiveVoices()));
  });
  for (int k = 0; k < 8; ++k) s.noteOn(0, 60 + k);
  s.render(4096);
  stop = true;
  reader.join();
  EXPECT_EQ(s.sounding(), 8);
  EXPECT_LE(seen.load(), 8);
}

}  // namespace
