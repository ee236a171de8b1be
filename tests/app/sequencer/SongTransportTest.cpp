// Transport: start, pause, stop and locate, measure and A-B loops, and the drift toward the
// arranger's beat.
#include <gtest/gtest.h>

#include "tests/app/sequencer/SequencerKit.h"

using namespace seqkit;
using namespace app::sequencer;

namespace {

// n measures at 240 BPM with a note of channel 0 at tick 0 of each, its number as velocity.
SongBuilder measures(int n) {
  SongBuilder s;
  s.mark(0).tempo(0, 240);
  for (int m = 0; m < n; ++m) {
    if (m) s.mark(m);
    s.ev(Kind_NoteOn, 0, 60, m + 1, 0).ev(Kind_NoteOff, 960, 60, 0, 0);
  }
  return s.end(n);
}

void runTo(Rig& r, int m) {
  for (int i = 0; i < 100000 && r.seq->snapshot().nMeasure < m; ++i) r.run(2);
}

// The velocities of the note-ons played: the measures in the order they sounded.
std::vector<int> played(const Bytes& rkv) {
  std::vector<int> v;
  for (size_t i = 0; i + 2 < rkv.size(); ++i)
    if (rkv[i] == 0x90 && rkv[i + 2] != 0) {
      v.push_back(rkv[i + 2] - 1);
      i += 2;
    }
  return v;
}

}  // namespace

TEST(SongTransportTest, PauseContinuesWhereItStoodAndStopGoesBackToTheTop) {
  Rig r;
  const SongBuilder s = measures(8);
  r.seq->setSong(s.v.data(), int(s.v.size()));
  r.seq->start();
  runTo(r, 2);
  r.run(100);
  r.seq->pause();
  r.run(4);
  EXPECT_FALSE(r.seq->status() & Status_Playing);
  r.run(3000);  // the clock runs on, the song does not
  r.drain();
  r.seq->start();
  r.run(1000);
  EXPECT_EQ((std::vector<int>{3}), played(r.drain()));
  r.seq->stop();
  r.run(4);
  r.drain();
  r.seq->start();
  r.run(10);
  EXPECT_EQ((std::vector<int>{0}), played(r.drain()));
}

TEST(SongTransportTest, LocateGoesToAMarkAndBeyondTheSongToItsLast) {
  Rig r;
  const SongBuilder s = measures(5);
  r.seq->setSong(s.v.data(), int(s.v.size()));
  r.seq->locate(3);
  r.seq->start();
  r.run(10);
  EXPECT_EQ((std::vector<int>{3}), played(r.drain()));
  r.seq->locate(50);
  r.run(10);
  EXPECT_EQ((std::vector<int>{4}), played(r.drain()));
  Rig rEmpty;
  testing::internal::CaptureStdout();
  rEmpty.seq->locate(0);
  EXPECT_EQ("seek failed\n", testing::internal::GetCapturedStdout());
}

TEST(SongTransportTest, MeasureLoopsCoverTheMeasuresBeforeTheCurrent) {
  {
    Rig r;
    const SongBuilder s = measures(12);
    r.seq->setSong(s.v.data(), int(s.v.size()));
    // A loop length takes only against a loop point B: one is set first.
    r.seq->start();
    runTo(r, 5);
    r.seq->startLoop();
    r.seq->setLoopLength(4);
    EXPECT_EQ(4, r.seq->loopLength());
    r.seq->stopLoop();
    r.seq->stop();
    r.run(4);
    r.seq->start();
    runTo(r, 1);
    r.seq->startLoop();
    SongSequencer::SSnapshot t = r.seq->snapshot();
    EXPECT_EQ(0, t.tLoopA.nMeasure);
    EXPECT_EQ(0, t.tLoopA.nPosition);
    EXPECT_EQ(3, t.tLoopB.nMeasure);
    r.drain();
    r.run(8500);
    EXPECT_EQ((std::vector<int>{2, 3, 0, 1, 2, 3, 0, 1}), played(r.drain()));
    EXPECT_EQ(1, r.seq->isLoopEnabled());
    r.seq->stopLoop();
    EXPECT_EQ(0, r.seq->isLoopEnabled());
  }
  {
    Rig r;
    const SongBuilder s = measures(12);
    r.seq->setSong(s.v.data(), int(s.v.size()));
    r.seq->start();
    runTo(r, 5);
    r.seq->startLoop();
    r.seq->setLoopLength(4);
    r.seq->stopLoop();
    runTo(r, 10);
    r.seq->startLoop();
    r.drain();
    r.run(5500);
    EXPECT_EQ((std::vector<int>{7, 8, 9, 10, 7}), played(r.drain()));
  }
}

