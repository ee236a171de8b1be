// The song sequencer end to end on a host board folder through the real engine pump and hub:
// keys played while recAll runs are saved by recstopAll as UserSong_1, listed, loaded and
// played back into the tone generator and the MIDI out FIFO at their times; a demo list in the
// preset folder plays its first song, and demo mode keeps the keys out.
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "Drivers/MIDIDriver/MIDIConfig.h"
#include "OS/Cfg/Adapters/ResManAdapter.h"
#include "Varix/Interfaces/TMI/KernelHostPort.h"
#include "app/EnginePump.h"
#include "app/sequencer/DemoSongs.h"
#include "app/sequencer/SequencerApi.h"
#include "app/sequencer/SequencerService.h"
#include "app/sequencer/SongSequencer.h"
#include "smffix/SmfFixture.h"
#include "stylefix/DemoStyles.h"
#include "tests/app/midi/HubKit.h"
#include "tests/app/midi/PumpKit.h"
#include "support/app/ProgramKit.h"

namespace {

bool Has(const std::vector<std::string>& rkv, const std::string& s) {
  for (const std::string& r : rkv)
    if (r == s) return true;
  return false;
}

// The real sequencer behind the pump and the hub's recorder, the rig's panel, on a fake clock;
// the board's preset folder as the working directory, with the MIDI configuration that opens
// device 0 for the engine's ports. Cycle: one pump cycle, 2 ms later.
class SequencerEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    app::Services t{};
    t.sequencer = &app::sequencer::songSequencerService();
    t.panel = &r.rec;
    t.clock = &oClock;
    test::installServicesOverProgram(t);
    sPresets = app::boardPath("/home/root/tmp");
    ASSERT_EQ(0, std::system(("mkdir -p " + sPresets).c_str()));
    ASSERT_EQ(0, chdir(sPresets.c_str()));
    std::FILE* pFile = std::fopen(CMIDIConfig::FileName().c_str(), "w");
    ASSERT_NE(nullptr, pFile);
    std::fputs("MIDI In Device ID=0\nMIDI Out Device ID=0\n", pFile);
    std::fclose(pFile);
    ASSERT_TRUE(oPump.enter());
  }
  void Cycle() {
    oClock.sleepMs(2);
    nNowMs += 2;
    oPump.cycle();
    r.tg.render();
  }
  void Run(int nMs) {
    for (int i = 0; i < nMs / 2; ++i) Cycle();
  }

  pumpkit::FakeClock oClock;
  hubkit::Rig r{true, &oClock};
  std::string sPresets;
  app::EnginePump oPump{&pumpkit::StartWithPop};
  int nNowMs = 0;
};

}  // namespace

