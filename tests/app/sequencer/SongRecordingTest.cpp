// Recording passes: standby, the part set-up and its measure, notes and pedals closed at the
// stop, overdub and erase passes merged into the song, and the replaced or continued song.
#include <gtest/gtest.h>

#include <cstring>

#include "app/hub/MidiApi.h"
#include "app/sequencer/SequencerPeers.h"
#include "tests/app/sequencer/SequencerKit.h"
#include "app/ProgramSeams.h"
#include "support/app/SeamStandIns.h"

using namespace seqkit;
using namespace app::sequencer;

namespace {

// Style 0x20/0x03/0x04, keyboard set 2, every part at volume 90 and expression 110.
class FakePeers final : public SequencerPeers {
 public:
  bool bPlaying = false;
  std::vector<int> vSelected;
  bool isSongTransportPlaying() override { return bPlaying; }
  void selectSong(int n) override { vSelected.push_back(n); }
  void currentStyleBankAndPc(uint8_t* pby) override {
    pby[0] = 0x20;
    pby[1] = 3;
    pby[2] = 4;
  }
  int keyboardSetNumber() override { return 2; }
  int partVolume(int) override { return 90; }
  int partExpression(int) override { return 110; }
  void setBeatClockUnit(int) override {}
};

struct PeersScope {
  FakePeers o;
  PeersScope() { test::replaceCorePeers(&app::CorePeers::sequencer, &o); }
  ~PeersScope() { test::replaceCorePeers(&app::CorePeers::sequencer, &app::programSequencerPeers()); }
};

int kindCount(const std::vector<SSongEvent>& rkv, int nKind, int nChannel = -1) {
  int n = 0;
  for (const SSongEvent& rk : rkv) n += rk.kind() == nKind && (nChannel < 0 || rk.channel() == nChannel);
  return n;
}

// The index of the mark of measure m, -1 when none.
int markOf(const std::vector<SSongEvent>& rkv, int m) {
  for (size_t i = 0; i < rkv.size(); ++i)
    if (rkv[i].kind() == Kind_Mark && rkv[i].time() == m) return int(i);
  return -1;
}

// Each event's measure.
std::vector<int> measuresOf(const std::vector<SSongEvent>& rkv) {
  std::vector<int> v;
  int m = 0;
  for (const SSongEvent& rk : rkv) {
    if (rk.kind() == Kind_Mark) m = rk.time();
    v.push_back(m);
  }
  return v;
}

// Measures 0 to 9 with a note of channel 0 and one of channel 3 at tick 100 of each.
SongBuilder tenMeasures() {
  SongBuilder s;
  s.mark(0).tempo(0, 240);
  for (int m = 0; m < 10; ++m) {
    if (m) s.mark(m);
    s.ev(Kind_NoteOn, 100, 60, 90, 0).ev(Kind_NoteOn, 100, 50, 90, 3);
    s.ev(Kind_NoteOff, 900, 60, 0, 0).ev(Kind_NoteOff, 900, 50, 0, 3);
  }
  return s.end(10);
}

// Ticks until the song reaches measure m.
void runTo(Rig& r, int m) {
  for (int i = 0; i < 100000 && r.seq->snapshot().nMeasure < m; ++i) r.run(2);
}

}  // namespace

