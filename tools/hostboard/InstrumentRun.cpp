#include "hostboard/InstrumentRun.h"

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
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& outFile) {
  std::vector<char*> a, e;
  for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
  a.push_back(nullptr);
  for (const std::string& s : env) e.push_back(const_cast<char*>(s.c_str()));
  e.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!outFile.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  pid_t pid = -1;
  const int err = posix_spawnp(&pid, a[0], &actions, nullptr, a.data(), e.data());
  posix_spawn_file_actions_destroy(&actions);
  return err == 0 ? pid : -1;
}

// The exit status, or -1 after killing it when it has not ended within the time.
int waitOrKill(pid_t pid, int timeoutMs) {
  int status = 0;
  for (int waited = 0;; waited += 10) {
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (r < 0) return -1;
    if (waited >= timeoutMs) break;
    usleep(10000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

std::vector<std::string> environmentWith(const std::vector<std::pair<std::string, std::string>>& overrides) {
  std::vector<std::string> env;
  for (char** p = environ; *p; ++p) {
    const std::string s = *p;
    bool replaced = false;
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
  return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

bool makeBoard(const std::string& folder, const std::string& sourceDir, const std::string& buildDir,
               const std::string& emulator) {
  const std::vector<std::string> env = environmentWith({{"M52600_EMULATOR", emulator}});
  const pid_t pid = spawn({"bash", sourceDir + "/tools/make-board", folder, buildDir}, env, folder + ".make-board.log");
  return pid > 0 && waitOrKill(pid, 120000) == 0;
}

InstrumentRun::InstrumentRun(std::string folder, std::string buildDir, std::string emulator)
    : m_folder(std::move(folder)), m_build(std::move(buildDir)), m_emulator(std::move(emulator)) {}

InstrumentRun::~InstrumentRun() {
  if (m_pid > 0) quit(10000);
  if (m_in >= 0) close(m_in);
  if (m_out >= 0) close(m_out);
}

bool InstrumentRun::start(const std::vector<std::string>& extraEnvironment) {
  // Both FIFOs read-write, so neither open waits for the other side.
  m_in = open((m_folder + "/host/lua.in").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  m_out = open((m_folder + "/host/lua.out").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (m_in < 0 || m_out < 0) return false;
  const char* path = std::getenv("PATH");
  std::vector<std::pair<std::string, std::string>> overrides = {
      {"PATH", m_folder + "/host/bin:" + (path ? path : "/usr/bin:/bin")},
      {"ALSA_CONFIG_PATH", m_folder + "/host/alsa.conf"}};
  for (const std::string& entry : extraEnvironment) {
    const size_t equals = entry.find('=');
    if (equals != std::string::npos) overrides.emplace_back(entry.substr(0, equals), entry.substr(equals + 1));
  }
  const std::vector<std::string> env = environmentWith(overrides);
  std::vector<std::string> argv = words(m_emulator);
  argv.insert(argv.end(), {m_build + "/m52600", "--board-root", m_folder});
  m_startNs = monotonicNs();
  m_pid = spawn(argv, env, m_folder + "/out.txt");
  return m_pid > 0;
}

std::string InstrumentRun::output() const {
  std::ifstream in(m_folder + "/out.txt", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool InstrumentRun::waitForOutput(const std::string& text, int timeoutMs) const {
  for (int waited = 0; waited <= timeoutMs; waited += 20) {
    if (output().find(text) != std::string::npos) return true;
    if (m_pid <= 0 || m_ended) return false;
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {  // ended early: keep its status for quit
      m_ended = true;
      m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      return output().find(text) != std::string::npos;
    }
    usleep(20000);
  }
  return false;
}

std::string InstrumentRun::call(const std::string& chunk, int timeoutMs) {
  const std::string line = chunk + "\n";
  if (write(m_in, line.data(), line.size()) != ssize_t(line.size())) return "";
  for (int waited = 0; waited <= timeoutMs; waited += 10) {
    char buffer[4096];
    const ssize_t n = read(m_out, buffer, sizeof buffer);
    if (n > 0) m_pending.append(buffer, size_t(n));
    const size_t end = m_pending.find('\n');
    if (end != std::string::npos) {
      std::string reply = m_pending.substr(0, end);
      m_pending.erase(0, end + 1);
      return reply;
    }
    if (n <= 0) usleep(10000);
  }
  return "";
}

int InstrumentRun::quit(int timeoutMs) {
  if (m_pid <= 0) return -1;
  const int status = m_ended ? m_status : (call("__quit", timeoutMs), waitOrKill(m_pid, timeoutMs));
  m_pid = -1;
  return status;
}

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

uint64_t framesWritten(const std::string& rawFile) {
  struct stat st{};
  return stat(rawFile.c_str(), &st) == 0 ? uint64_t(st.st_size) / 8 : 0;
}

std::vector<int32_t> readSamples(const std::string& rawFile, uint64_t fromFrame) {
  std::vector<int32_t> samples;
  const int fd = open(rawFile.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return samples;
  const uint64_t frames = framesWritten(rawFile);
  if (frames > fromFrame) {
    samples.resize(size_t(frames - fromFrame) * 2);
    const ssize_t n = pread(fd, samples.data(), samples.size() * 4, off_t(fromFrame * 8));
    samples.resize(n > 0 ? size_t(n) / 8 * 2 : 0);
  }
  close(fd);
  for (int32_t& s : samples) s = int32_t(uint32_t(s) << 8) >> 8;  // 24 bits, sign extended
  return samples;
}

std::vector<PeriodTime> readPeriodTimes(const std::string& timesFile) {
  std::vector<PeriodTime> times;
  std::ifstream in(timesFile, std::ios::binary);
  PeriodTime t;
  while (in.read(reinterpret_cast<char*>(&t.frame), 8) && in.read(reinterpret_cast<char*>(&t.ns), 8)) times.push_back(t);
  return times;
}

int64_t firstLoudFrame(const std::string& rawFile, uint64_t fromFrame, int32_t threshold) {
  const std::vector<int32_t> samples = readSamples(rawFile, fromFrame);
  for (size_t i = 0; i < samples.size(); ++i)
    if (std::abs(samples[i]) > threshold) return int64_t(fromFrame + i / 2);
  return -1;
}

int64_t periodTimeOf(const std::vector<PeriodTime>& times, uint64_t frame) {
  for (size_t i = times.size(); i-- > 0;)
    if (times[i].frame <= frame) return times[i].ns;
  return -1;
}

}  // namespace hostboard
