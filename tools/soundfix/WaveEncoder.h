// Encoder of the compressed wave memory: raw blocks (mode 7) and predictor blocks (modes 0-6)
// whose codes switch among four widths of the block's choice and the absolute 16-bit width.
// It keeps a predictor state of its own (wrapping 32-bit arithmetic, as the instrument
// decodes), so that every block decodes back to exactly the words given.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace soundfix {

constexpr size_t kMaxBlockWords = 8191;  // the 13-bit block count

struct WaveStats {
  size_t rawBlocks = 0;
  size_t predictorBlocks = 0;
  size_t widthChanges = 0;     // escapes at a narrow width, each followed by a new entry
  size_t absoluteChanges = 0;  // 16-bit escapes followed by a 1: a width change
  size_t minimumWords = 0;     // 16-bit escapes followed by a 0: the word -32768
};

class WaveEncoder {
 public:
  // Appends the words as raw blocks of at most maxBlock words each.
  void raw(const std::vector<int16_t>& words, size_t maxBlock = kMaxBlockWords);
  // Appends the words as predictor blocks of `mode` (0-6) with the four switchable widths
  // (1-16 bits each), at most maxBlock words each. A code widens when a residual needs it and
  // narrows when the next residuals fit a narrower width and save more than the escape.
  void predicted(unsigned mode, const std::vector<int16_t>& words, std::array<uint8_t, 4> widths,
                 size_t maxBlock = kMaxBlockWords);

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  size_t words() const { return words_; }
  const WaveStats& stats() const { return stats_; }

 private:
  void predictedBlock(unsigned mode, const int16_t* words, size_t count,
                      const std::array<uint8_t, 4>& widths);

  std::vector<uint8_t> bytes_;
  size_t words_ = 0;
  WaveStats stats_;
};

// The "data" chunk payload of the wave-memory file: an unused word, the decoded size in
// bytes, then the stream.
std::vector<uint8_t> waveMemoryPayload(const WaveEncoder& encoder);

}  // namespace soundfix
