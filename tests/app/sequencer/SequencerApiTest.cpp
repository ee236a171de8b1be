// api::sequencer on the global sequencer with a board folder of the test's own: the user-song
// list and its files, loading and saving, the small limits of the interface, and the demo songs.
#include <dirent.h>
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <thread>

#include "Utility/FileUtil.h"
#include "app/BoardRoot.h"
#include "app/hub/HubPeers.h"
#include "app/sequencer/DemoSongs.h"
#include "app/sequencer/SequencerApi.h"
#include "app/sequencer/SequencerPeers.h"
#include "app/sequencer/UserSongs.h"
#include "tests/app/sequencer/SequencerKit.h"
#include "app/ProgramSeams.h"
#include "support/app/SeamStandIns.h"

using namespace seqkit;
namespace seq = api::sequencer;
using app::sequencer::songSequencer;

namespace {


// The board folder with its preset folder as the working directory, a fresh sequencer and an
// empty song list.
class SequencerApiTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(m_sRoot.empty());
    initSongSequencer();
    // The song list is global state, so it is put back by hand to what a start without songs has.
    seq::SUserSongs& rt = seq::userSongs();
    rt.list.clear();
    rt.current = 0;
    rt.currentName.clear();
    rt.currentPath.clear();
    rt.loadAllowed = false;
    rt.nextNumber = 1;
    test::replaceCorePeers(&app::CorePeers::sequencer, &m_oPeers);
  }
  // The recording peers belong to the fixture and go with it, so the program's own must be in
  // place before that.
  void TearDown() override { test::replaceCorePeers(&app::CorePeers::sequencer, &app::programSequencerPeers()); }
  // The interface speaks in paths of the board; the files lie under the temporary root, so direct
  // file access needs this prefix.
  std::string board(const std::string& s) const { return m_sRoot + s; }
  // Binary, so that the carriage returns of a list reach the file unchanged. An existing file is
  // replaced.
  void text(const std::string& sBoardPath, const std::string& s) {
    std::ofstream(board(sBoardPath), std::ios::binary) << s;
  }
  // A missing file reads as an empty string, so where the difference matters the tests ask
  // access() too.
  std::string text(const std::string& sBoardPath) const {
    std::ifstream i(board(sBoardPath), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(i), std::istreambuf_iterator<char>());
  }
  // The loaded song started and played for 18 ms: its output holds the bytes.
  static bool playsFromTheStart(const Bytes& rkExpected) {
    // Nine ticks, at 2 to 18, then the output is drained. The expected bytes must stand together,
    // but others may come before and after them.
    songSequencer().start();
    for (uint32_t t = 2; t < 20; t += 2) songSequencer().tick(t);
    Bytes v;
    while (getSequencerMidiOutCount() > 0) v.push_back(uint8_t(getSequencerMidiOutByte()));
    return std::search(v.begin(), v.end(), rkExpected.begin(), rkExpected.end()) != v.end();
  }
  // A short song in song memory.
  void someSong() {
    SongBuilder s;
    // One note of 480 ticks, a quarter, in a song of two bars; the end at 2 is also the loop
    // length that the limits test starts from.
    s.mark(0).ev(app::sequencer::Kind_NoteOn, 0, 60, 100).ev(app::sequencer::Kind_NoteOff, 480, 60, 0).mark(1).end(2);
    songSequencer().setSong(s.v.data(), int(s.v.size()));
  }

  // Must stay ahead of m_sRoot, which is initialised from it: members are built in the order of
  // their declaration.
  TempBoard m_oBoard;
  const std::string m_sRoot = m_oBoard.root();
  RecordingPeers m_oPeers;
};

}  // namespace

