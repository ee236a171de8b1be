// The sequencer's object, rings and tick, driven by direct ticks at chosen times.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/app/sequencer/SequencerKit.h"

using namespace seqkit;
using namespace app::sequencer;

namespace {

// Plays a song from its start: start, then the ticks.
void play(Rig& r, const SongBuilder& rkSong) {
  r.seq->setSong(rkSong.v.data(), int(rkSong.v.size()));
  r.seq->start();
}

}  // namespace

TEST(SequencerCoreTest, InitialisedAsTheSystemStartsIt) {
  Rig r;
  const SongSequencer::SSnapshot t = r.seq->snapshot();
  EXPECT_EQ(0x8008u, t.dwStatus);
  EXPECT_EQ(120, r.seq->tempo());
  EXPECT_EQ(62912, r.seq->step());
  EXPECT_EQ(790800, t.nCapacity);
  EXPECT_EQ(790800, t.nFreeBytes);
  EXPECT_EQ(40160, t.nLowMemory);
  EXPECT_EQ(-1, t.nMeasure);
  EXPECT_EQ(0x7800000, t.nBarLength);
  EXPECT_EQ(0x23, t.byTimeSignature);
  for (uint8_t by : t.abyTrackModes) EXPECT_EQ(2, by);
  EXPECT_EQ(1, r.seq->setCallback(&record<0>, 8));
  EXPECT_EQ(0, r.seq->setCallback(&record<0>, 7));
}

TEST(SequencerCoreTest, ElapsedTimeIsTheLowByteDifference) {
  Rig r;
  r.seq->tick(r.ms = 1000);
  const int32_t nBefore = r.seq->snapshot().nPosition;
  r.seq->tick(1000 + 256);  // the same low byte: nothing
  r.seq->tick(1000 + 256);
  EXPECT_EQ(nBefore, r.seq->snapshot().nPosition);
  // 300 ms later counts as 44 ms (300 - 256), wrapping the bar once.
  const int32_t nExpected = (nBefore + 44 * 62912) % 0x7800000;
  r.seq->tick(1000 + 256 + 300);
  EXPECT_EQ(nExpected, r.seq->snapshot().nPosition);
}

TEST(SequencerCoreTest, TempoStepsDivideFirstAndAreLimited) {
  Rig r;
  struct {
    int nSet, nKept, nStep;
  } const at[] = {{120, 120, 62912}, {121, 121, 63424}, {300, 240, 125824}, {10, 30, 15728}};
  for (const auto& rt : at) {
    EXPECT_EQ(rt.nStep, r.seq->setTempo(rt.nSet));
    EXPECT_EQ(rt.nKept, r.seq->tempo());
  }
}

// 0x7800000 / 62912 = 2000.08 ms: measure 1 starts 2001 one-millisecond ticks after measure 0.
TEST(SequencerCoreTest, AFourFourBarAt120LastsTwoThousandMilliseconds) {
  Rig r;
  SongBuilder s;
  s.mark(0).mark(1).mark(2).end(3);
  play(r, s);
  int nStart0 = -1, nStart1 = -1;
  for (int t = 1; t < 5000 && nStart1 < 0; ++t) {
    r.seq->tick(uint32_t(t));
    const int nMeasure = r.seq->snapshot().nMeasure;
    if (nMeasure == 0 && nStart0 < 0) nStart0 = t;
    if (nMeasure == 1) nStart1 = t;
  }
  EXPECT_EQ(2001, nStart1 - nStart0);
  EXPECT_EQ(1, countOf(3, 0));
  EXPECT_EQ(1, countOf(3, 1));
}