TEST(SongRecordingTest, StandbyStartsOnANoteAndTheSongOpensWithTheSetupMeasure) {
  PeersScope oPeers;
  api::midi::setRtTrackNumToDefault();
  Rig r;
  r.seq->prepareRecord(0, false);
  r.seq->armRecord();
  r.run(4);
  r.seq->recordMidiIn(0xB0, 7, 100);  // not a start
  r.run(20);
  EXPECT_FALSE(r.seq->status() & Status_Recording);
  EXPECT_TRUE(r.seq->status() & Status_Standby);
  r.seq->recordMidiIn(0x90, 60, 100);
  r.seq->recordMidiIn(0xA0, 60, 30);  // key pressure is not stored
  r.run(4);
  EXPECT_TRUE(r.seq->status() & Status_Recording);
  EXPECT_FALSE(r.seq->status() & Status_Standby);
  r.run(500);
  r.seq->requestRecordStop();
  r.run(4);
  const std::vector<SSongEvent> v = r.song();
  ASSERT_GE(v.size(), 10u);
  EXPECT_EQ(Kind_Mark, v[0].kind());
  // Style and keyboard set on channel 1, then the parts.
  EXPECT_EQ(Kind_Control, v[1].kind());
  EXPECT_EQ(0x20, v[1].byData2);
  EXPECT_EQ(Kind_Program, v[3].kind());
  EXPECT_EQ(4, v[3].byData1);
  EXPECT_EQ(Kind_Program, v[6].kind());
  EXPECT_EQ(1, v[6].byData1);  // keyboard set 2: index 1
  const int nMark1 = markOf(v, 1);
  ASSERT_GT(nMark1, 2);
  EXPECT_EQ(Kind_Tempo, v[size_t(nMark1 - 1)].kind());
  EXPECT_EQ(240, v[size_t(nMark1 - 1)].halfword1());
  EXPECT_EQ(16, v[size_t(nMark1 - 1)].time());
  EXPECT_EQ(Kind_Tempo, v[size_t(nMark1 + 1)].kind());
  EXPECT_EQ(120, v[size_t(nMark1 + 1)].halfword1());
  EXPECT_EQ(Kind_NoteOn, v[size_t(nMark1 + 2)].kind());
  EXPECT_EQ(60, v[size_t(nMark1 + 2)].byData1);
  EXPECT_EQ(0, kindCount(v, Kind_KeyPressure));
  // The note held at the stop is closed with velocity 64 at the stop tick.
  EXPECT_EQ(Kind_NoteOff, v[v.size() - 2].kind());
  EXPECT_EQ(64, v[v.size() - 2].byData2);
  EXPECT_EQ(Kind_End, v.back().kind());
  // Twelve parts of five messages each, volumes and expressions as the peers give them.
  int nVolumes = 0;
  for (const SSongEvent& rk : v) nVolumes += rk.kind() == Kind_Control && rk.byData1 == 7 && rk.byData2 == 90;
  EXPECT_EQ(12, nVolumes);

  // Played back: the set-up first, 240 BPM, then the recorded tempo a measure of 240 later.
  r.seq->locate(0);
  r.seq->start();
  r.run(4);
  const Bytes vFirst = r.drain();
  ASSERT_GE(vFirst.size(), 9u);
  EXPECT_EQ((Bytes{0xB0, 0, 0x20, 0xB0, 32, 3, 0xC0, 4}), Bytes(vFirst.begin() + 3, vFirst.begin() + 11));
  r.run(100);
  Bytes v240 = r.drain();
  EXPECT_EQ(240, r.seq->tempo());
  r.run(1000);
  EXPECT_EQ(120, r.seq->tempo());
  EXPECT_EQ(1, r.seq->snapshot().nMeasure);
}

TEST(SongRecordingTest, PartsOnTheSongChannelsAreLeftOutOfTheSetup) {
  PeersScope oPeers;
  api::midi::setRtTrackNumToSmfMode();
  Rig r;
  r.seq->prepareRecord(0, false);
  r.seq->setAllTrackRecordModes(1);
  r.seq->emitPartSetup();
  r.run(10);
  r.seq->requestRecordStop();
  r.run(4);
  api::midi::setRtTrackNumToDefault();
  const std::vector<SSongEvent> v = r.song();
  int nVolumes = 0;
  for (const SSongEvent& rk : v) nVolumes += rk.kind() == Kind_Control && rk.byData1 == 7;
  int nSongParts = 0;
  for (int nPart = 0; nPart < 12; ++nPart) {
    api::midi::setRtTrackNumToSmfMode();
    nSongParts += api::midi::getTrackNumber(nPart) > 15;
    api::midi::setRtTrackNumToDefault();
  }
  EXPECT_GT(nSongParts, 0);
  EXPECT_EQ(12 - nSongParts, nVolumes);
}

