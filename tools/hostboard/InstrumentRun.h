#pragma once
// The built instrument as a process on a host board folder, for whole-program tests and
// benchmarks: the folder is filled by tools/make-board, the caller builds the panel and
// key-scanner simulators on it (they make the lines), then starts the program with the board's
// tools first on PATH and its sound card; the host test driver (the board's shell script)
// answers Lua chunks on host/lua.in and host/lua.out, and "__quit" ends the program.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace hostboard {

int64_t monotonicNs();

// Fills the folder with tools/make-board SOURCE_DIR/tools/make-board FOLDER BUILD_DIR; false
// when it fails.
bool makeBoard(const std::string& folder, const std::string& sourceDir, const std::string& buildDir,
               const std::string& emulator = "");

class InstrumentRun {
 public:
  InstrumentRun(std::string folder, std::string buildDir, std::string emulator = "");
  ~InstrumentRun();  // quits the program if it still runs, killing it after 10 s
  // Spawns BUILD_DIR/m52600 --board-root FOLDER with the environment's entries ("NAME=VALUE")
  // set or replaced; its output goes to FOLDER/out.txt. In a process group of its own, a
  // Ctrl-C on the terminal reaches only the caller, which ends the program itself.
  bool start(const std::vector<std::string>& extraEnvironment = {}, bool ownProcessGroup = false);
  int64_t startNs() const { return m_startNs; }
  pid_t pid() const { return m_pid; }
  std::string output() const;
  std::string outputFile() const { return m_folder + "/out.txt"; }
  // Waits until the output holds the text; false on timeout or when the program ended.
  bool waitForOutput(const std::string& text, int timeoutMs) const;
  // False once the program has ended (its status is then kept).
  bool running() const;
  // One Lua chunk for the host test driver; its reply line ("OK\t...", "ERR ...") or "" on timeout.
  std::string call(const std::string& chunk, int timeoutMs = 10000);
  // The two halves of a call: the request line, and the next reply line within the time
  // (false without one, at once when the program has ended).
  bool send(const std::string& chunk);
  bool reply(std::string& line, int timeoutMs);
  // "__quit", then the exit status (-1 when it had to be killed or never started).
  int quit(int timeoutMs = 30000);
  // How it ended, for a report: "status 0", "signal 9 (Killed)", "killed after N ms".
  std::string endText() const;

 private:
  void reap(int status) const;

  std::string m_folder, m_build, m_emulator;
  pid_t m_pid = -1;
  mutable bool m_ended = false;  // reaped while waiting for output
  mutable int m_status = -1;
  mutable int m_signal = 0;
  bool m_killed = false;
  int64_t m_startNs = 0;
  int m_in = -1, m_out = -1;
  std::string m_pending;
};

// What the instrument writes on a host MIDI device's "out" FIFO, read as it comes.
class MidiOutReader {
 public:
  explicit MidiOutReader(const std::string& fifo);
  ~MidiOutReader();
  // Reads what is there; answers everything read so far.
  const std::vector<uint8_t>& poll();

 private:
  int m_fd = -1;
  std::vector<uint8_t> m_bytes;
};

// The playback file of the host sound card (a WAV file, alsa-sink/SinkWave.h) and the period
// record beside it: for every period the program wrote, its first frame and the
// CLOCK_MONOTONIC time of the write.
struct PeriodTime {
  uint64_t frame;
  int64_t ns;
};
// The 24-bit samples from the frame on, L then R, sign extended.
std::vector<int32_t> readSamples(const std::string& wavFile, uint64_t fromFrame = 0);
std::vector<PeriodTime> readPeriodTimes(const std::string& timesFile);
// The first frame at or after fromFrame with a sample above the threshold (absolute, 24-bit
// scale); -1 when there is none yet.
int64_t firstLoudFrame(const std::string& wavFile, uint64_t fromFrame, int32_t threshold);
uint64_t framesWritten(const std::string& wavFile);
// The time the period holding the frame was written; -1 when it is not recorded.
int64_t periodTimeOf(const std::vector<PeriodTime>& times, uint64_t frame);

}  // namespace hostboard