TEST(SequencerCoreTest, EventsReachTheOutputRingInTheirForms) {
  Rig r;
  SongBuilder s;
  s.mark(0)
      .ev(Kind_Program, 0, 5, 0, 1)
      .tempo(0, 90)
      .ev(Kind_ChannelPressure, 0, 0, 33, 2)
      .ev(Kind_PitchBend, 0, 1, 0x40, 3)
      .ev(Kind_NoteOn, 0, 60, 100 | 0x80, 0);  // the erase mark is not played
  const uint8_t abySysEx[7] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0x00, 0xF7};
  for (int i = 0; i < 7; i += 3) {
    SSongEvent t = makeEvent(Kind_SysEx, 0);
    t.byData2 = abySysEx[i];
    t.byByte4 = i + 1 < 7 ? abySysEx[i + 1] : 0;
    t.byByte5 = i + 2 < 7 ? abySysEx[i + 2] : 0;
    t.byCount = uint8_t(i + 3 <= 7 ? 3 : 7 - i);
    s.v.push_back(t);
  }
  s.mark(1).end(2);
  play(r, s);
  r.run(4);
  const Bytes kExpected{0xFF, 0x51, 120,                               // the locate's tempo
                        0xC1, 5, 0xFF, 0x51, 90, 0xD2, 33, 0xE3, 1, 0x40, 0x90, 60, 100,
                        0xF0, 0x7E, 0x7F, 0x09, 0x01, 0x00, 0xF7};
  Bytes v = r.drain();
  // The start has no locate: the song's tempo comes first.
  EXPECT_EQ(Bytes(kExpected.begin() + 3, kExpected.end()), v);
  EXPECT_EQ(90, r.seq->tempo());
  EXPECT_EQ(1, countOf(2, 90));
}

TEST(SequencerCoreTest, AnEmptyRingAnswers255AndTheCountHoldsAcrossTheWrap) {
  Rig r;
  EXPECT_EQ(255, r.seq->midiOutByte());
  EXPECT_EQ(0, r.seq->midiOutCount());
  // 1000 note messages at tick 0: 3000 bytes do not fit 2047, so the tick takes what fits
  // and the next tick the rest; nothing is overwritten.
  SongBuilder s;
  s.mark(0);
  for (int i = 0; i < 1000; ++i) s.ev(Kind_NoteOn, 0, i % 128, 1 + i % 100, i % 16);
  s.end(1);
  play(r, s);
  r.run(2);
  EXPECT_EQ(2046, r.seq->midiOutCount());  // 682 whole messages
  Bytes v = r.drain();
  r.run(2);
  EXPECT_EQ(3000 - 2046, r.seq->midiOutCount());
  const Bytes vRest = r.drain();
  v.insert(v.end(), vRest.begin(), vRest.end());
  ASSERT_EQ(3000u, v.size());
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(0x90 | (i % 16), v[size_t(3 * i)]) << i;
    ASSERT_EQ(i % 128, v[size_t(3 * i + 1)]) << i;
  }
  EXPECT_EQ(255, r.seq->midiOutByte());
}

TEST(SequencerCoreTest, ARecordOnlyChannelIsNotPlayedBack) {
  Rig r;
  r.seq->setTrackRecordMode(0, 1);
  r.run(2);
  SongBuilder s;
  s.mark(0).ev(Kind_NoteOn, 0, 60, 100, 0).ev(Kind_Control, 0, 7, 90, 0).ev(Kind_NoteOn, 0, 62, 100, 1).mark(1).end(2);
  play(r, s);
  r.run(4);
  EXPECT_EQ((Bytes{0xB0, 7, 90, 0x91, 62, 100}), r.drain());
}

// 240 BPM and 200 ms ticks: a bar every six ticks.
TEST(SequencerCoreTest, PlaybackWarnsAtMeasure948AndStopsAt999) {
  Rig r;
  r.seq->setTempo(240);
  SongBuilder s;
  for (int m = 0; m <= 1000; ++m) s.mark(m);  // a mark of 1000 would end the song
  s.end(1001);
  play(r, s);
  for (int i = 0; i < 10000; ++i) {
    r.seq->tick(r.ms += 200);
    if (!(r.seq->status() & Status_Playing)) break;
  }
  EXPECT_EQ(1, countOf(0, Message_FewMeasures));
  EXPECT_EQ(1, countOf(0, Message_MaxMeasures));
  EXPECT_FALSE(r.seq->status() & Status_Playing);
  EXPECT_EQ(999, r.seq->snapshot().nMeasure);
}

