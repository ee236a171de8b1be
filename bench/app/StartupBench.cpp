/*
 * Times a separately built program as a child process, not code linked into this one. One
 * temporary board folder with generated styles and presets serves all iterations, so what a run
 * leaves there is present for the next. Each iteration spawns the program, watches its standard
 * output through a pipe and passes the elapsed seconds on as manual time. The child is killed and
 * reaped before the next one starts, so runs do not overlap.
 */
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "presetfix/DemoPresets.h"
#include "stylefix/ChoVarFile.h"
#include "stylefix/DemoStyles.h"

// Passed to posix_spawn so that the child inherits this process's environment.
extern char** environ;

// Process start to the first engine-pump cycle on the host board: the built program is
// spawned on a board folder made here and timed until it prints its version block, the last
// step before the engine pump starts, then stopped.
namespace {

// Monotonic, so setting the wall clock during a run cannot distort the difference of two readings.
int64_t NowNs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Finds the program relative to this executable, whatever the working folder: /b/bench/x gives
// /b/m52600. readlink writes no terminator, hence the byte kept free for it.
std::string ProgramPath() {
  char szExe[4096];
  const ssize_t n = readlink("/proc/self/exe", szExe, sizeof szExe - 1);
  if (n <= 0) return "";
  szExe[n] = '\0';
  std::string s = szExe;
  s = s.substr(0, s.rfind('/'));  // .../bench
  return s.substr(0, s.rfind('/')) + "/m52600";
}

// Returns false at the first step that fails; the chained writes then skip the rest.
bool MakeBoard(const std::string& rksBoard) {
  const std::string sPresets = rksBoard + "/home/root/tmp";
  if (std::system(("mkdir -p " + sPresets).c_str()) != 0) return false;
  stylefix::CChoVarFile oDefault, oExtra;
  oDefault.AddResource(stylefix::kPopStyleName, stylefix::MakeDemoPopStyle().Build());
  oExtra.AddResource(stylefix::kWaltzStyleName, stylefix::MakeWaltzStyle().Build());
  std::FILE* pFlash = std::fopen((sPresets + "/write-keyscanner-flash").c_str(), "w");
  if (!pFlash) return false;
  // With only the interpreter line, the script does nothing and exits with 0 when run.
  std::fputs("#!/bin/sh\n", pFlash);
  std::fclose(pFlash);
  // fopen creates the file without execute permission, so it is added here.
  chmod((sPresets + "/write-keyscanner-flash").c_str(), 0755);
  return oDefault.WriteFile(sPresets + "/TM-62_defaultCV.bin") && oExtra.WriteFile(sPresets + "/TM-62_extraCV.bin") &&
         presetfix::WriteBytes(sPresets + "/TM-62_StylePerformanceAll.bin", presetfix::MakeStylePerformanceFile(2, 2).Encode()) &&
         presetfix::WriteBytes(sPresets + "/TM-62_extraStyles.bin", presetfix::MakeStylePerformanceFile(1, 1, 2).Encode()) &&
         presetfix::WriteBytes(sPresets + "/TM-62_KeyboardSetAll.bin", presetfix::MakeKeyboardSetFile(3).Encode()) &&
         presetfix::WriteBytes(sPresets + "/TM-62_MusicStyle.bin", presetfix::MakeMusicStyleFile(2, 2).Encode());
}

// Seconds from the spawn to the line; negative when the program never printed it.
double TimeToPumpRunning(const std::string& rksProgram, const std::string& rksBoard) {
  int anPipe[2];
  if (pipe(anPipe) != 0) return -1;
  posix_spawn_file_actions_t tActions;
  posix_spawn_file_actions_init(&tActions);
  posix_spawn_file_actions_adddup2(&tActions, anPipe[1], 1);
  posix_spawn_file_actions_addclose(&tActions, anPipe[0]);
  std::string sRootArg = rksBoard;
  char szFlag[] = "--board-root";
  char* apszArgv[] = {const_cast<char*>(rksProgram.c_str()), szFlag, &sRootArg[0], nullptr};
  pid_t nPid;
  // Read before the spawn, so process creation and program loading count too.
  const int64_t nStart = NowNs();
  const int nSpawned = posix_spawn(&nPid, rksProgram.c_str(), &tActions, nullptr, apszArgv, environ);
  posix_spawn_file_actions_destroy(&tActions);
  // The parent must drop its write end, or fgets would never see end of file after a child that
  // exits early.
  close(anPipe[1]);
  if (nSpawned != 0) {
    close(anPipe[0]);
    return -1;
  }
  std::FILE* pOut = fdopen(anPipe[0], "r");
  double dSeconds = -1;
  char szLine[512];
  while (std::fgets(szLine, sizeof szLine, pOut)) {
    if (std::strncmp(szLine, "Kernel: ", 8) == 0) {
      dSeconds = double(NowNs() - nStart) * 1e-9;
      break;
    }
  }
  // Until waitpid reaps it, the child's process ID stays reserved, so the signal cannot hit
  // another process even if the child has already ended.
  kill(nPid, SIGKILL);
  waitpid(nPid, nullptr, 0);
  std::fclose(pOut);
  return dSeconds;
}

void ProcessStartToFirstPumpCycle(benchmark::State& roState) {
  char szBoard[] = "/tmp/m52600-startbenchXXXXXX";
  if (!mkdtemp(szBoard) || !MakeBoard(szBoard)) {
    roState.SkipWithError("cannot make the board folder");
    return;
  }
  const std::string sProgram = ProgramPath();
  for (auto _ : roState) {
    const double dSeconds = TimeToPumpRunning(sProgram, szBoard);
    if (dSeconds < 0) {
      roState.SkipWithError("the program did not reach its pump");
      // Leaves by break, not return, so that the board folder is still removed below.
      break;
    }
    // Only this value counts as the iteration's time; killing and reaping the child stay out of
    // it.
    roState.SetIterationTime(dSeconds);
  }
  std::system((std::string("rm -rf ") + szBoard).c_str());
}
BENCHMARK(ProcessStartToFirstPumpCycle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
