// Four voices rendered together: their sample positions, ramps, filter states and gains in
// one contiguous block, one value per lane (eight for the pairs: four first values, then
// four second values). All per-sample work of the voices is here, in 16-bit saturating
// fixed point; the control update only sets targets and steps.
#pragma once

#include <cstdint>

namespace tonegen {

constexpr int kTgLanes = 4;
constexpr int kTgFractionBits = 13;

struct STgRamp4 {
  int16_t step[4], target[4], current[4];
};
struct STgRamp8 {
  int16_t step[8], target[8], current[8];
};

struct alignas(16) STgRenderGroup {
  // Sample playback, per lane.
  const int16_t* wave[4];
  uint32_t position[4];
  int32_t fraction[4];
  int32_t incrementA[4], incrementB[4];
  int32_t end[4], loopStart[4];
  uint32_t last[4];    // highest word of the lane's sample: nothing above it is read
  uint8_t looped[4];   // passed the end once: increment B
  uint8_t reverse[4];
  uint8_t loopOn[4];
  uint8_t held[4];     // a one-shot at its end: holds its end word
  int32_t voice[4];

  // Ramps and filter.
  STgRamp8 gainCoef;   // lanes 0-3 pre-filter gain, 4-7 filter coefficient k
  STgRamp4 resonance;  // r (the high-pass coefficient in the second form)
  int16_t fourStage[4];  // -1: the four-stage form with feedback, 0: the second form
  int16_t s1[4], s2[4], s3[4], s4[4];
  STgRamp4 amplitude;
  STgRamp8 pan;        // left gains, right gains
  int16_t sendA[8];    // reverb 0-3, chorus 4-7 (effect group 0)
  int16_t sendB[8];    // the same for effect group 1

  // Lane state after construction: the wave base, zero states and ramps, its voice number.
  void reset(int group, const int16_t* waveBase);
  void clearLane(int lane);
};

// Adds `frames` samples of the group to the six 32-bit accumulators of each frame,
// acc[frame][bus]: reverb and chorus of effect groups 0 and 1, dry left and right. The
// portable form, the NEON form (the board), the SSE2 form (x86 build machines) and the AVX2
// form (four groups at once, where the processor has it) give the same results lane by lane.
void renderGroupPortable(STgRenderGroup& g, int32_t (*acc)[6], int frames);
#if defined(__ARM_NEON)
#define TG_VECTOR_FORM "NEON"
void renderGroupNeon(STgRenderGroup& g, int32_t (*acc)[6], int frames);
void renderGroupPairNeon(STgRenderGroup& a, STgRenderGroup& b, int32_t (*acc)[6], int frames);
inline void renderGroupVector(STgRenderGroup& g, int32_t (*acc)[6], int frames) { renderGroupNeon(g, acc, frames); }
inline void renderGroupPairVector(STgRenderGroup& a, STgRenderGroup& b, int32_t (*acc)[6], int frames) {
  renderGroupPairNeon(a, b, acc, frames);
}
#elif defined(__SSE2__)
#define TG_VECTOR_FORM "SSE2"
void renderGroupSse2(STgRenderGroup& g, int32_t (*acc)[6], int frames);
void renderGroupPairSse2(STgRenderGroup& a, STgRenderGroup& b, int32_t (*acc)[6], int frames);
inline void renderGroupVector(STgRenderGroup& g, int32_t (*acc)[6], int frames) { renderGroupSse2(g, acc, frames); }
inline void renderGroupPairVector(STgRenderGroup& a, STgRenderGroup& b, int32_t (*acc)[6], int frames) {
  renderGroupPairSse2(a, b, acc, frames);
}
#endif
#if defined(__SSE2__) && !defined(__ARM_NEON) && (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
// Four groups on 256-bit vectors where the processor has AVX2: asked once, before main, so
// the audio thread only reads the answer.
#define TG_HAVE_AVX2_FORM 1
bool avx2FormAvailable();
extern const bool kTgAvx2Form;
void renderGroupQuadAvx2(STgRenderGroup& a, STgRenderGroup& b, STgRenderGroup& c, STgRenderGroup& d, int32_t (*acc)[6], int frames);
#endif
inline void renderGroup(STgRenderGroup& g, int32_t (*acc)[6], int frames) {
#if defined(TG_VECTOR_FORM)
  renderGroupVector(g, acc, frames);
#else
  renderGroupPortable(g, acc, frames);
#endif
}
// Two groups at once where the vector form has room for both: the same sums as rendering
// a and then b.
inline void renderGroupPair(STgRenderGroup& a, STgRenderGroup& b, int32_t (*acc)[6], int frames) {
#if defined(TG_VECTOR_FORM)
  renderGroupPairVector(a, b, acc, frames);
#else
  renderGroupPortable(a, acc, frames);
  renderGroupPortable(b, acc, frames);
#endif
}
// Four groups at once: the same sums as rendering a, b, c and then d.
inline void renderGroupQuad(STgRenderGroup& a, STgRenderGroup& b, STgRenderGroup& c, STgRenderGroup& d,
                            int32_t (*acc)[6], int frames) {
#if defined(TG_HAVE_AVX2_FORM)
  if (kTgAvx2Form) return renderGroupQuadAvx2(a, b, c, d, acc, frames);
#endif
  renderGroupPair(a, b, acc, frames);
  renderGroupPair(c, d, acc, frames);
}

}  // namespace tonegen