TEST_F(SequencerApiTest, TheListFileRaisesTheNextNumberAndANewSongIsSavedAndListed) {
  seq::initializeSeqFolder();
  // A CR LF line, numbers out of order and a name that is no user song. None of the files exists,
  // and reading the list does not ask for them.
  text("/home/root/tmp/recordedFiles.csv",
       "UserSong_7:/home/root/tmp/rec/UserSong_7\r\nUserSong_2:/home/root/tmp/rec/UserSong_2\nOdd:/x/Odd\n");
  EXPECT_EQ(1, seq::getSeqFileList());
  EXPECT_EQ(3, seq::getSeqFileListSize());
  // One above the highest number, 7, and neither the last number plus one nor the count of lines.
  EXPECT_EQ(8, seq::nextSongNumber());
  // Also shows that the carriage return was taken off the path.
  EXPECT_EQ("/home/root/tmp/rec/UserSong_7", seq::getSongInfo(0)->filePath);
  EXPECT_EQ(nullptr, seq::getSongInfo(3));
  // Index 3 is one past the end, so the selection stays as it was.
  EXPECT_EQ(0, seq::setCurrentSeqSongNumber(3));
  EXPECT_EQ(0, seq::getCurrentSeqSongNumber());
  EXPECT_EQ("", seq::getCurrentSeqSongPath());
  someSong();
  // With true the song is saved as a new one: it takes number 8, is put at the end of the list as
  // index 3 and becomes the current song.
  ASSERT_EQ(0, seq::saveRawSequence(true));
  EXPECT_EQ(4, seq::getSeqFileListSize());
  EXPECT_EQ(3, seq::getCurrentSeqSongNumber());
  EXPECT_EQ("UserSong_8", seq::getCurrentSeqSongName());
  EXPECT_EQ("/home/root/tmp/rec/UserSong_8", seq::getCurrentSeqSongPath());
  EXPECT_EQ(9, seq::nextSongNumber());
  EXPECT_EQ((std::vector<int>{3}), m_oPeers.vSelected);  // no demo songs before it
  const Bytes v = readFile(board("/home/root/tmp/rec/UserSong_8"));
  // 14 bytes are a whole MIDI file header: \"MThd\", a four-byte length and six bytes of data. The
  // check also keeps the comparison below inside the buffer.
  ASSERT_GE(v.size(), 14u);
  EXPECT_EQ(0, std::memcmp(v.data(), "MThd", 4));
  EXPECT_NE(std::string::npos, text("/home/root/tmp/recordedFiles.csv").find("UserSong_8:/home/root/tmp/rec/UserSong_8\n"));
  // No temporary file of the list stays beside it.
  if (DIR* pDir = opendir(board("/home/root/tmp").c_str())) {
    while (const dirent* pk = readdir(pDir)) EXPECT_FALSE(isUnfinishedWriteName(pk->d_name)) << pk->d_name;
    closedir(pDir);
  }
  // Loaded back through the interface.
  songSequencer().clearSong();
  EXPECT_EQ(0, seq::loadSmf(seq::getCurrentSeqSongPath().c_str()));
  EXPECT_EQ(0, seq::loadSmf(seq::getCurrentSeqSongPath().c_str()));  // no second load without a selection
}

