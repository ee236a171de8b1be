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

// Sum of tap j of phase p over the ring, newest frame first.
inline float Fir(const float* h, const float* ring, uint32_t newest) {
  float acc = 0.0f;
  for (int j = 0; j < kSrcTaps; ++j) acc += h[kSrcPhases * j] * ring[(newest - j) & kRingMask];
  return acc;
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
  const float* h = srcPrototype();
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
      const float* hp = h + (frac >> kPhaseShift);
      const float t = float(frac & kPhaseFracMask) * kPhaseFracScale;
      const float aL = Fir(hp, m_ringLeft, m_writeIndex), bL = Fir(hp + 1, m_ringLeft, m_writeIndex);
      const float aR = Fir(hp, m_ringRight, m_writeIndex), bR = Fir(hp + 1, m_ringRight, m_writeIndex);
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