TEST(SequencerCoreTest, RecordingWarnsTwiceAt948AndStopsAt999) {
  Rig r;
  r.seq->setTempo(240);
  r.seq->prepareRecord(0, false);
  r.seq->setAllTrackRecordModes(1);
  r.seq->emitPartSetup();
  for (int i = 0; i < 10000; ++i) r.seq->tick(r.ms += 200);
  EXPECT_EQ(2, countOf(0, Message_FewMeasures));
  EXPECT_EQ(1, countOf(0, Message_MaxMeasures));
  EXPECT_FALSE(r.seq->status() & Status_Recording);
  // The take was finished: one mark a measure, 0 to 999, and the end.
  const std::vector<SSongEvent> v = r.song();
  int nMarks = 0;
  for (const SSongEvent& rk : v) nMarks += rk.kind() == Kind_Mark;
  EXPECT_EQ(1000, nMarks);
  ASSERT_FALSE(v.empty());
  EXPECT_EQ(Kind_End, v.back().kind());
  EXPECT_FALSE(r.seq->isWriterBusy());
}

// A writer without room drops its whole message and counts it; the tick stores the rest.
TEST(SequencerCoreTest, TheRecordRingDropsWholeMessagesWhenFull) {
  Rig r;
  r.seq->prepareRecord(0, false);
  r.seq->setAllTrackRecordModes(1);
  r.seq->emitPartSetup();
  r.run(4);
  ASSERT_TRUE(r.seq->status() & Status_Recording);
  const int nBefore = r.seq->snapshot().nRecord;
  for (int i = 0; i < 700; ++i) r.seq->recordMidiIn(0xB0, 1, uint8_t(i & 0x7F));
  EXPECT_EQ(700u - 681u, r.seq->recordRingDrops());
  r.run(2);
  EXPECT_EQ(681, r.seq->snapshot().nRecord - nBefore);
}

// Two hub threads record while the pump ticks: every message is stored whole or dropped whole.
TEST(SequencerCoreTest, RecorderThreadsAndTheTickShareTheRecordRing) {
  Rig r;
  r.seq->prepareRecord(0, false);
  r.seq->setAllTrackRecordModes(1);
  r.seq->emitPartSetup();
  r.run(4);
  const SongSequencer::SSnapshot tBefore = r.seq->snapshot();
  std::atomic<int> nDone{0};
  const auto Writer = [&](int nChannel) {
    for (int i = 0; i < 5000; ++i) r.seq->recordMidiIn(uint8_t(0xB0 | nChannel), 1, uint8_t(i & 0x7F));
    ++nDone;
  };
  std::thread a(Writer, 0), b(Writer, 1);
  while (nDone < 2) r.run(2);
  a.join();
  b.join();
  r.run(2);
  const SongSequencer::SSnapshot tAfter = r.seq->snapshot();
  const int nMarks = tAfter.nMeasure - tBefore.nMeasure;
  EXPECT_EQ(10000 - int(r.seq->recordRingDrops()), tAfter.nRecord - tBefore.nRecord - nMarks);
}

TEST(SequencerCoreTest, TimeSignaturesFromTheTable) {
  Rig r;
  EXPECT_EQ(1440 << 16, r.seq->setTimeSignature(3, 4));
  SongSequencer::SSnapshot t = r.seq->snapshot();
  EXPECT_EQ(480 << 16, t.nBeatLength);
  EXPECT_EQ(0x22, t.byTimeSignature);
  // A denominator outside 1-16 changes only the two numbers.
  r.seq->setTimeSignature(3, 5);
  t = r.seq->snapshot();
  EXPECT_EQ(5, r.seq->denominator());
  EXPECT_EQ(1440 << 16, t.nBarLength);
  EXPECT_EQ(0x22, t.byTimeSignature);
  // 16/4 would be a bar of 0 ticks: refused whole.
  r.seq->setTimeSignature(6, 8);
  EXPECT_EQ(1440 << 16, r.seq->setTimeSignature(16, 4));
  t = r.seq->snapshot();
  EXPECT_EQ(0x35, t.byTimeSignature);
  EXPECT_EQ(6, r.seq->numerator());
  EXPECT_EQ(8, r.seq->denominator());
  EXPECT_EQ(3840 << 16, r.seq->setTimeSignature(16, 8));
}