TEST_F(SequencerApiTest, TheFolderIsMadeAndItsYourSongFilesGo) {
  // Made by hand, because the files below must be there before the folder is initialised.
  ASSERT_EQ(0, ::mkdir(board("/home/root/tmp/rec").c_str(), 0755));
  // Three kinds of name: UserSong_ files are kept and listed, YourSong_ files are removed, and
  // Other is kept but not listed.
  for (const char* psz : {"UserSong_1", "YourSong_1", "YourSong_tmp", "UserSong_5", "Other"}) text(std::string("/home/root/tmp/rec/") + psz, "x");
  seq::initializeSeqFolder();
  EXPECT_NE(0, access(board("/home/root/tmp/rec/YourSong_1").c_str(), F_OK));
  EXPECT_NE(0, access(board("/home/root/tmp/rec/YourSong_tmp").c_str(), F_OK));
  EXPECT_EQ(0, access(board("/home/root/tmp/rec/Other").c_str(), F_OK));
  // The list in directory order, UserSong_ files only.
  std::string sExpected;
  // The order of readdir is not defined, so the expected list is read from the same folder instead
  // of being written out.
  DIR* p = opendir(board("/home/root/tmp/rec").c_str());
  while (const dirent* pk = readdir(p))
    if (std::string(pk->d_name).rfind("UserSong_", 0) == 0)
      sExpected += std::string(pk->d_name) + ":/home/root/tmp/rec/" + pk->d_name + "\n";
  closedir(p);
  EXPECT_EQ(sExpected, text("/home/root/tmp/recordedFiles.csv"));
  EXPECT_EQ(1, seq::getSeqFileList());
  // The files are 1 and 5, and the highest decides: the next number is 6 and the gap is not
  // filled.
  EXPECT_EQ(6, seq::nextSongNumber());
  // The folder made anew when missing; a board root path with a shell character cannot occur.
  ASSERT_EQ(0, std::system(("rm -rf " + board("/home/root/tmp/rec")).c_str()));
  seq::initializeSeqFolder();
  struct stat t;
  EXPECT_EQ(0, stat(board("/home/root/tmp/rec").c_str(), &t));
  EXPECT_TRUE(S_ISDIR(t.st_mode));
}

TEST_F(SequencerApiTest, TheListIsFullAt999Songs) {
  seq::initializeSeqFolder();
  std::string s;
  // 998 lines without files behind them, which is enough because the limit is taken from the list.
  for (int i = 1; i <= 998; ++i) s += "UserSong_" + std::to_string(i) + ":/home/root/tmp/rec/UserSong_" + std::to_string(i) + "\n";
  text("/home/root/tmp/recordedFiles.csv", s);
  seq::getSeqFileList();
  EXPECT_FALSE(seq::isUserSongMax());
  someSong();
  // The 999th song is the last one accepted.
  ASSERT_EQ(0, seq::saveRawSequence(true));
  EXPECT_TRUE(seq::isUserSongMax());
  const std::string sList = text("/home/root/tmp/recordedFiles.csv");
  // Refused before anything is written: the list file keeps its bytes and no UserSong_1000
  // appears.
  EXPECT_EQ(seq::kListFull, seq::saveRawSequence(true));
  EXPECT_EQ(sList, text("/home/root/tmp/recordedFiles.csv"));
  EXPECT_NE(0, access(board("/home/root/tmp/rec/UserSong_1000").c_str(), F_OK));
}

TEST_F(SequencerApiTest, AFailedSaveListsNothingAndKeepsTheNumber) {
  someSong();
  // The song folder is a file.
  text("/home/root/tmp/rec", "not a folder");
  // Errors are negative. The number and the list may change only after the song has been written.
  EXPECT_GT(0, seq::saveRawSequence(true));
  EXPECT_EQ(0, seq::getSeqFileListSize());
  EXPECT_EQ(1, seq::nextSongNumber());
  EXPECT_NE(0, access(board("/home/root/tmp/recordedFiles.csv").c_str(), F_OK));
  // A write that fails at the writer's file seam.
  ASSERT_EQ(0, ::unlink(board("/home/root/tmp/rec").c_str()));
  seq::initializeSeqFolder();
  // Fails the write step alone and lets the others pass with 0, so the song is opened but never
  // completed.
  setFileWriteFaultHook([](EFileWriteStep e) { return e == FileWriteStep_Write ? EIO : 0; });
  EXPECT_EQ(-EIO, seq::saveRawSequence(true));
  // The hook is global, so it is taken out at once; the save further down would otherwise fail as
  // well.
  setFileWriteFaultHook(nullptr);
  EXPECT_EQ(0, seq::getSeqFileListSize());
  EXPECT_EQ("", text("/home/root/tmp/recordedFiles.csv"));
  EXPECT_TRUE(m_oPeers.vSelected.empty());
  EXPECT_NE(0, access(board("/home/root/tmp/rec/UserSong_1").c_str(), F_OK));
  // The same save now succeeds and gets number 1, so the failed attempts used up none.
  EXPECT_EQ(0, seq::saveRawSequence(true));
  EXPECT_EQ("UserSong_1", seq::getCurrentSeqSongName());
}

