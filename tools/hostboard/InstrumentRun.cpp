/*
 * Starts the program as a child process, talks to its script driver over two FIFOs, and reads the
 * files it leaves behind. Opening the FIFOs comes before the spawn, so a request can be written at
 * once and wait there until it is read. Replies are cut into lines from a pending buffer that
 * outlives each call. A child's status can be collected only once, so whichever of running() and
 * quit() gets it first stores it for the other. The functions at the end need no process: they
 * work on the sound card's WAV file and its period record.
 */
#include "hostboard/InstrumentRun.h"

#include "alsa-sink/SinkWave.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

extern char** environ;

namespace hostboard {
namespace {

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Spawns argv with the environment given; -1 when it cannot.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& outFile,
            bool ownProcessGroup = false) {
  // These pointers reach into the strings of argv and env, so both vectors must stay unchanged
  // until the spawn is done; each array ends in a null pointer, as exec expects.
  std::vector<char*> a, e;
  for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
  a.push_back(nullptr);
  for (const std::string& s : env) e.push_back(const_cast<char*>(s.c_str()));
  e.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!outFile.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Must follow the open of descriptor 1: stderr then shares that file and its offset, and
    // neither stream overwrites the other.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (ownProcessGroup) {
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  pid_t pid = -1;
  // The error comes back as the return value, not in errno.
  const int err = posix_spawnp(&pid, a[0], &actions, &attributes, a.data(), e.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return err == 0 ? pid : -1;
}

// The exit status, or -1 after killing it when it has not ended within the time.
int waitOrKill(pid_t pid, int timeoutMs, int* rawStatus = nullptr) {
  int status = 0;
  // Counts sleeps, not clock time: with timeoutMs 30 the child is looked at at 0, 10, 20 and 30,
  // then killed.
  for (int waited = 0;; waited += 10) {
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      if (rawStatus) *rawStatus = status;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (r < 0) return -1;
    if (waited >= timeoutMs) break;
    usleep(10000);
  }
  kill(pid, SIGKILL);
  // SIGKILL cannot be ignored, so this blocking wait collects the child and leaves no zombie.
  waitpid(pid, &status, 0);
  // A raw status of -1 tells quit() that the kill was made here.
  if (rawStatus) *rawStatus = -1;
  return -1;
}

std::vector<std::string> environmentWith(const std::vector<std::pair<std::string, std::string>>& overrides) {
  std::vector<std::string> env;
  for (char** p = environ; *p; ++p) {
    const std::string s = *p;
    bool replaced = false;
    // The "=" is part of the comparison, so overriding PATH drops "PATH=/bin" but keeps
    // "PATHEXT=1".
    for (const auto& o : overrides) replaced = replaced || s.compare(0, o.first.size() + 1, o.first + "=") == 0;
    if (!replaced) env.push_back(s);
  }
  for (const auto& o : overrides) env.push_back(o.first + "=" + o.second);
  return env;
}

}  // namespace

int64_t monotonicNs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  // Widened before the multiplication, which would overflow a 32-bit time_t.
  return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

bool makeBoard(const std::string& folder, const std::string& sourceDir, const std::string& buildDir,
               const std::string& emulator) {
  const std::vector<std::string> env = environmentWith({{"M52600_EMULATOR", emulator}});
  const pid_t pid = spawn({"bash", sourceDir + "/tools/make-board", folder, buildDir}, env, folder + ".make-board.log");
  // Two minutes at most; a timeout, a death by signal and a nonzero exit all count as failure.
  return pid > 0 && waitOrKill(pid, 120000) == 0;
}

InstrumentRun::InstrumentRun(std::string folder, std::string buildDir, std::string emulator)
    : m_folder(std::move(folder)), m_build(std::move(buildDir)), m_emulator(std::move(emulator)) {}

InstrumentRun::~InstrumentRun() {
  // Comes before the closes, because quit() still sends and reads through both FIFOs; after an
  // earlier quit() m_pid is -1 and this is skipped.
  if (m_pid > 0) quit(10000);
  if (m_in >= 0) close(m_in);
  if (m_out >= 0) close(m_out);
}

bool InstrumentRun::start(const std::vector<std::string>& extraEnvironment, bool ownProcessGroup) {
  // Both FIFOs read-write, so neither open waits for the other side.
  m_in = open((m_folder + "/host/lua.in").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  // Holding a write end too means a read on the empty FIFO fails at once instead of reporting end
  // of file.
  m_out = open((m_folder + "/host/lua.out").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (m_in < 0 || m_out < 0) return false;
  const char* path = std::getenv("PATH");
  std::vector<std::pair<std::string, std::string>> overrides = {
      {"PATH", m_folder + "/host/bin:" + (path ? path : "/usr/bin:/bin")},
      {"ALSA_CONFIG_PATH", m_folder + "/host/alsa.conf"}};
  for (const std::string& entry : extraEnvironment) {
    const size_t equals = entry.find('=');
    // Split at the first "=", so "A=b=c" sets A to "b=c"; an entry without one is passed over.
    if (equals != std::string::npos) overrides.emplace_back(entry.substr(0, equals), entry.substr(equals + 1));
  }
  const std::vector<std::string> env = environmentWith(overrides);
  // An emulator "emu -x" gives emu, -x, the program and its arguments; with no emulator the
  // program itself comes first.
  std::vector<std::string> argv = words(m_emulator);
  argv.insert(argv.end(), {m_build + "/m52600", "--board-root", m_folder});
  m_startNs = monotonicNs();
  m_pid = spawn(argv, env, outputFile(), ownProcessGroup);
  return m_pid > 0;
}

std::string InstrumentRun::output() const {
  std::ifstream in(m_folder + "/out.txt", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Exit with 3 gives status 3 and signal 0; death by signal 11 gives status -1 and signal 11.
// Const, on mutable fields, because running() calls it.
void InstrumentRun::reap(int status) const {
  m_ended = true;
  m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  m_signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

bool InstrumentRun::running() const {
  if (m_pid <= 0 || m_ended) return false;
  int status = 0;
  if (waitpid(m_pid, &status, WNOHANG) == m_pid) reap(status);  // its status kept for quit
  return !m_ended;
}

bool InstrumentRun::waitForOutput(const std::string& text, int timeoutMs) const {
  for (int waited = 0; waited <= timeoutMs; waited += 20) {
    if (output().find(text) != std::string::npos) return true;
    // Read once more, since the text may have been written between the first look and the
    // program's end.
    if (!running()) return output().find(text) != std::string::npos;
    usleep(20000);
  }
  return false;
}

bool InstrumentRun::send(const std::string& chunk) {
  const std::string line = chunk + "\n";
  // The descriptor does not block, so a full FIFO makes this fail rather than hang; a line written
  // only in part counts as failure too.
  return m_in >= 0 && write(m_in, line.data(), line.size()) == ssize_t(line.size());
}

bool InstrumentRun::reply(std::string& line, int timeoutMs) {
  for (int waited = 0;; waited += 10) {
    char buffer[4096];
    const ssize_t n = m_out >= 0 ? read(m_out, buffer, sizeof buffer) : -1;
    if (n > 0) m_pending.append(buffer, size_t(n));
    // Searched before the time and the program's end are checked, so a reply already there is
    // returned even with timeoutMs 0. From "OK\nERR x\n" this call takes "OK" and the next one
    // "ERR x".
    const size_t end = m_pending.find('\n');
    if (end != std::string::npos) {
      line = m_pending.substr(0, end);
      m_pending.erase(0, end + 1);
      return true;
    }
    if (waited >= timeoutMs || !running()) return false;
    // Sleeps only when nothing came, so a reply longer than the buffer is gathered without pauses.
    if (n <= 0) usleep(10000);
  }
}

std::string InstrumentRun::call(const std::string& chunk, int timeoutMs) {
  std::string line;
  return send(chunk) && reply(line, timeoutMs) ? line : "";
}

int InstrumentRun::quit(int timeoutMs) {
  if (m_pid <= 0) return -1;
  if (running()) {
    std::string bye;
    // The reply's text is not used; waiting for it gives the driver time to answer before the wait
    // for the exit begins, which has its own timeoutMs.
    if (send("__quit")) reply(bye, timeoutMs);
    int status = 0;
    waitOrKill(m_pid, timeoutMs, &status);
    if (status == -1) {
      m_killed = true;
      m_ended = true;
      m_status = -1;
      m_signal = SIGKILL;
    } else {
      reap(status);
    }
  }
  // A second quit() now returns -1 and the destructor does nothing more; a caller that wants the
  // pid for a report must take it before.
  m_pid = -1;
  return m_status;
}

std::string InstrumentRun::endText() const {
  // Tested first, because a kill by quit() also sets m_signal.
  if (m_killed) return "killed (it did not end after \"__quit\")";
  if (m_signal != 0) return "signal " + std::to_string(m_signal) + " (" + strsignal(m_signal) + ")";
  return "status " + std::to_string(m_status);
}

// Opened for reading without blocking, this returns at once even when no writer has the FIFO open
// yet.
MidiOutReader::MidiOutReader(const std::string& fifo) { m_fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); }
MidiOutReader::~MidiOutReader() {
  if (m_fd >= 0) close(m_fd);
}

const std::vector<uint8_t>& MidiOutReader::poll() {
  uint8_t buffer[1024];
  ssize_t n;
  while (m_fd >= 0 && (n = read(m_fd, buffer, sizeof buffer)) > 0) m_bytes.insert(m_bytes.end(), buffer, buffer + n);
  return m_bytes;
}

uint64_t framesWritten(const std::string& wavFile) { return sinkwave::framesIn(wavFile); }

std::vector<int32_t> readSamples(const std::string& wavFile, uint64_t fromFrame) {
  const std::vector<uint32_t> words = sinkwave::readWords(wavFile, fromFrame);
  std::vector<int32_t> samples(words.size());
  for (size_t i = 0; i < words.size(); ++i) samples[i] = sinkwave::sample(words[i]);
  return samples;
}

std::vector<PeriodTime> readPeriodTimes(const std::string& timesFile) {
  std::vector<PeriodTime> times;
  std::ifstream in(timesFile, std::ios::binary);
  // Each record is two 8-byte values in the machine's byte order, frame then time; an incomplete
  // one at the end is dropped.
  PeriodTime t;
  while (in.read(reinterpret_cast<char*>(&t.frame), 8) && in.read(reinterpret_cast<char*>(&t.ns), 8)) times.push_back(t);
  return times;
}

int64_t firstLoudFrame(const std::string& wavFile, uint64_t fromFrame, int32_t threshold) {
  const std::vector<int32_t> samples = readSamples(wavFile, fromFrame);
  // Two samples make a frame: from frame 1000, index 5 is the right sample of frame 1002.
  for (size_t i = 0; i < samples.size(); ++i)
    if (std::abs(samples[i]) > threshold) return int64_t(fromFrame + i / 2);
  return -1;
}

int64_t periodTimeOf(const std::vector<PeriodTime>& times, uint64_t frame) {
  // Searched from the end for the last period starting at or before the frame, so times must
  // ascend: with starts 0, 256 and 512, frame 300 belongs to 256.
  for (size_t i = times.size(); i-- > 0;)
    if (times[i].frame <= frame) return times[i].ns;
  return -1;
}

}  // namespace hostboard