TEST(SongRecordingTest, APedalHeldAtTheStopIsReleased) {
  PeersScope oPeers;
  Rig r;
  r.seq->prepareRecord(0, false);
  r.seq->setAllTrackRecordModes(1);
  r.seq->emitPartSetup();
  r.run(10);
  r.seq->recordMidiIn(0xB2, 64, 127);
  r.seq->recordMidiIn(0x92, 70, 100);
  r.seq->recordMidiIn(0x82, 70, 0);
  r.run(1500);
  r.seq->requestRecordStop();
  r.run(4);
  const std::vector<SSongEvent> v = r.song();
  ASSERT_GE(v.size(), 3u);
  const SSongEvent& rk = v[v.size() - 2];
  EXPECT_EQ(Kind_Control, rk.kind());
  EXPECT_EQ(2, rk.channel());
  EXPECT_EQ(64, rk.byData1);
  EXPECT_EQ(0, rk.byData2);
  EXPECT_EQ(1, kindCount(v, Kind_NoteOff, 2));  // the player's own: the note was not held
}

TEST(SongRecordingTest, EraseOfChannel3BetweenMeasures5And7) {
  PeersScope oPeers;
  Rig r;
  const SongBuilder s = tenMeasures();
  r.seq->setSong(s.v.data(), int(s.v.size()));
  r.seq->start();
  runTo(r, 5);
  r.seq->setEditTrack(0x20);
  for (int c = 0; c < 16; ++c) c == 3 ? r.seq->markEditTrack(c) : r.seq->unmarkEditTrack(c);
  EXPECT_EQ(0, r.seq->requestPunchIn());
  EXPECT_EQ(0x4000, r.seq->requestPunchIn());
  runTo(r, 7);
  r.run(2);
  EXPECT_EQ(0, r.seq->requestPunchOut());
  r.run(4);
  r.seq->requestRecordStop();
  r.run(4);
  ASSERT_FALSE(r.seq->isWriterBusy());
  const std::vector<SSongEvent> v = r.song();
  const std::vector<int> vMeasures = measuresOf(v);
  for (int m = 0; m < 10; ++m) {
    int nCh0 = 0, nCh3 = 0;
    for (size_t i = 0; i < v.size(); ++i) {
      if (vMeasures[i] != m || v[i].kind() < Kind_NoteOff) continue;
      (v[i].channel() == 3 ? nCh3 : nCh0)++;
    }
    EXPECT_EQ(2, nCh0) << m;
    EXPECT_EQ(m == 5 || m == 6 ? 0 : 2, nCh3) << m;
    EXPECT_GE(markOf(v, m), 0) << m;
  }
  EXPECT_EQ(Kind_End, v.back().kind());
}

TEST(SongRecordingTest, OverdubMergesTheTakeIntoTheSong) {
  PeersScope oPeers;
  Rig r;
  const SongBuilder s = tenMeasures();
  r.seq->setSong(s.v.data(), int(s.v.size()));
  r.seq->start();
  runTo(r, 2);
  r.seq->setEditTrack(0x80);
  r.seq->markEditTrack(1);
  r.seq->requestPunchIn();
  r.run(200);  // 200 ms at 240 BPM: 384 ticks into measure 2
  r.seq->recordMidiIn(0x91, 72, 100);
  r.run(100);
  r.seq->recordMidiIn(0x81, 72, 0);
  runTo(r, 3);
  r.run(100);
  r.seq->recordMidiIn(0x91, 74, 100);  // held over the punch-out: closed at the stop
  runTo(r, 4);
  r.seq->requestPunchOut();
  r.run(4);
  r.seq->requestRecordStop();
  r.run(4);
  const std::vector<SSongEvent> v = r.song();
  const std::vector<int> vMeasures = measuresOf(v);
  // The old song whole, the take in its measures, marks once each, times in order.
  EXPECT_EQ(20, kindCount(v, Kind_NoteOn, 0) + kindCount(v, Kind_NoteOn, 3));
  EXPECT_EQ(2, kindCount(v, Kind_NoteOn, 1));
  EXPECT_EQ(2, kindCount(v, Kind_NoteOff, 1));
  EXPECT_EQ(10, kindCount(v, Kind_Mark));
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i].kind() == Kind_NoteOn && v[i].channel() == 1) {
      EXPECT_EQ(v[i].byData1 == 72 ? 2 : 3, vMeasures[i]);
    }
    if (i > 0 && v[i].kind() >= Kind_NoteOff && v[i - 1].kind() >= Kind_NoteOff && vMeasures[i] == vMeasures[i - 1]) {
      EXPECT_LE(v[i - 1].time(), v[i].time()) << i;
    }
  }
  EXPECT_EQ(Kind_End, v.back().kind());
}

