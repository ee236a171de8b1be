#pragma once
// A host board folder for the audio thread's tests: the fixture sounds in the preset folder
// and an ALSA configuration that redefines "plughw" over the host sound card plugin, with the
// plugin's test knobs. The test process reads the configuration through ALSA_CONFIG_PATH, as
// the host run does.
#include <alsa/asoundlib.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "alsa-sink/SinkWave.h"
#include "audio/AudioThread.h"
#include "soundfix/SoundSet.h"

namespace sinkkit {

class CSinkBoard {
 public:
  explicit CSinkBoard(const std::string& knobs = "") {
    char pattern[] = "/tmp/m52600-sink-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    m_root = pattern;
    for (const char* dir : {"/home", "/home/root", "/home/root/tmp", "/host", "/var", "/var/audio"})
      mkdir((m_root + dir).c_str(), 0755);
    for (const auto& [name, bytes] : soundfix::writeSoundFiles(soundfix::minimalSoundSet()))
      writeFile("/home/root/tmp/" + name, bytes.data(), bytes.size());
    setKnobs(knobs);
    // What earlier tests of the process left.
    testing::internal::CaptureStdout();
    audio::drainAudioDiagnostics();
    testing::internal::GetCapturedStdout();
    audio::resetAudioCounters();
  }
  ~CSinkBoard() {
    std::string command = "rm -rf '" + m_root + "'";
    if (std::system(command.c_str()) != 0) std::printf("cannot remove %s\n", m_root.c_str());
  }

  // Rewrites the configuration with these knob lines and makes ALSA read it afresh.
  void setKnobs(const std::string& knobs) {
    const std::string conf = "pcm_type.m52600sink { lib \"" M52600_SINK_PLUGIN "\" }\n"
                             "pcm.plughw {\n  @args [ CARD DEV ]\n  @args.CARD { type string }\n"
                             "  @args.DEV { type integer }\n  type m52600sink\n  card $CARD\n"
                             "  device $DEV\n  root \"" + m_root + "\"\n" + knobs + "\n}\n";
    writeFile("/host/alsa.conf", conf.data(), conf.size());
    setenv("ALSA_CONFIG_PATH", (m_root + "/host/alsa.conf").c_str(), 1);
    snd_config_update_free_global();
  }

