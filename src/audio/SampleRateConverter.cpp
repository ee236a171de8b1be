#include "audio/SampleRateConverter.h"

#include <algorithm>
#include <cstring>

#include "audio/SampleConvert.h"
#include "audio/SampleRateConverterFir.h"
#include "audio/SrcPrototype.h"

namespace audio {
namespace {
constexpr uint32_t kRingMask = CSampleRateConverter::kRingFrames - 1;
constexpr int kOneShift = 18;                   // kOne = 2^18
constexpr int kPhaseShift = 14;                 // 2^18 / 16 phases
constexpr int32_t kPhaseFracMask = (1 << kPhaseShift) - 1;
constexpr float kPhaseFracScale = 1.0f / float(1 << kPhaseShift);

// The taps of each phase (and of phase 16, the next block's phase 0) in reverse, so that a
// phase runs over the ring's oldest to newest frame in order.
struct SReversedTaps {
  alignas(16) float c[kSrcPhases + 1][kSrcTaps];
  SReversedTaps() {
    const float* h = srcPrototype();
    for (int p = 0; p <= kSrcPhases; ++p)
      for (int k = 0; k < kSrcTaps; ++k) c[p][k] = h[kSrcPhases * (kSrcTaps - 1 - k) + p];
  }
};
const SReversedTaps& ReversedTaps() {
  static const SReversedTaps s_taps;
  return s_taps;
}

// The 24 frames ending at the newest, in order, in place (the ring's tail repeats its start).
inline const float* Window(const float* ring, uint32_t newest) {
  return ring + ((newest - (kSrcTaps - 1)) & kRingMask);
}
}  // namespace

void CSampleRateConverter::init() {
  std::memset(m_ringLeft, 0, sizeof m_ringLeft);
  std::memset(m_ringRight, 0, sizeof m_ringRight);
  m_step = kOne;
  m_writeIndex = 0;
  m_phase = 0;
}

inline void CSampleRateConverter::push(float left, float right) {
  m_writeIndex = (m_writeIndex + 1) & kRingMask;
  m_ringLeft[m_writeIndex] = left;
  m_ringRight[m_writeIndex] = right;
  if (m_writeIndex < uint32_t(kRingTail)) {
    m_ringLeft[kRingFrames + m_writeIndex] = left;
    m_ringRight[kRingFrames + m_writeIndex] = right;
  }
}

int CSampleRateConverter::setRatio(uint32_t inRate, uint32_t outRate) {
  init();
  if (outRate != 0) m_step = uint32_t((uint64_t(inRate) << 18) / outRate);
  return 1;
}

int CSampleRateConverter::convert(SStereoIn in, SStereoOut out, int n, int capacity) {
  // Positions are kept in 32 bits: a call of more input frames runs in parts.
  constexpr int kPart = 4096;
  if (n > kPart) {
    int produced = 0;
    for (int first = 0; first < n; first += kPart) {
      const int m = std::min(kPart, n - first);
      produced += convert({in.left + first, in.right + first}, {out.left + produced, out.right + produced}, m,
                          std::max(0, capacity - produced));
    }
    return produced;
  }
  const SReversedTaps& taps = ReversedTaps();
  const int32_t end = n * kOne;
  int32_t pos = m_phase;  // from the first frame of this block: -kOne <= pos
  if (end <= pos) return 0;
  int next = 0;  // next input frame to push
  int produced = 0;
  for (; pos < end; pos += int32_t(m_step)) {
    // Every frame up to the one at or before pos is in the rings.
    for (const int last = pos >> kOneShift; next <= last; ++next) push(in.left[next], in.right[next]);
    if (produced >= capacity) continue;
    const int32_t frac = pos & (kOne - 1);
    const int p = frac >> kPhaseShift;
    const float t = float(frac & kPhaseFracMask) * kPhaseFracScale;
    const SSrcFirSums f = srcFir(taps.c[p], taps.c[p + 1], Window(m_ringLeft, m_writeIndex),
                                 Window(m_ringRight, m_writeIndex));
    out.left[produced] = limitUnit(f.aLeft + t * (f.bLeft - f.aLeft));
    out.right[produced] = limitUnit(f.aRight + t * (f.bRight - f.aRight));
    ++produced;
  }
  // The input frames after the last one an output needed still belong to the history.
  for (; next < n; ++next) push(in.left[next], in.right[next]);
  m_phase = pos - end;
  return produced;
}

}  // namespace audio
