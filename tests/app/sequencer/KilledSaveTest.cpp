// A save killed by SIGKILL, before each of its system calls and at random times: the next
// start (the song folder initialised, the list read) finds every song it lists whole, the song
// it replaced old or new, and nothing a killed write left behind.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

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

constexpr int kNoTracing = 77;  // the child's exit status where it cannot be traced

// Stops a traced child at its next system call's entry; false once it has ended.
bool ToNextCall(pid_t nPid) {
  for (int nSignal = 0;;) {
    int nStatus = 0;
    if (ptrace(PTRACE_SYSCALL, nPid, nullptr, reinterpret_cast<void*>(intptr_t(nSignal))) != 0) return false;
    if (waitpid(nPid, &nStatus, 0) < 0 || !WIFSTOPPED(nStatus)) return false;
    if (WSTOPSIG(nStatus) == (SIGTRAP | 0x80)) return true;
    nSignal = WSTOPSIG(nStatus);  // a signal for the child: delivered as it goes on
  }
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
  // Runs fn in a child process and kills it after the delay when it is still running; true
  // when the kill ended it.
  template <class Fn>
  bool runKilled(Fn&& fn, int nDelayUs) {
    const pid_t nPid = startChild(fn, false);
    usleep(useconds_t(nDelayUs));
    kill(nPid, SIGKILL);
    return killedBySigkill(nPid);
  }
  // Runs fn in a child process traced by this one and kills it at the entry of its nCall-th
  // system call, before the call runs: 1 when the kill ended it, 0 when fn ended first, -1
  // where a process cannot be traced (an emulator).
  template <class Fn>
  int runKilledAtCall(Fn&& fn, int nCall) {
    const pid_t nPid = startChild(fn, true);
    int nStatus = 0;
    if (waitpid(nPid, &nStatus, 0) < 0 || !WIFSTOPPED(nStatus)) return WEXITSTATUS(nStatus) == kNoTracing ? -1 : 0;
    ptrace(PTRACE_SETOPTIONS, nPid, nullptr, reinterpret_cast<void*>(intptr_t(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL)));
    for (int n = 1; n <= nCall; ++n) {
      if (!ToNextCall(nPid)) return 0;  // ended before that call
      if (n < nCall && !ToNextCall(nPid)) return 0;  // the call's exit
    }
    kill(nPid, SIGKILL);
    return killedBySigkill(nPid) ? 1 : 0;
  }
  template <class Fn>
  pid_t startChild(Fn& fn, bool bTraced) {
    std::fflush(stdout);
    const pid_t nPid = fork();
    if (nPid == 0) {
      const int nNull = open("/dev/null", O_WRONLY);
      if (nNull >= 0) dup2(nNull, 1);
      if (bTraced) {
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(kNoTracing);
        raise(SIGSTOP);
      }
      fn();
      _exit(0);
    }
    return nPid;
  }
  static bool killedBySigkill(pid_t nPid) {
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

TEST_F(KilledSaveTest, ANewSongKilledBeforeAnyOfItsCallsLeavesNothingThatCountsAtTheNextStart) {
  int nCall = 1;
  for (;; ++nCall) {
    SCOPED_TRACE("killed before call " + std::to_string(nCall));
    const int nKilled = runKilledAtCall([] { seq::saveRawSequence(true); }, nCall);
    if (nKilled < 0) GTEST_SKIP() << "no process tracing here";
    if (nKilled == 0) break;
    startAndCheck();
  }
  EXPECT_GT(nCall, 10) << "the song and the list written";
  EXPECT_GE(seq::getSeqFileListSize(), 1);
}

TEST_F(KilledSaveTest, ASongSavedOverKilledBeforeAnyOfItsCallsIsTheOldOrTheNewOneWhole) {
  ASSERT_EQ(0, seq::saveRawSequence(true));  // song 1, velocity 90
  int nCall = 1;
  for (;; ++nCall) {
    SCOPED_TRACE("killed before call " + std::to_string(nCall));
    const int nKilled = runKilledAtCall(
        [] {
          putSong(40);
          seq::saveRawSequence(false);
        },
        nCall);
    if (nKilled < 0) GTEST_SKIP() << "no process tracing here";
    if (nKilled == 0) break;
    startAndCheck();
    const Bytes v = readFile(m_sRoot + "/home/root/tmp/rec/UserSong_1");
    EXPECT_TRUE(v == m_avSong[0] || v == m_avSong[1]);
  }
  EXPECT_GT(nCall, 5);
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