TEST_F(SequencerEndToEnd, ARecordedSongIsSavedListedLoadedAndPlayedBackAtItsTimes) {
  api::sequencer::initializeSeqFolder();
  api::sequencer::getSeqFileList();
  Run(20);

  // Record: the set-up, then a key 600 ms into measure 1, held 300 ms.
  api::sequencer::recAll();
  Run(4);
  ASSERT_TRUE(api::sequencer::isRecording());
  Run(600);
  r.key(0x90, 60, 100);
  Run(300);
  r.key(0x80, 60, 0);
  Run(300);
  // recstopAll waits for the take, which the pump finishes.
  std::atomic<bool> bSaved{false};
  std::thread oStop([&] {
    api::sequencer::recstopAll();
    bSaved = true;
  });
  while (!bSaved) {
    Cycle();
    usleep(200);
  }
  oStop.join();
  Run(10);
  ASSERT_EQ(1, api::sequencer::getSeqFileListSize());
  EXPECT_EQ("UserSong_1", api::sequencer::getSongInfo(0)->fileName);
  EXPECT_EQ("/home/root/tmp/rec/UserSong_1", api::sequencer::getSongInfo(0)->filePath);
  EXPECT_EQ(0, access(app::boardPath("/home/root/tmp/rec/UserSong_1").c_str(), R_OK));

  // Load and play: the set-up measure (16 ticks at the song's 120, then 240 BPM: 1008 ms),
  // then the key about 603 ms into measure 1 (it opened with the first record step).
  app::sequencer::songSequencer().clearSong();
  ASSERT_EQ(1, api::sequencer::setCurrentSeqSongNumber(0));
  ASSERT_EQ(0, api::sequencer::loadSmf(api::sequencer::getCurrentSeqSongPath().c_str()));
  Run(10);
  r.toneGenerator();
  r.midiOut();
  api::sequencer::start();
  const int nStart = nNowMs;
  int nOn = -1, nOff = -1;
  std::string sOut;
  for (int i = 0; i < 1500 && nOff < 0; ++i) {
    Cycle();
    const std::vector<std::string> v = r.toneGenerator();
    if (nOn < 0 && Has(v, "on 0 3C 64")) nOn = nNowMs - nStart;
    if (nOn >= 0 && nOff < 0 && Has(v, "off 0 3C")) nOff = nNowMs - nStart;
    sOut += r.midiOut();
  }
  EXPECT_NEAR(1611, nOn, 8);
  EXPECT_NEAR(300, nOff - nOn, 8);
  EXPECT_NE(std::string::npos, sOut.find("90 3C 64")) << sOut;
  api::sequencer::stop();
  Run(10);

  // The demo list of the preset folder plays its first song; in demo mode keys are not routed.
  for (int n = 1; n <= 2; ++n) {
    ASSERT_EQ(0, std::system(("mkdir -p " + sPresets + "/demo").c_str()));
    ASSERT_TRUE(smffix::WriteFile(sPresets + "/demo/DemoSong_" + std::to_string(n) + ".mid",
                                  smffix::Encode(smffix::DemoSong(n))));
  }
  const std::string sList = "Demo One:/home/root/tmp/demo/DemoSong_1.mid\r\nDemo Two:/home/root/tmp/demo/DemoSong_2.mid\r\n";
  ASSERT_TRUE(smffix::WriteFile(sPresets + "/demoSongList.csv", std::vector<uint8_t>(sList.begin(), sList.end())));
  loadDemoSongList();
  ASSERT_EQ(2, getDemoSongCount());
  enterDemoMode();
  requestDemoSong(0);
  ASSERT_EQ(0, startRequestedDemoSong());
  Run(10);
  r.toneGenerator();
  r.midiOut();
  api::sequencer::start();
  Run(20);
  r.key(0x90, 50, 100);
  std::vector<std::string> vTg;
  for (int i = 0; i < 100; ++i) {
    Cycle();
    for (const std::string& s : r.toneGenerator()) vTg.push_back(s);
  }
  EXPECT_TRUE(Has(vTg, "on 0 3C 5A"));
  EXPECT_TRUE(Has(vTg, "on 1 24 64"));
  EXPECT_FALSE(Has(vTg, "on 0 32 64"));  // the key
  EXPECT_NE(std::string::npos, r.midiOut().find("90 3C 5A"));
  leaveDemoMode();
  api::sequencer::stop();
  Run(10);
  oPump.exit();
}

// A song's last note-off leaves as the file wrote it (here with velocity 0x22), not as the end
// of the song's notes-off of the sequencer parts (velocity 0x40), which ends only what the
// song left sounding.
TEST_F(SequencerEndToEnd, TheSongsLastNoteOffLeavesAsTheFileWroteIt) {
  Run(20);

  smffix::SFile tSong;
  tSong.format = 0;
  tSong.tracks.push_back({{{0, smffix::Tempo(500000)},
                           {0, {0x90, 0x3C, 0x64}},
                           {0, {0x91, 0x40, 0x50}},
                           {0, {0x92, 0x43, 0x60}},  // never ended by the file
                           {240, {0x91, 0x40, 0x00}},  // a note-on of velocity 0 ends a note too
                           {480, {0x80, 0x3C, 0x22}}}});
  const std::string sPath = sPresets + "/last.mid";
  ASSERT_TRUE(smffix::WriteFile(sPath, smffix::Encode(tSong)));
  api::sequencer::prepareLoadSmf();
  ASSERT_EQ(0, api::sequencer::loadSmf("/home/root/tmp/last.mid"));
  Run(20);
  r.midiOut();
  api::sequencer::start();
  std::string sOut;
  for (int i = 0; i < 1000 && (sOut.find("80 3C") == std::string::npos || api::sequencer::isPlaying()); ++i) {
    Cycle();
    const std::string s = r.midiOut();
    if (!s.empty()) sOut += s + " ";
  }
  Run(20);
  sOut += r.midiOut();
  EXPECT_EQ("90 3C 64 91 40 50 92 43 60 91 40 00 80 3C 22 82 43 40", sOut);
  oPump.exit();
}