  void writeFile(const std::string& path, const void* data, size_t size) {
    std::FILE* f = std::fopen((m_root + path).c_str(), "wb");
    if (!f || std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
  }

  // The 32-bit words the program wrote to a playback device, read back from its WAV file.
  std::vector<int32_t> played(int card) const {
    const std::vector<uint32_t> file =
        sinkwave::readWords(m_root + "/var/audio/pcm-" + std::to_string(card) + "-0.wav");
    std::vector<int32_t> words(file.size());
    for (size_t i = 0; i < file.size(); ++i) words[i] = int32_t(sinkwave::programWord(file[i]));
    return words;
  }
  // The capture file of card 0: these words, L then R, as the device gives them to the program.
  void writeCapture(const std::vector<int32_t>& words) {
    if (!sinkwave::writeFile(m_root + "/var/audio/capture-0-0.wav", words)) std::abort();
  }
  const std::string& root() const { return m_root; }

 private:
  std::string m_root;
};

// The audio thread on a thread of the test.
class CRunning {
 public:
  explicit CRunning(audio::CAudioThread& thread) : m_thread(thread), m_runner([&] { thread.audioThreadMain(); }) {}
  ~CRunning() { stop(); }
  bool waitReady(int ms = 20000) {
    for (int i = 0; i < ms && !m_thread.isAudioThreadReady(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return m_thread.isAudioThreadReady();
  }
  void waitPeriods(uint32_t periods, int ms = 20000) {
    for (int i = 0; i < ms && m_thread.periods() < periods; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void stop() {
    m_thread.stopAudioThread();
    if (m_runner.joinable()) m_runner.join();
  }

 private:
  audio::CAudioThread& m_thread;
  std::thread m_runner;
};

// The pace of the audio thread's periods, taken on that thread: the afterPeriod hook stamps
// each period with CLOCK_MONOTONIC, the clock the thread paces itself by, so a test thread held
// from the CPU blurs nothing. The audio thread itself may stall on a loaded machine (a file
// write of the sound card, the CPU taken), and a long stall moves its schedule on, which no
// pacing can make good: the rate is taken over a stretch of periods without a gap of more than
// two periods, between the earliest-running periods of the stretch's first and last windows
// (a period can run late, never before its time).
class CPeriodStamps {
 public:
  explicit CPeriodStamps(audio::SAudioThreadOptions& options) : m_stamps(kCapacity) {
    options.afterPeriod = &Stamp;
    options.afterPeriodContext = this;
  }
  // Frames per second over the first such stretch of this many periods from now on; 0 when
  // none came within the timeout.
  double rate(size_t periods, int timeoutMs = 60000) const {
    constexpr double kPeriodNs = audio::kPeriodFrames * 1e9 / 44100;
    const size_t from = m_count.load(std::memory_order_acquire);
    size_t start = from, scanned = from + 1;
    for (int waited = 0; waited < timeoutMs; waited += 5) {
      const size_t count = m_count.load(std::memory_order_acquire);
      for (; scanned < count; ++scanned) {
        if (double(m_stamps[scanned] - m_stamps[scanned - 1]) > 2 * kPeriodNs) start = scanned;
        if (scanned + 1 - start < periods) continue;
        const auto earliest = [&](size_t first) {
          size_t best = first;
          for (size_t i = first; i < first + kWindow; ++i)
            if (double(m_stamps[i] - m_stamps[best]) < double(i - best) * kPeriodNs) best = i;
          return best;
        };
        const size_t a = earliest(start), b = earliest(start + periods - kWindow);
        return double(b - a) * audio::kPeriodFrames * 1e9 / double(m_stamps[b] - m_stamps[a]);
      }
      if (count == kCapacity) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return 0;
  }

 private:
  static constexpr size_t kCapacity = 1 << 16;  // 95 s of periods
  static constexpr size_t kWindow = 32;
  static void Stamp(void* context) {
    CPeriodStamps& self = *static_cast<CPeriodStamps*>(context);
    const size_t n = self.m_count.load(std::memory_order_relaxed);
    if (n == kCapacity) return;
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    self.m_stamps[n] = int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
    self.m_count.store(n + 1, std::memory_order_release);
  }
  std::vector<int64_t> m_stamps;
  std::atomic<size_t> m_count{0};
};

// Lines the diagnostics drain prints for what happened so far.
inline std::string Drained() {
  testing::internal::CaptureStdout();
  audio::drainAudioDiagnostics();
  return testing::internal::GetCapturedStdout();
}

// Interleaved stereo words as the sound card writes them: the frequency of a channel over
// frames [first, first + frames) by its rising zero crossings (0 with fewer than two), and its
// peak magnitude from frame first on.
inline double Pitch(const std::vector<int32_t>& words, size_t first, size_t frames, int channel = 0) {
  int crossings = 0;
  size_t firstCrossing = 0, lastCrossing = 0;
  for (size_t i = first + 1; i < first + frames; ++i)
    if (words[2 * (i - 1) + size_t(channel)] < 0 && words[2 * i + size_t(channel)] >= 0) {
      if (crossings++ == 0) firstCrossing = i;
      lastCrossing = i;
    }
  return crossings < 2 ? 0 : (crossings - 1) * 44100.0 / double(lastCrossing - firstCrossing);
}

inline int32_t Peak(const std::vector<int32_t>& words, size_t first, int channel) {
  int32_t peak = 0;
  for (size_t i = 2 * first + size_t(channel); i < words.size(); i += 2) peak = std::max(peak, std::abs(words[i]));
  return peak;
}

inline int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace sinkkit
