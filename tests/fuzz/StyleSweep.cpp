// The corruption sweep: every byte of a fixture style corrupted four ways (0x00, 0xFF, +1,
// bit 7 flipped), each played through the host port in a child process of its own (select,
// start, chord changes, a fill, stop). A child that aborts, crashes or does not finish in time
// is a finding; the sweep prints one line per finding and the figures at the end, and exits
// non-zero when there was any.
//
//   style-sweep [pop|waltz|guitar] [-j JOBS] [--from BYTE] [--to BYTE] [--timeout SECONDS]
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "fuzz/StylePlay.h"
#include "stylefix/DemoStyles.h"

namespace {

constexpr uint32_t kdwPlayMs = 6000;
// Indexed by the way number, so the order must stay that of the cases in Corrupt.
const char* const kapszWays[] = {"0x00", "0xFF", "+1", "^0x80"};

// The sum is cast back to a byte, so 0xFF with way 2 wraps to 0x00; way 3 makes it 0x7F, and way 1
// leaves it as it was, which main then skips.
uint8_t Corrupt(uint8_t byValue, int nWay) {
  switch (nWay) {
    case 0: return 0x00;
    case 1: return 0xFF;
    case 2: return static_cast<uint8_t>(byValue + 1);
    default: return static_cast<uint8_t>(byValue ^ 0x80);
  }
}

// One running child. A process id of 0 marks a job that is settled: the loops over the list only
// set the mark, and the erase after them removes the job, so no iterator is invalidated midway.
struct SJob {
  pid_t m_nPid;
  uint32_t m_dwByte;
  int m_nWay;
  std::chrono::steady_clock::time_point m_tStart;
};

// Never returns, so the child cannot fall back into the loop of main and fork children of its own.
[[noreturn]] void RunChild(const std::vector<uint8_t>& rkvStyle, uint32_t dwByte, int nWay) {
  const int nNull = open("/dev/null", O_WRONLY);
  dup2(nNull, STDOUT_FILENO);
  std::vector<uint8_t> vBroken = rkvStyle;
  vBroken[dwByte] = Corrupt(vBroken[dwByte], nWay);
  {
    // The inner block destroys the rig before the exit, so a crash in its destructor counts as a
    // finding too.
    rig::CStylePlayRig oRig({vBroken});
    fuzz::PlayStyle(oRig, 0, kdwPlayMs);
  }
  std::fflush(nullptr);
  // Skips the exit handlers and static destructors inherited from the parent; status 0 is what the
  // parent counts as played.
  _exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  std::string sStyle = "pop";
  unsigned uJobs = 8, uTimeout = 60;
  long lFrom = 0, lTo = -1;
  for (int i = 1; i < argc; ++i) {
    const std::string sArg = argv[i];
    if (sArg == "-j" && i + 1 < argc) uJobs = static_cast<unsigned>(std::atoi(argv[++i]));
    else if (sArg == "--from" && i + 1 < argc) lFrom = std::atol(argv[++i]);
    else if (sArg == "--to" && i + 1 < argc) lTo = std::atol(argv[++i]);
    else if (sArg == "--timeout" && i + 1 < argc) uTimeout = static_cast<unsigned>(std::atoi(argv[++i]));
    else sStyle = sArg;
  }
  std::vector<uint8_t> vStyle;
  if (sStyle == "pop") vStyle = stylefix::MakePopStyle().Build();
  else if (sStyle == "waltz") vStyle = stylefix::MakeWaltzStyle().Build();
  else if (sStyle == "guitar") vStyle = stylefix::MakeGuitarStyle().Build();
  else {
    std::fprintf(stderr, "usage: %s [pop|waltz|guitar] [-j JOBS] [--from BYTE] [--to BYTE] [--timeout SECONDS]\n", argv[0]);
    return 2;
  }
  // With no job allowed the loop below would neither start a child nor end.
  if (uJobs == 0) uJobs = 1;
  // The end is exclusive: --to 10 gives 11, and a negative value or one past the style means its
  // whole length.
  const uint32_t dwEnd = lTo < 0 || lTo >= static_cast<long>(vStyle.size()) ? static_cast<uint32_t>(vStyle.size())
                                                                              : static_cast<uint32_t>(lTo + 1);
  std::printf("style-sweep: %s, %zu bytes, bytes %ld-%u, 4 ways, %u jobs\n", sStyle.c_str(), vStyle.size(), lFrom,
              dwEnd - 1, uJobs);
  std::fflush(stdout);

  std::map<std::string, unsigned> oCounts;
  std::vector<SJob> vRunning;
  // Jobs are numbered byte times 4 plus way: number 42 is byte 10 with way 2, the +1.
  uint32_t dwNext = static_cast<uint32_t>(lFrom) * 4;
  const uint32_t dwLast = dwEnd * 4;
  const auto tBegin = std::chrono::steady_clock::now();
  auto fnReport = [&oCounts](const SJob& rkJob, const char* pkszWhat, int nDetail) {
    ++oCounts[pkszWhat];
    if (std::strcmp(pkszWhat, "played") != 0)
      std::printf("byte %u %s: %s (%d)\n", rkJob.m_dwByte, kapszWays[rkJob.m_nWay], pkszWhat, nDetail);
  };
  // A round fills the free slots, then collects at most one ended child; when none has ended it
  // looks for overdue ones and sleeps for 2 ms.
  while (dwNext < dwLast || !vRunning.empty()) {
    while (dwNext < dwLast && vRunning.size() < uJobs) {
      const uint32_t dwByte = dwNext / 4;
      const int nWay = static_cast<int>(dwNext % 4);
      ++dwNext;
      if (Corrupt(vStyle[dwByte], nWay) == vStyle[dwByte]) {
        ++oCounts["unchanged"];
        continue;
      }
      std::fflush(nullptr);
      const pid_t nPid = fork();
      if (nPid == 0) RunChild(vStyle, dwByte, nWay);
      vRunning.push_back({nPid, dwByte, nWay, std::chrono::steady_clock::now()});
    }
    int nStatus = 0;
    // Does not block, since a hanging child could otherwise keep the timeout check from running.
    const pid_t nDone = waitpid(-1, &nStatus, WNOHANG);
    if (nDone <= 0) {
      const auto tNow = std::chrono::steady_clock::now();
      for (SJob& rJob : vRunning)
        if (tNow - rJob.m_tStart > std::chrono::seconds(uTimeout) && rJob.m_nPid > 0) {
          kill(rJob.m_nPid, SIGKILL);
          // Collects the killed child here, so that the waitpid above does not return it later as
          // an unknown process.
          waitpid(rJob.m_nPid, &nStatus, 0);
          fnReport(rJob, "hang", static_cast<int>(uTimeout));
          rJob.m_nPid = 0;
        }
      vRunning.erase(std::remove_if(vRunning.begin(), vRunning.end(), [](const SJob& rk) { return rk.m_nPid == 0; }),
                     vRunning.end());
      usleep(2000);
      continue;
    }
    for (SJob& rJob : vRunning) {
      if (rJob.m_nPid != nDone) continue;
      // SIGABRT is told apart before the other signals, and a child that exits with a status other
      // than 0 counts as failed.
      if (WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0) fnReport(rJob, "played", 0);
      else if (WIFSIGNALED(nStatus) && WTERMSIG(nStatus) == SIGABRT) fnReport(rJob, "abort", SIGABRT);
      else if (WIFSIGNALED(nStatus)) fnReport(rJob, "crash", WTERMSIG(nStatus));
      else fnReport(rJob, "failed", WEXITSTATUS(nStatus));
      rJob.m_nPid = 0;
    }
    vRunning.erase(std::remove_if(vRunning.begin(), vRunning.end(), [](const SJob& rk) { return rk.m_nPid == 0; }),
                   vRunning.end());
  }
  const double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - tBegin).count();
  unsigned uFindings = 0;
  std::printf("style-sweep: %.0f s;", dSeconds);
  for (const auto& rkCount : oCounts) {
    std::printf(" %s %u", rkCount.first.c_str(), rkCount.second);
    if (rkCount.first != "played" && rkCount.first != "unchanged") uFindings += rkCount.second;
  }
  std::printf("\n");
  return uFindings == 0 ? 0 : 1;
}
