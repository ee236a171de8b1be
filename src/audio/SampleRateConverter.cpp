#include "audio/SampleRateConverter.h"

#include <cstring>

#include "audio/SampleConvert.h"
#include "audio/SampleRateConverterFir.h"
#include "audio/SrcPrototype.h"

namespace audio {
namespace {
constexpr uint32_t kRingMask = CSampleRateConverter::kRingFrames - 1;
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
  const SReversedTaps& taps = ReversedTaps();
  const int64_t end = int64_t(n) * kOne;
  int64_t pos = m_phase;
  if (end <= pos) return 0;
  int64_t consumed = 0;
  int next = 0;  // next input frame to push
  int produced = 0;
  while (pos < end) {
    while (consumed <= pos) {
      push(in.left[next], in.right[next]);
      ++next;
      consumed += kOne;
    }
    if (produced < capacity) {
      const int32_t frac = int32_t(pos - (consumed - kOne));
      const int p = frac >> kPhaseShift;
      const float t = float(frac & kPhaseFracMask) * kPhaseFracScale;
      const SSrcFirSums f = srcFir(taps.c[p], taps.c[p + 1], Window(m_ringLeft, m_writeIndex),
                                   Window(m_ringRight, m_writeIndex));
      out.left[produced] = limitUnit(f.aLeft + t * (f.bLeft - f.aLeft));
      out.right[produced] = limitUnit(f.aRight + t * (f.bRight - f.aRight));
      ++produced;
    }
    pos += m_step;
  }
  // The input frames after the last one an output needed still belong to the history.
  for (; next < n; ++next) {
    push(in.left[next], in.right[next]);
    consumed += kOne;
  }
  m_phase = int32_t(pos - consumed);
  return produced;
}

}  // namespace audio
