#include "audio/SampleRateConverter.h"

#include <cstring>

#include "audio/SampleConvert.h"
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
  float c[kSrcPhases + 1][kSrcTaps];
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

// Phases p and p + 1 over the 24 frames ending at the newest, in four partial sums each.
inline void Fir2(const float* cA, const float* cB, const float* x, float& a, float& b) {
  float sa[4] = {0, 0, 0, 0}, sb[4] = {0, 0, 0, 0};
  for (int k = 0; k < kSrcTaps; k += 4)
    for (int l = 0; l < 4; ++l) {
      sa[l] += cA[k + l] * x[k + l];
      sb[l] += cB[k + l] * x[k + l];
    }
  a = (sa[0] + sa[1]) + (sa[2] + sa[3]);
  b = (sb[0] + sb[1]) + (sb[2] + sb[3]);
}

// The 24 frames ending at the newest, in order; copied out only where they wrap the ring.
inline const float* Window(const float* ring, uint32_t newest, float* scratch) {
  const uint32_t first = (newest - (kSrcTaps - 1)) & kRingMask;
  if (first + kSrcTaps <= CSampleRateConverter::kRingFrames) return ring + first;
  for (int k = 0; k < kSrcTaps; ++k) scratch[k] = ring[(first + k) & kRingMask];
  return scratch;
}
}  // namespace

void CSampleRateConverter::init() {
  std::memset(m_ringLeft, 0, sizeof m_ringLeft);
  std::memset(m_ringRight, 0, sizeof m_ringRight);
  m_step = kOne;
  m_writeIndex = 0;
  m_phase = 0;
}

int CSampleRateConverter::setRatio(uint32_t inRate, uint32_t outRate) {
  init();
  if (outRate != 0) m_step = uint32_t((uint64_t(inRate) << 18) / outRate);
  return 1;
}

int CSampleRateConverter::convert(SStereoIn in, SStereoOut out, int n, int capacity) {
  const SReversedTaps& taps = ReversedTaps();
  float scratchL[kSrcTaps], scratchR[kSrcTaps];
  const int64_t end = int64_t(n) * kOne;
  int64_t pos = m_phase;
  if (end <= pos) return 0;
  int64_t consumed = 0;
  int next = 0;  // next input frame to push
  int produced = 0;
  while (pos < end) {
    while (consumed <= pos) {
      m_writeIndex = (m_writeIndex + 1) & kRingMask;
      m_ringLeft[m_writeIndex] = in.left[next];
      m_ringRight[m_writeIndex] = in.right[next];
      ++next;
      consumed += kOne;
    }
    if (produced < capacity) {
      const int32_t frac = int32_t(pos - (consumed - kOne));
      const int p = frac >> kPhaseShift;
      const float t = float(frac & kPhaseFracMask) * kPhaseFracScale;
      float aL, bL, aR, bR;
      Fir2(taps.c[p], taps.c[p + 1], Window(m_ringLeft, m_writeIndex, scratchL), aL, bL);
      Fir2(taps.c[p], taps.c[p + 1], Window(m_ringRight, m_writeIndex, scratchR), aR, bR);
      out.left[produced] = limitUnit(aL + t * (bL - aL));
      out.right[produced] = limitUnit(aR + t * (bR - aR));
      ++produced;
    }
    pos += m_step;
  }
  // The input frames after the last one an output needed still belong to the history.
  for (; next < n; ++next) {
    m_writeIndex = (m_writeIndex + 1) & kRingMask;
    m_ringLeft[m_writeIndex] = in.left[next];
    m_ringRight[m_writeIndex] = in.right[next];
    consumed += kOne;
  }
  m_phase = int32_t(pos - consumed);
  return produced;
}

}  // namespace audio
