/*
 * Records stereo float blocks as headerless interleaved 16-bit samples, keeping file work off the
 * thread that delivers them. One command opens the file, another arms the capture; onBlock then
 * fills ring slots, which a writer thread started by the first open empties into the file. Each
 * open that succeeds takes a new generation number, stamped on the blocks, so that late blocks of
 * one file do not reach the next. The mutex guards the file and the draining, while onBlock uses
 * atomics and the ring alone.
 */
#include "audio/TgCapture.h"

#include <cerrno>
#include <chrono>
#include <cstring>

#include "audio/SampleConvert.h"

namespace audio {
namespace {
constexpr auto kWriterPoll = std::chrono::milliseconds(5);
}

CTgCapture::~CTgCapture() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopWriter = true;
  }
  m_wake.notify_all();
  // The lock is released before the join, because the writer needs the mutex to leave its wait and
  // see the stop flag.
  if (m_writer.joinable()) m_writer.join();
  std::lock_guard<std::mutex> lock(m_mutex);
  drainLocked();
  if (m_file) std::fclose(m_file);
}

int CTgCapture::command(int code) {
  switch (code) {
    case 1: open(); break;
    case 2: m_flag.store(1, std::memory_order_relaxed); break;
    case 3:
      // With no file open the flag stays as it is; the next block then clears it, so arming lasts
      // only if the file is opened before a block arrives.
      if (m_openGeneration.load(std::memory_order_acquire) != 0) {
        m_flag.store(0, std::memory_order_relaxed);
        close();
      }
      break;
    default: break;
  }
  return code;
}

void CTgCapture::open() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_writer.joinable()) m_writer = std::thread([this] { writerLoop(); });
  if (m_file) {  // a second open replaces the first file
    drainLocked();
    std::fclose(m_file);
    m_file = nullptr;
    m_openGeneration.store(0, std::memory_order_release);
  }
  m_file = std::fopen(m_path.c_str(), "wb");
  if (!m_file) {
    std::printf("[TG] cannot open %s: %s\n", m_path.c_str(), std::strerror(errno));
    return;
  }
  m_reportedError = false;
  m_openGeneration.store(++m_lastGeneration, std::memory_order_release);
}

void CTgCapture::close() {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Cleared before the drain so that new blocks stop; one already being filled may be published
  // late and is dropped by a later drain.
  m_openGeneration.store(0, std::memory_order_release);
  drainLocked();
  if (m_file && std::fclose(m_file) != 0) {
    m_writeErrors.fetch_add(1, std::memory_order_relaxed);
    std::printf("[TG] %s: error closing: %s\n", m_path.c_str(), std::strerror(errno));
  }
  m_file = nullptr;
}

void CTgCapture::flush() {
  std::lock_guard<std::mutex> lock(m_mutex);
  drainLocked();
  if (m_file) std::fflush(m_file);
}

void CTgCapture::onBlock(const float* left, const float* right, int frames) {
  if (m_flag.load(std::memory_order_relaxed) != 1) return;
  const uint32_t generation = m_openGeneration.load(std::memory_order_acquire);
  if (generation == 0) {
    m_flag.store(0, std::memory_order_relaxed);
    return;
  }
  SBlock* block = m_ring.claim();
  if (!block) {
    m_dropped.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  block->generation = generation;
  const int n = frames < kBlockSamples / 2 ? frames : kBlockSamples / 2;
  for (int i = 0; i < n; ++i) {
    // Full scale is 32768: 0.5 becomes 16384 and 1.0 is limited to 32767.
    block->samples[2 * i] = int16_t(saturateToInt(left[i], 32768.0f, -32768, 32767));
    block->samples[2 * i + 1] = int16_t(saturateToInt(right[i], 32768.0f, -32768, 32767));
  }
  for (int i = 2 * n; i < kBlockSamples; ++i) block->samples[i] = 0;
  m_ring.publish();
}

// Writes the queued blocks that belong to the open file; drops those of an earlier one.
void CTgCapture::drainLocked() {
  // Taken from m_lastGeneration because close has already zeroed m_openGeneration when it drains.
  const uint32_t fileGeneration = m_file ? m_lastGeneration : 0;
  m_ring.drain([&](const SBlock& block) {
    if (!m_file || block.generation != fileGeneration) return;
    if (std::fwrite(block.samples, sizeof block.samples, 1, m_file) != 1) {
      m_writeErrors.fetch_add(1, std::memory_order_relaxed);
      if (!m_reportedError) {
        std::printf("[TG] %s: write error: %s\n", m_path.c_str(), std::strerror(errno));
        m_reportedError = true;
      }
    }
  });
}

void CTgCapture::writerLoop() {
  std::unique_lock<std::mutex> lock(m_mutex);
  uint32_t reportedDrops = 0;
  while (!m_stopWriter) {
    // The wait gives up the mutex, which lets open, close and flush in between passes.
    m_wake.wait_for(lock, kWriterPoll);
    drainLocked();
    const uint32_t dropped = m_dropped.load(std::memory_order_relaxed);
    if (dropped != reportedDrops) {
      std::printf("[TG] %s: %u block(s) dropped, the writer fell behind\n", m_path.c_str(),
                  unsigned(dropped - reportedDrops));
      reportedDrops = dropped;
    }
  }
}

}  // namespace audio