TEST(SongTransportTest, LoopLengthFollowsLoopPointB) {
  Rig r;
  const SongBuilder s = measures(12);
  r.seq->setSong(s.v.data(), int(s.v.size()));
  r.seq->setLoopLength(4);
  EXPECT_EQ(1, r.seq->loopLength());  // no B yet
  r.seq->start();
  runTo(r, 10);
  r.seq->startLoop();  // B = (10, bar)
  r.seq->setLoopLength(9);
  EXPECT_EQ(9, r.seq->loopLength());
  SongSequencer::SSnapshot t = r.seq->snapshot();
  EXPECT_EQ(1, t.tLoopA.nMeasure);
  EXPECT_EQ(t.nBarLength, t.tLoopA.nPosition);
  r.seq->setLoopLength(-1);
  EXPECT_EQ(1, r.seq->loopLength());
  Rig r2;
  r2.seq->setSong(s.v.data(), int(s.v.size()));
  r2.seq->start();
  runTo(r2, 2);
  r2.seq->setLoopLength(1);
  r2.seq->startLoop();  // B = (2, bar)
  r2.seq->setLoopLength(3);
  EXPECT_EQ(3, r2.seq->loopLength());
  t = r2.seq->snapshot();
  EXPECT_EQ(0, t.tLoopA.nMeasure);
  EXPECT_EQ(0, t.tLoopA.nPosition);
}

TEST(SongTransportTest, AnAbLoopReplaysFromAToB) {
  Rig r;
  const SongBuilder s = measures(12);
  r.seq->setSong(s.v.data(), int(s.v.size()));
  r.seq->start();
  runTo(r, 2);
  r.run(10);
  r.seq->markA();  // just after measure 2's note
  runTo(r, 4);
  r.run(100);
  r.seq->markB();
  r.seq->startAbLoop();
  r.drain();
  r.run(5000);
  // Measure 2's note lies before A: the loop plays 3 and 4 again and again.
  const std::vector<int> v = played(r.drain());
  ASSERT_GE(v.size(), 4u);
  for (int n : v) EXPECT_TRUE(n == 3 || n == 4) << n;
}

TEST(SongTransportTest, FastForwardAndRewindJumpMeasures) {
  Rig r;
  const SongBuilder s = measures(12);
  r.seq->setSong(s.v.data(), int(s.v.size()));
  r.seq->fastForward();  // not playing: nothing
  r.seq->start();
  runTo(r, 3);
  r.run(600);
  r.drain();
  r.seq->fastForward();
  r.seq->fastForward();
  r.run(10);
  EXPECT_EQ((std::vector<int>{5}), played(r.drain()));
  r.run(600);
  r.seq->rewind();  // back to the start of the current measure
  r.run(10);
  EXPECT_EQ((std::vector<int>{5}), played(r.drain()));
}

// The arranger's quarter beat 100 ticks behind the song: the song moves back 100 ticks, at
// most 3.75 ticks a tick.
TEST(SongTransportTest, TheSongDriftsTowardTheArrangersBeat) {
  Rig r;
  r.seq->setTempo(30);  // a slow song: the advance stays small beside the correction
  r.seq->tick(r.ms = 2);
  // About 100 ticks past the second beat.
  for (int i = 0; i < 5000 && (r.seq->snapshot().nPosition >> 16) < 580; ++i) r.seq->tick(r.ms += 1);
  const int32_t nStart = r.seq->snapshot().nPosition;
  const int32_t nPast = nStart - (480 << 16);
  r.seq->tellArrangerBeatPosition(0, 2);
  EXPECT_EQ(-nPast, r.seq->snapshot().nSyncCorrection);
  const int32_t nStep = r.seq->step();
  int32_t nPrev = nStart;
  int nTicks = 0;
  while (r.seq->snapshot().nSyncCorrection != 0 && nTicks < 1000) {
    r.seq->tick(r.ms += 1);
    const int32_t nNow = r.seq->snapshot().nPosition;
    EXPECT_GE(nNow - nPrev - nStep, -(0x1E00000 / 128));
    nPrev = nNow;
    ++nTicks;
  }
  EXPECT_EQ(0, r.seq->snapshot().nSyncCorrection);
  EXPECT_EQ(nStart + nTicks * nStep - nPast, r.seq->snapshot().nPosition);
  EXPECT_GE(nTicks, int(nPast / (0x1E00000 / 128)));
}
