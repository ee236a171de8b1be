/*
 * Turns the device's interleaved words into separate left and right blocks and back, with level,
 * mix and sign steps between. Those steps read a frame before writing it, so the output may be the
 * input block itself. Sums and products are formed in 64 bits and wrap to 32; the limit to 24 bits
 * comes only in interleaveBlock, so a mix may run beyond that range in between.
 */
#include "audio/StereoBlock.h"

#include <cstring>

#include "audio/SampleConvert.h"

namespace audio {
namespace {
// Wrap-around arithmetic on the words, as the device sees them.
inline int32_t Wrap(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }
// Moves bit 23 to the sign bit and back, so 0x00FFFFFF becomes -1 whatever bits 24 to 31 held.
inline int32_t SignExtend24(int32_t w) { return int32_t(uint32_t(w) << 8) >> 8; }
inline int32_t Saturate24(int32_t v) { return v < kSample24Min ? kSample24Min : (v > kSample24Max ? kSample24Max : v); }
}  // namespace

void deinterleaveCapture(const int32_t* words, StereoBlock out, int framesRead) {
  const int n = framesRead < 0 ? 0 : (framesRead > kPeriodFrames ? kPeriodFrames : framesRead);
  for (int i = 0; i < n; ++i) {
    out.left[i] = SignExtend24(words[2 * i]);
    out.right[i] = SignExtend24(words[2 * i + 1]);
  }
  for (int i = n; i < kPeriodFrames; ++i) out.left[i] = out.right[i] = 0;
}

// Level counts 128ths: 1000 at 127 becomes 127000 >> 7 = 992.
void scaleInputLevel(StereoBlock in, StereoBlock out, uint8_t level) {
  for (int i = 0; i < kPeriodFrames; ++i) {
    out.left[i] = Wrap((int64_t(level) * in.left[i]) >> 7);
    out.right[i] = Wrap((int64_t(level) * in.right[i]) >> 7);
  }
}

void mixBlocks(StereoBlock a, StereoBlock b, StereoBlock out) {
  for (int i = 0; i < kPeriodFrames; ++i) {
    out.left[i] = Wrap(int64_t(a.left[i]) + b.left[i]);
    out.right[i] = Wrap(int64_t(a.right[i]) + b.right[i]);
  }
}

void applyMasterVolume(StereoBlock in, StereoBlock out, int32_t gain) {
  for (int i = 0; i < kPeriodFrames; ++i) {
    out.left[i] = Wrap((int64_t(gain) * in.left[i]) >> 15);
    out.right[i] = Wrap((int64_t(gain) * in.right[i]) >> 15);
  }
}

void negateBlock(StereoBlock in, StereoBlock out) {
  for (int i = 0; i < kPeriodFrames; ++i) {
    // INT32_MIN has no positive counterpart in 32 bits; negated in 64 it wraps back to itself.
    out.left[i] = Wrap(-int64_t(in.left[i]));
    out.right[i] = Wrap(-int64_t(in.right[i]));
  }
}

void copyBlock(StereoBlock in, StereoBlock out) {
  if (in.left != out.left) std::memmove(out.left, in.left, kPeriodFrames * sizeof(int32_t));
  if (in.right != out.right) std::memmove(out.right, in.right, kPeriodFrames * sizeof(int32_t));
}

void zeroBlock(StereoBlock out) {
  std::memset(out.left, 0, kPeriodFrames * sizeof(int32_t));
  std::memset(out.right, 0, kPeriodFrames * sizeof(int32_t));
}

void interleaveBlock(StereoBlock in, int32_t* words) {
  for (int i = 0; i < kPeriodFrames; ++i) {
    words[2 * i] = Saturate24(in.left[i]);
    words[2 * i + 1] = Saturate24(in.right[i]);
  }
}

}  // namespace audio
