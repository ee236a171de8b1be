#pragma once
// Polyphase resampler of the engine's stereo blocks (32000 to 44100 Hz): a 24-tap FIR with
// 16 phases of the prototype and linear interpolation between adjacent phases, over
// 512-frame history rings addressed with masked indices. Each ring's first 23 frames are
// written a second time after its end, so every tap window is read in place, also where it
// wraps. Positions are fixed point with 2^18 = one input frame.
#include <cstdint>

namespace audio {

struct SStereoIn {
  const float* left;
  const float* right;
};
struct SStereoOut {
  float* left;
  float* right;
};

class CSampleRateConverter {
 public:
  static constexpr int kOne = 1 << 18;
  static constexpr int kRingFrames = 512;
  static constexpr int kRingTail = 23;  // the window's frames beyond the ring's end

  CSampleRateConverter() { init(); }
  virtual ~CSampleRateConverter() = default;

  // Rings cleared, step 1.0, write index and phase 0.
  void init();
  // step = in / out input frames per output frame; rings, write index and phase cleared.
  int setRatio(uint32_t inRate, uint32_t outRate);
  // Consumes n input frames (all of them once one frame is produced) and writes the output
  // frames they complete, each limited to +-1 (NaN becomes 0), but at most capacity of them:
  // frames beyond it are dropped, time still advancing. Returns the frames written.
  int convert(SStereoIn in, SStereoOut out, int n, int capacity);

  uint32_t step() const { return m_step; }
  int32_t phase() const { return m_phase; }

 private:
  uint32_t m_step;
  uint32_t m_writeIndex;
  int32_t m_phase;
  void push(float left, float right);

  alignas(16) float m_ringLeft[kRingFrames + kRingTail];
  alignas(16) float m_ringRight[kRingFrames + kRingTail];
};

}  // namespace audio