// Only UserSong_ files of the song folder are removed, whatever the list names.
TEST_F(SequencerApiTest, DeleteRemovesOnlyUserSongsOfTheFolder) {
  seq::initializeSeqFolder();
  text("/home/root/tmp/rec/UserSong_1", "x");
  // Lies outside the song folder, and two lines of the list point at it: one directly, the other
  // through a path that begins like a user song and climbs out with \"..\".
  text("/home/root/tmp/keep", "x");
  text("/home/root/tmp/recordedFiles.csv",
       "Evil:/home/root/tmp/keep\nDots:/home/root/tmp/rec/UserSong_1/../../keep\nUserSong_1:/home/root/tmp/rec/UserSong_1\n");
  seq::getSeqFileList();
  testing::internal::CaptureStdout();
  // Both are refused by their path: the file stays, the entries stay, and a line is printed.
  seq::deleteSong(0);
  seq::deleteSong(1);
  const std::string sOut = testing::internal::GetCapturedStdout();
  EXPECT_NE(std::string::npos, sOut.find("not a user song"));
  EXPECT_EQ(0, access(board("/home/root/tmp/keep").c_str(), F_OK));
  EXPECT_EQ(3, seq::getSeqFileListSize());
  // Past the end of the three entries, so nothing happens.
  seq::deleteSong(5);
  seq::deleteSong(2);
  EXPECT_NE(0, access(board("/home/root/tmp/rec/UserSong_1").c_str(), F_OK));
  // Three entries become none after one delete: the two refused ones go too, as they stand for no
  // user song in the folder.
  EXPECT_EQ(0, seq::getSeqFileListSize());
  EXPECT_EQ("", text("/home/root/tmp/recordedFiles.csv"));
}

TEST_F(SequencerApiTest, TheInterfacesOwnLimits) {
  // advanceLoopLength(-3) from 2 passes -1 on, which becomes 1.
  someSong();
  seq::advanceLoopLength(-3);
  EXPECT_EQ(1, seq::getLoopLength());
  EXPECT_EQ(9, seq::getMaxLoopLength());
  // The second argument is the power of two of the beat note: 3 means 2^3 = 8, so this is 6/8.
  seq::setSeqTimeSignature(6, 3);
  EXPECT_EQ(6, seq::getNumBeats());
  EXPECT_EQ(8, seq::getBeatNote());
  // The high digit is the power, 3, and the low digit the beats less one, 5.
  EXPECT_EQ(0x35, songSequencer().snapshot().byTimeSignature);
  // A quarter has 480 ticks and an eighth 240, so 6 x 240 = 1440; the low 16 bits are the
  // fraction.
  EXPECT_EQ(1440 << 16, songSequencer().snapshot().nBarLength);
  seq::setSeqTimeSignature(4, 40);  // no denominator: the lengths stay
  EXPECT_EQ(1440 << 16, songSequencer().snapshot().nBarLength);
  // One byte is no message.
  uint8_t aby[3] = {0x90, 60, 100};
  songSequencer().prepareRecord(0, false);
  // Armed only: recording begins with the first whole message and not with this call.
  songSequencer().armRecord();
  // The length passed decides, not the array, which holds a full note on.
  seq::eventFromMidiIn(aby, 1);
  songSequencer().tick(2);
  EXPECT_FALSE(seq::isRecording());
  seq::eventFromMidiIn(aby, 3);
  songSequencer().tick(4);
  EXPECT_TRUE(seq::isRecording());
  // recstop(0): recording stops, no track mode changes, the current song is saved.
  seq::initializeSeqFolder();
  text("/home/root/tmp/recordedFiles.csv", "UserSong_3:/home/root/tmp/rec/UserSong_3\n");
  seq::getSeqFileList();
  // Selects the listed song, so that the save in recstop goes to UserSong_3. Its file does not
  // exist yet, which makes the check at the end meaningful.
  seq::setCurrentSeqSongNumber(0);
  const auto tBefore = songSequencer().snapshot();
  // Ticks go on in a second thread while recstop runs in this one. The time continues from 6,
  // after the tick at 4 above.
  std::thread oPump([] {
    for (uint32_t t = 6; t < 400; t += 2) {
      songSequencer().tick(t);
      usleep(500);
    }
  });
  seq::recstop(0);
  oPump.join();
  EXPECT_FALSE(seq::isRecording());
  EXPECT_EQ(0, std::memcmp(tBefore.abyTrackModes, songSequencer().snapshot().abyTrackModes, 16));
  EXPECT_EQ(0, std::memcmp(readFile(board("/home/root/tmp/rec/UserSong_3")).data(), "MThd", 4));
}

