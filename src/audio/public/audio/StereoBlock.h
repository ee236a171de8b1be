#pragma once
// The unit of the 44.1 kHz path: 64 frames of 24-bit audio in signed 32-bit words, one array
// per channel (full scale +-2^23), and the block operations of the period pipeline. Nothing
// here clamps except interleaveBlock, which saturates to 24 bits as the device keeps them.
#include <cstdint>

namespace audio {

constexpr int kPeriodFrames = 64;

struct StereoBlock {
  int32_t* left;
  int32_t* right;
};

// A block with its own storage.
struct SStereoBuffer {
  int32_t left[kPeriodFrames] = {};
  int32_t right[kPeriodFrames] = {};
  StereoBlock block() { return {left, right}; }
};

// Frames i < framesRead from the interleaved 32-bit words (L, R), sign-extended from their
// low 24 bits; the other frames (all of them for a negative count) 0.
void deinterleaveCapture(const int32_t* words, StereoBlock out, int framesRead);
// out = (level * in) >> 7, level 0..255 (128 unity).
void scaleInputLevel(StereoBlock in, StereoBlock out, uint8_t level);
void mixBlocks(StereoBlock a, StereoBlock b, StereoBlock out);
// out = (gain * in) >> 15 with a Q15 gain.
void applyMasterVolume(StereoBlock in, StereoBlock out, int32_t gain);
void negateBlock(StereoBlock in, StereoBlock out);
void copyBlock(StereoBlock in, StereoBlock out);
void zeroBlock(StereoBlock out);
// 64 frames as interleaved 32-bit words (L, R), each saturated to -2^23..2^23-1.
void interleaveBlock(StereoBlock in, int32_t* words);

}  // namespace audio
