#pragma once
// The factory capture of the engine's main bus to "rec.raw" (procTgTest commands 1 open,
// 2 capture, 3 stop and close). The audio thread only converts each rendered block to
// interleaved signed 16-bit samples and puts it into a fixed ring; a writer thread of its
// own opens, writes and closes the file and reports what fails. The commands come from the
// script or user-interface threads.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "Utility/SpscRing.h"

namespace audio {

class CTgCapture {
 public:
  static constexpr int kBlockSamples = 128;  // 64 frames, left and right
  static constexpr uint32_t kRingBlocks = 128;

  explicit CTgCapture(std::string path = "rec.raw") : m_path(std::move(path)) {}
  ~CTgCapture();
  CTgCapture(const CTgCapture&) = delete;
  CTgCapture& operator=(const CTgCapture&) = delete;

  // Commands 1, 2 and 3; others are not this object's. Returns the code.
  int command(int code);

  // Audio thread, once per rendered block: while capturing, queues the block; capturing
  // with no open file switches the capture off.
  void onBlock(const float* left, const float* right, int frames);

  bool capturing() const { return m_flag.load(std::memory_order_relaxed) == 1; }
  // Blocks dropped because the writer fell behind, and failed writes.
  uint32_t droppedBlocks() const { return m_dropped.load(std::memory_order_relaxed); }
  uint32_t writeErrors() const { return m_writeErrors.load(std::memory_order_relaxed); }
  // Writes every queued block of the open file (for the commands and tests).
  void flush();

 private:
  struct SBlock {
    uint32_t generation;
    int16_t samples[kBlockSamples];
  };
  void open();
  void close();
  void writerLoop();
  void drainLocked();

  const std::string m_path;
  std::atomic<int16_t> m_flag{0};
  std::atomic<uint32_t> m_openGeneration{0};  // 0: no file open
  uint32_t m_lastGeneration = 0;
  TSpscRing<SBlock, kRingBlocks> m_ring;  // the audio thread puts, the writer (under m_mutex) takes
  std::atomic<uint32_t> m_dropped{0};
  std::atomic<uint32_t> m_writeErrors{0};

  std::mutex m_mutex;  // the file and the writer; never taken by the audio thread
  std::condition_variable m_wake;
  std::FILE* m_file = nullptr;
  bool m_stopWriter = false;
  bool m_reportedError = false;
  std::thread m_writer;
};

}  // namespace audio