TEST_F(SequencerApiTest, ALoadNeedsASelectionAndAFailedOneKeepsIt) {
  // A load without a selection is passed over and also returns 0, so 0 alone does not mean that a
  // song was loaded.
  EXPECT_EQ(0, seq::loadSmf("/home/root/tmp/none.mid"));
  seq::prepareLoadSmf();
  // -2 is -ENOENT. The failed load leaves the permission in place, so the next one works without
  // another prepareLoadSmf; success then uses it up.
  EXPECT_EQ(-2, seq::loadSmf("/home/root/tmp/none.mid"));
  writeFile(board("/home/root/tmp/a.mid"), cat({header(0, 1, 480), chunk({0x00, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x2F, 0x00})}));
  EXPECT_EQ(0, seq::loadSmf("/home/root/tmp/a.mid"));
  EXPECT_FALSE(seq::userSongs().loadAllowed);
}

TEST_F(SequencerApiTest, TheDemoListReadsCrLfLinesAndRefusesAMissingSong) {
  EXPECT_EQ(0, ::mkdir(board("/home/root/tmp/demo").c_str(), 0755));
  // The program change to 5 is there to be found again in the output once the song plays.
  const Bytes kSong = cat({header(0, 1, 480), chunk({0x00, 0xC0, 0x05, 0x00, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x2F, 0x00})});
  writeFile(board("/home/root/tmp/demo/a.mid"), kSong);
  writeFile(board("/home/root/tmp/demo/b.mid"), kSong);
  // There is no list file yet: nothing is loaded and the count stays 0.
  loadDemoSongList();
  EXPECT_FALSE(isDemoSongListLoaded());
  EXPECT_EQ(0, getDemoSongCount());
  // Carriage returns, a blank and a one-field line passed over, a third field ignored.
  text(kDemoSongListFile, "First:/home/root/tmp/demo/a.mid\r\n\r\nlonely\nSecond:/home/root/tmp/demo/b.mid:extra\r\n");
  testing::internal::CaptureStdout();
  loadDemoSongList();
  EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("no path, passed over"));
  ASSERT_TRUE(isDemoSongListLoaded());
  ASSERT_EQ(2, getDemoSongCount());
  EXPECT_EQ("First", demoSongList()[0].name);
  EXPECT_EQ("/home/root/tmp/demo/a.mid", demoSongList()[0].path);
  EXPECT_EQ("/home/root/tmp/demo/b.mid", demoSongList()[1].path);
  requestDemoSong(2);  // the count: ignored
  // 1 means that no song was waiting, since index 2 is one past the two songs.
  EXPECT_EQ(1, startRequestedDemoSong());
  requestDemoSong(1);
  EXPECT_EQ("Second", getDemoSongName());
  EXPECT_EQ(0, startRequestedDemoSong());
  EXPECT_TRUE(playsFromTheStart({0xC0, 0x05}));
  // A third line naming a missing file: nothing offered.
  text(kDemoSongListFile, "First:/home/root/tmp/demo/a.mid\nSecond:/home/root/tmp/demo/b.mid\nThird:/home/root/tmp/demo/c.mid\n");
  // One missing song discards the whole list, the two good lines and the list loaded before
  // included.
  loadDemoSongList();
  EXPECT_FALSE(isDemoSongListLoaded());
  EXPECT_EQ(0, getDemoSongCount());
}