// Without room for the merge's copy the song stays as it was (code 6).
TEST(SongRecordingTest, AMergeThatDoesNotFitKeepsTheSong) {
  PeersScope oPeers;
  Rig r;
  SongBuilder s;
  s.mark(0).tempo(0, 240);
  for (int m = 0; m < 60; ++m) {
    if (m) s.mark(m);
    for (int i = 0; i < 1000; ++i) s.ev(Kind_Control, i, 1, i & 0x7F, 0);
  }
  s.end(60);
  r.seq->setSong(s.v.data(), int(s.v.size()));
  const std::vector<SSongEvent> vBefore = r.song();
  r.seq->start();
  runTo(r, 1);
  r.seq->markEditTrack(1);
  r.seq->requestPunchIn();
  r.run(10);
  r.seq->recordMidiIn(0x91, 72, 100);
  r.run(10);
  r.seq->requestRecordStop();
  r.run(4);
  EXPECT_EQ(1, countOf(0, Message_MergeNoMemory));
  const std::vector<SSongEvent> vAfter = r.song();
  ASSERT_EQ(vBefore.size(), vAfter.size());
  EXPECT_EQ(0, std::memcmp(vBefore.data(), vAfter.data(), vBefore.size() * sizeof(SSongEvent)));
}

// A pass from measure 0 over a stopped song replaces it; over a playing song (continuing)
// the take goes behind the song and is merged.
TEST(SongRecordingTest, APassOverASongReplacesItWhenStoppedAndMergesWhenPlaying) {
  PeersScope oPeers;
  {
    Rig r;
    const SongBuilder s = tenMeasures();
    r.seq->setSong(s.v.data(), int(s.v.size()));
    r.seq->prepareRecord(0, false);
    r.seq->setAllTrackRecordModes(1);
    r.seq->emitPartSetup();
    r.run(10);
    r.seq->recordMidiIn(0x95, 80, 100);
    r.run(10);
    r.seq->requestRecordStop();
    r.run(4);
    const std::vector<SSongEvent> v = r.song();
    EXPECT_EQ(0, kindCount(v, Kind_NoteOn, 0));
    EXPECT_EQ(1, kindCount(v, Kind_NoteOn, 5));
  }
  {
    Rig r;
    const SongBuilder s = tenMeasures();
    r.seq->setSong(s.v.data(), int(s.v.size()));
    r.seq->start();
    runTo(r, 2);
    r.seq->prepareRecord(0, true);
    r.seq->setAllTrackRecordModes(1);
    r.seq->emitPartSetup();
    r.run(50);
    r.seq->recordMidiIn(0x95, 80, 100);
    r.run(50);
    r.seq->recordMidiIn(0x85, 80, 0);
    r.run(50);
    r.seq->requestRecordStop();
    r.run(4);
    const std::vector<SSongEvent> v = r.song();
    EXPECT_EQ(10, kindCount(v, Kind_NoteOn, 0));
    EXPECT_EQ(1, kindCount(v, Kind_NoteOn, 5));
    EXPECT_EQ(10, kindCount(v, Kind_Mark));
    EXPECT_EQ(1, kindCount(v, Kind_End));
  }
}
