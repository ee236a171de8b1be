// A save killed by SIGKILL, at each step of its atomic writes and at random times: the next
// start (the song folder initialised, the list read) finds every song it lists whole, the song
// it replaced old or new, and nothing a killed write left behind.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "Utility/FileUtil.h"
#include "app/BoardRoot.h"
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


// Song memory of some size, so that a write takes a while; the velocity tells two songs apart.
void putSong(int nVelocity) {
  SongBuilder s;
  s.mark(0);
  for (int i = 0; i < 4000; ++i) s.ev(app::sequencer::Kind_NoteOn, (i * 7) % 1900, 36 + i % 60, nVelocity);
  s.mark(1).end(2);
  songSequencer().setSong(s.v.data(), int(s.v.size()));
}

// The kill point: before the given step of the n-th atomic write of the child (1 the song, 2
// the list when the song writer is one of them).
EFileWriteStep g_eKillStep = FileWriteStep_Count;
int g_nKillWrite = 0;
int g_nWrites = 0;
int KillAt(EFileWriteStep eStep) {
  if (eStep == FileWriteStep_Open) ++g_nWrites;
  if (eStep == g_eKillStep && g_nWrites == g_nKillWrite) raise(SIGKILL);
  return 0;
}

class KilledSaveTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(m_sRoot.empty());
    initSongSequencer();
    seq::resetUserSongs();
    test::replaceCorePeers(&app::CorePeers::sequencer, &m_oPeers);
    seq::initializeSeqFolder();
    // The bytes every save of each song gives, saved once outside the folder.
    for (int nVelocity : {90, 40}) {
      putSong(nVelocity);
      ASSERT_EQ(0, songSequencer().saveSmf((m_sRoot + "/reference.mid").c_str()));
      m_avSong[nVelocity == 90 ? 0 : 1] = readFile(m_sRoot + "/reference.mid");
    }
    putSong(90);
  }
  void TearDown() override { test::replaceCorePeers(&app::CorePeers::sequencer, &app::programSequencerPeers()); }
  // Runs fn in a child process and kills it there, or after the delay when it is still running;
  // true when the kill ended it.
  template <class Fn>
  bool runKilled(Fn&& fn, int nDelayUs) {
    std::fflush(stdout);
    const pid_t nPid = fork();
    if (nPid == 0) {
      const int nNull = open("/dev/null", O_WRONLY);
      if (nNull >= 0) dup2(nNull, 1);
      fn();
      _exit(0);
    }
    if (nDelayUs >= 0) {
      usleep(useconds_t(nDelayUs));
      kill(nPid, SIGKILL);
    }
    int nStatus = 0;
    while (waitpid(nPid, &nStatus, 0) < 0 && errno == EINTR) {
    }
    return WIFSIGNALED(nStatus) && WTERMSIG(nStatus) == SIGKILL;
  }
  // The instrument's next start: the folder initialised and the list read. Then every listed
  // song is a whole song of its number, the folders hold nothing else, and the list's lines
  // are whole.
  void startAndCheck() {
    testing::internal::CaptureStdout();
    seq::initializeSeqFolder();
    seq::getSeqFileList();
    testing::internal::GetCapturedStdout();
    std::vector<std::string> vListed;
    for (int i = 0; i < seq::getSeqFileListSize(); ++i) {
      seq::SeqFileListItem t;
      ASSERT_TRUE(seq::copySongInfo(i, t));
      SCOPED_TRACE(t.fileName);
      EXPECT_EQ(std::string::npos, t.fileName.find_first_not_of("0123456789", 9));
      EXPECT_EQ(seq::kSongFolder + t.fileName, t.filePath);
      const Bytes v = readFile(m_sRoot + t.filePath);
      EXPECT_TRUE(v == m_avSong[0] || v == m_avSong[1]) << v.size() << " bytes";
      vListed.push_back(t.fileName);
    }
    std::sort(vListed.begin(), vListed.end());
    EXPECT_EQ(vListed, namesIn(m_sRoot + "/home/root/tmp/rec"));
    EXPECT_EQ((std::vector<std::string>{"rec", "recordedFiles.csv"}), namesIn(m_sRoot + "/home/root/tmp"));
    const Bytes vList = readFile(m_sRoot + "/home/root/tmp/recordedFiles.csv");
    EXPECT_TRUE(vList.empty() || vList.back() == '\n');
  }
  TempBoard m_oBoard;
  const std::string m_sRoot = m_oBoard.root();
  RecordingPeers m_oPeers;
  Bytes m_avSong[2];
};

}  // namespace

TEST_F(KilledSaveTest, ANewSongKilledAtAnyStepLeavesNothingThatCountsAtTheNextStart) {
  for (int nWrite = 1; nWrite <= 2; ++nWrite) {
    for (int n = 0; n < FileWriteStep_Count; ++n) {
      SCOPED_TRACE("write " + std::to_string(nWrite) + ", step " + std::to_string(n));
      EXPECT_TRUE(runKilled(
          [&] {
            g_eKillStep = EFileWriteStep(n);
            g_nKillWrite = nWrite;
            setFileWriteFaultHook(&KillAt);
            seq::saveRawSequence(true);
          },
          -1));
      startAndCheck();
    }
  }
  EXPECT_GE(seq::getSeqFileListSize(), 1);
}

TEST_F(KilledSaveTest, ASongSavedOverKilledAtAnyStepIsTheOldOrTheNewOneWhole) {
  ASSERT_EQ(0, seq::saveRawSequence(true));  // song 1, velocity 90
  for (int n = 0; n < FileWriteStep_Count; ++n) {
    SCOPED_TRACE(n);
    EXPECT_TRUE(runKilled(
        [&] {
          putSong(40);
          g_eKillStep = EFileWriteStep(n);
          g_nKillWrite = 1;
          setFileWriteFaultHook(&KillAt);
          seq::saveRawSequence(false);
        },
        -1));
    startAndCheck();
    const Bytes v = readFile(m_sRoot + "/home/root/tmp/rec/UserSong_1");
    EXPECT_TRUE(v == m_avSong[0] || v == m_avSong[1]);
  }
}

TEST_F(KilledSaveTest, SavesKilledAtRandomTimesLeaveNothingThatCounts) {
  std::mt19937 oRandom(20240611);
  std::uniform_int_distribution<int> oDelay(0, 40000);
  int nKilled = 0;
  for (int nRound = 0; nRound < 24; ++nRound) {
    const int nDelayUs = oDelay(oRandom);
    SCOPED_TRACE("round " + std::to_string(nRound) + ", killed after " + std::to_string(nDelayUs) + " us");
    const bool bKilled = runKilled(
        [] {
          for (int i = 0;; ++i) {
            putSong(i % 2 ? 40 : 90);
            seq::saveRawSequence(i % 3 != 0 || seq::getSeqFileListSize() == 0);
          }
        },
        nDelayUs);
    nKilled += bKilled ? 1 : 0;
    startAndCheck();
  }
  EXPECT_EQ(24, nKilled);
}