// The list's songs lie in the preset folder: a path that leads out of it (by "..", as an
// absolute path or through a link) is refused with a line and the list offers nothing; a
// relative path starts there. A link changed after the list was read is caught at the start.
TEST_F(SequencerApiTest, TheDemoListTakesSongsOfThePresetFolderOnly) {
  ASSERT_EQ(0, ::mkdir(board("/home/root/tmp/demo").c_str(), 0755));
  const Bytes kSong = cat({header(0, 1, 480), chunk({0x00, 0xC0, 0x07, 0x00, 0xFF, 0x2F, 0x00})});
  writeFile(board("/home/root/tmp/demo/a.mid"), kSong);
  // A real song, so the refusals below come from where it lies and not from a missing file.
  writeFile(board("/home/root/outside.mid"), kSong);
  // The link is resolved from the demo folder, two levels up to /home/root/outside.mid.
  ASSERT_EQ(0, ::symlink("../../outside.mid", board("/home/root/tmp/demo/out.mid").c_str()));
  const char* const apszRefused[] = {"../outside.mid", "demo/../../outside.mid", "/home/root/outside.mid", "demo/out.mid"};
  for (const char* pszPath : apszRefused) {
    SCOPED_TRACE(pszPath);
    // The good song comes first, to show that a refused second line withdraws it too. The
    // diagnostic counts lines from 1.
    text(kDemoSongListFile, std::string("Good:demo/a.mid\r\nBad:") + pszPath + "\r\n");
    testing::internal::CaptureStdout();
    loadDemoSongList();
    EXPECT_EQ("[Demo] /home/root/tmp/demoSongList.csv line 2: " + std::string(pszPath) + " refused: outside /home/root/tmp\n",
              testing::internal::GetCapturedStdout());
    EXPECT_FALSE(isDemoSongListLoaded());
    EXPECT_EQ(0, getDemoSongCount());
  }
  text(kDemoSongListFile, "Good:demo/a.mid\r\n");
  loadDemoSongList();
  ASSERT_EQ(1, getDemoSongCount());
  requestDemoSong(0);
  ASSERT_EQ(0, startRequestedDemoSong());
  EXPECT_TRUE(playsFromTheStart({0xC0, 0x07}));
  songSequencer().stop();
  // The path in the loaded list stays the same while the file behind it becomes a link out of the
  // folder, so only a check made again at the start can notice.
  ASSERT_EQ(0, ::unlink(board("/home/root/tmp/demo/a.mid").c_str()));
  ASSERT_EQ(0, ::symlink("../../outside.mid", board("/home/root/tmp/demo/a.mid").c_str()));
  requestDemoSong(0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(-2, startRequestedDemoSong());
  EXPECT_EQ("[Demo] start: demo/a.mid refused: outside /home/root/tmp\n", testing::internal::GetCapturedStdout());
}

TEST_F(SequencerApiTest, DemoModeKeepsTheHubsKeyboardOut) {
  // SetUp replaces the sequencer's peers only, so the hub is asked here through its own peers and
  // must follow the demo mode both ways.
  EXPECT_FALSE(app::hub::hubPeers().isDemoMode());
  enterDemoMode();
  EXPECT_TRUE(isDemoMode());
  EXPECT_TRUE(app::hub::hubPeers().isDemoMode());
  leaveDemoMode();
  EXPECT_FALSE(app::hub::hubPeers().isDemoMode());
}
