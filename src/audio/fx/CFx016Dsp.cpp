/*
 * Delays an equalised mono input by a slowly swinging time and reads it twice, once for each
 * output, which gives a chorus. Parameters become words and floats in the state through queued
 * changes; process splits its frames where such changes fall due, so delay, depth and coefficients
 * hold still inside a segment. Both reads share one line and one LFO phase, the right one at a
 * phase offset. Since a whole block is written before it is read, the reads must count back from
 * their own frame's write position, not from the ring's current one.
 */
#include "audio/fx/CFx016Dsp.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__ARM_NEON)
#include <arm_neon.h>
#endif

#include "audio/fx/FxBlock.h"
#include "audio/fx/FxConversions.h"
#include "audio/fx/FxDelayLaws.h"
#include "audio/fx/FxDryWetLaw.h"
#include "audio/fx/FxModulatedRead.h"
#include "audio/fx/FxVectorOps.h"

namespace audio {
namespace {

// Normalised by the constructor, this is (70 + 100) / 200 = 0.85.
constexpr float kDryWetDefault = 70.0f;  // on -100..100
constexpr int kDryLane = 0;

// LFOPhase in 10-degree steps, the shelves in 0.5 dB, EQTrim as 0..100, BPM as the tempo,
// BPMTimes as times - 1, BPMBaseNote as the index itself.
const SFxConvRow kRows[] = {
    {kConvByte, 0, 0xff, 0, 0, -1, 1.0f / 229, 34, "LFOFreq"},
    {kConvByte, 1, 0xff, 0, 128, 115, 1.0f / 230, 17, "CmnDMod0Amount(FreqAmt)"},
    {kConvByte, 2, 0xff, 0, 0, 0, 1.0f / 140, 39, "LPreDelayTime"},
    {kConvByte, 3, 0xff, 0, 0, 0, 1.0f / 140, 40, "RPreDelayTime"},
    {kConvByte, 4, 0xff, 0, 0, 0, 1.0f / 100, 41, "Depth"},
    {kConvByte, 5, 0xff, 0, 128, 100, 1.0f / 200, 21, "CmnDMod1Amount(DptAmt)"},
    {kConvByte, 6, 0xff, 0, 128, 30, 1.0f / 60, 44, "HEQGain"},
    {kConvByte, 7, 0xff, 0, 128, 100, 1.0f / 200, 1, "CmnDryWet"},
    {kConvByte, 8, 0xff, 0, 0, 0, 1.0f / 28, 4, "CmnDryWetDModSource"},
    {kConvByte, 9, 0xff, 0, 128, 100, 1.0f / 200, 5, "CmnDryWetDModAmount"},
    {kConvByte, 10, 0xfc, 2, 32, 30, 1.0f / 60, 43, "LEQGain"},
    {kConvWord, 10, 0x3e0, 5, 0, 0, 1.0f / 28, 20, "CmnDMod1Source"},
    {kConvByte, 11, 0x1f, 0, 0, 0, 1.0f / 28, 16, "CmnDMod0Source"},
    {kConvByte, 12, 0x7e, 1, 32, 18, 1.0f / 36, 33, "LFOPhase"},
    {kConvFlag, 12, 0x01, 0, 0, 0, 1.0f, 32, "LFOWaveform"},
    {kConvByte, 13, 0xfe, 1, 0, 0, 1.0f / 100, 42, "EQTrim"},
    {kConvFlag, 13, 0x01, 0, 0, 0, 1.0f, 35, "BPMMIDISync"},
    {kConvByte, 14, 0xff, 0, 0, -39, 1.0f / 201, 36, "BPM"},
    {kConvPlaceholder, 15, 0x80, 0, 0, 0, 0.0f, 255, ""},
    {kConvByte, 15, 0x78, 3, 0, 0, 1.0f / 15, 38, "BPMTimes"},
    {kConvByte, 15, 0x07, 0, 0, -2, 1.0f / 7, 37, "BPMBaseNote"},
};

}  // namespace

// One row an id from kFirst on, in the order of the enum. The two pre-delay rows are positions on
// a curve, which fxDelayTimeSamples turns into samples, not milliseconds.
const SFxParamRange CFx016Dsp::kRanges[kCount] = {
    {0, 1, 0},     {-180, 180, 180}, {1, 230, 50},  {0, 1, 0},    {39, 240, 39},
    {2, 9, 6},     {1, 16, 4},       {0, 140, 25},  {0, 140, 20}, {0, 100, 40},
    {-24, 0, 0},   {-15, 15, 0},     {-15, 15, 0}};

CFx016Dsp::CFx016Dsp(SFxWorkBuffer* buffer, uint32_t queueSets)
    : CFxParamDsp(buffer, queueSets, kFirst, kCount, kRanges,
                  normaliseParam(kDryWetDefault, -100.0f, 100.0f),
                  fxConvTable(kRows)) {
  // The rate law is chosen before deriveAll writes the rate, and the state is zeroed before the
  // derived values are put into it; the other way round they would be wiped.
  useRateLaw(kParamLFOFreq);
  restartState();
  deriveAll();
}

// Zeroes the whole record, coefficients and ring included, so the state must stay a plain type for
// which all zero bits are a valid start.
void CFx016Dsp::restartState() { std::memset(&st(), 0, sizeof(SFx016State)); }

void CFx016Dsp::writeDelays(int offset) {
  const float fs = common().sampleRate;
  const float d[2] = {fxDelayTimeSamples(value(kParamLPreDelayTime), fs),
                      fxDelayTimeSamples(value(kParamRPreDelayTime), fs)};
  // Sent as one change of two floats, so left and right move on the same frame even when a single
  // side was set.
  queueFloatChange(offset, st().preDelay, d, 2);
}

void CFx016Dsp::writeDepth(int offset) {
  queueFloatChange(offset, &st().depth, fxDepthSamples(value(kParamDepth), common().sampleRate));
}

void CFx016Dsp::writeShelves(int offset) {
  const SFxShelfPair p =
      fxShelfPairDesign(value(kParamLEQGain), value(kParamHEQGain), common().sampleRate);
  // Copies six floats in a row from low.b0 on. This relies on the low and high sections lying next
  // to each other, without gaps and in the same order in the design and in the state; a field
  // added between them would break it.
  queueFloatChange(offset, &st().shelves.low.b0, &p.low.b0, 6);
}

void CFx016Dsp::deriveAll() {
  // Index 0 is the waveform. Switched off it gives a word of all ones, the triangle; switched on
  // it gives 0, the rounded shape.
  queueWordChange(0, &st().triangle, paramSwitch(m_normalised[0]) ? 0u : 0xFFFFFFFFu);
  queueWordChange(0, &st().lfo.offsetR, fxLfoPhaseOffset(value(kParamLFOPhase)));
  queueFloatChange(0, &st().trim, fxDbToGain(value(kParamEQTrim)));
  writeRate(0);
  writeDelays(0);
  writeDepth(0);
  writeShelves(0);
  applyModulation(0);
}

// Apart from the waveform, the cases read value() and not v, so the parameter must be stored
// before this is called. The waveform returns exactly 0 or 1, whatever v was. Ids without a case
// of their own redesign both shelves.
float CFx016Dsp::setClassParam(int id, int offset, float v) {
  switch (id) {
    case kParamLFOWaveform:
      queueWordChange(offset, &st().triangle, paramSwitch(v) ? 0u : 0xFFFFFFFFu);
      return paramSwitch(v) ? 1.0f : 0.0f;
    case kParamLFOPhase:
      queueWordChange(offset, &st().lfo.offsetR, fxLfoPhaseOffset(value(id)));
      return v;
    case kParamLPreDelayTime:
    case kParamRPreDelayTime:
      writeDelays(offset);
      return v;
    case kParamDepth:
      writeDepth(offset);
      return v;
    case kParamEQTrim:
      queueFloatChange(offset, &st().trim, fxDbToGain(value(id)));
      return v;
    default:
      writeShelves(offset);
      return v;
  }
}

void CFx016Dsp::applyModulation(int offset) {
  fxWriteDryWet(*this, EFxDryWetLaw::kBipolar, kDryLane, offset);
}

// Clears what can be heard: the line, the filter memory and the LFO phase. Delays, depth, LFO
// increment and coefficients stay, so the effect goes on with the same settings.
void CFx016Dsp::reset() {
  CFxDsp::reset();
  SFx016State& s = st();
  std::memset(s.ring.data, 0, sizeof s.ring.data);
  s.lfo.phase = 0;
  s.eq = SFxShelfPairState{};
}

// Moves the write position and the LFO as process would over that many frames, without touching
// the audio. Both are unsigned and may wrap; for the phase a wrap is just the start of a new
// cycle.
void CFx016Dsp::advanceCounters(uint32_t frames) {
  SFx016State& s = st();
  s.ring.writePos += frames;
  s.lfo.phase += s.lfo.increment * frames;
}

// The longest read (50 ms pre-delay and 10 ms depth) and the shelves settling.
float CFx016Dsp::tailSeconds() const { return 0.06f + 0.1f; }

namespace {

// The read of each frame f of a block after the block's writes: delta behind frame f's own
// write (fxModulatedRead), for the deltas of every frame.
#if defined(__ARM_NEON)
void ModulatedReadsNeon(const TDelayRing<SFx016State::kRingSize>& ring, uint32_t firstWrite, const float* delta, float* out, int n) {
  constexpr float kLongest = float(SFx016State::kRingSize - 2);
  const uint32x4_t mask = vdupq_n_u32(SFx016State::kRingSize - 1);
  const uint32x4_t step = {0, 1, 2, 3};
  const uintptr_t base = reinterpret_cast<uintptr_t>(ring.data);
  // Goes in steps of four, so delta and out need room for n rounded up to a multiple of 4, which
  // is why process adds 3 to its arrays. Results past n are left over and not used.
  for (int i = 0; i < n; i += 4) {
    const float32x4_t d = vld1q_f32(delta + i);
    // A delay that is negative or NaN fails the comparison and becomes 0. The upper limit leaves
    // room for the sample added below, so the whole part stays under the ring size.
    const float32x4_t limited = vbslq_f32(vcgtq_f32(d, vdupq_n_f32(0.0f)), vminq_f32(d, vdupq_n_f32(kLongest)),
                                          vdupq_n_f32(0.0f));
    const float32x4_t delay = vaddq_f32(limited, vdupq_n_f32(1.0f));
    const uint32x4_t whole = vcvtq_u32_f32(delay);
    const float32x4_t frac = vsubq_f32(delay, vcvtq_f32_u32(whole));
    // Frame f's write position after its write is firstWrite + f + 1.
    const uint32x4_t written = vaddq_u32(vdupq_n_u32(firstWrite + uint32_t(i) + 1), step);
    // With firstWrite = 100, frame 0 and a delta of 2.25, the delay is 3.25 and the position after
    // the write is 101. The read mixes slots 98 and 97, taking a quarter of 97; slot 100 is the
    // frame's own write.
    const uint32x4_t ia = vandq_u32(vsubq_u32(written, whole), mask);
    const uint32x4_t ib = vandq_u32(vsubq_u32(vsubq_u32(written, whole), vdupq_n_u32(1)), mask);
    const uint32x4_t addrA = vaddq_u32(vdupq_n_u32(uint32_t(base)), vshlq_n_u32(ia, 2));
    const uint32x4_t addrB = vaddq_u32(vdupq_n_u32(uint32_t(base)), vshlq_n_u32(ib, 2));
    const auto at = [](uint32_t address) { return reinterpret_cast<const float*>(static_cast<uintptr_t>(address)); };
    float32x4_t va = vdupq_n_f32(0.0f), vb = va;
    va = vld1q_lane_f32(at(vgetq_lane_u32(addrA, 0)), va, 0);
    va = vld1q_lane_f32(at(vgetq_lane_u32(addrA, 1)), va, 1);
    va = vld1q_lane_f32(at(vgetq_lane_u32(addrA, 2)), va, 2);
    va = vld1q_lane_f32(at(vgetq_lane_u32(addrA, 3)), va, 3);
    vb = vld1q_lane_f32(at(vgetq_lane_u32(addrB, 0)), vb, 0);
    vb = vld1q_lane_f32(at(vgetq_lane_u32(addrB, 1)), vb, 1);
    vb = vld1q_lane_f32(at(vgetq_lane_u32(addrB, 2)), vb, 2);
    vb = vld1q_lane_f32(at(vgetq_lane_u32(addrB, 3)), vb, 3);
    vst1q_f32(out + i, vmlaq_f32(va, frac, vsubq_f32(vb, va)));
  }
}
#endif

// The LFO's unit shape at the phases phase + k increment (k = 1.. n), and the delays it
// gives: preDelay + depth shape.
void Delays(uint32_t phase, uint32_t increment, bool triangle, float preDelay, float depth, float* delta, int n) {
#if defined(__ARM_NEON)
  if (!fxvec::portableForms()) {
    const uint32x4_t ramp = {1, 2, 3, 4};
    // The first lane is already one increment on, as in the scalar loop, which steps before it
    // reads. process moves the phase on by the whole block afterwards, so the next block carries
    // on without a repeated or skipped step.
    uint32x4_t p = vmlaq_n_u32(vdupq_n_u32(phase), ramp, increment);
    const uint32x4_t advance = vdupq_n_u32(increment * 4u);
    for (int i = 0; i < n; i += 4, p = vaddq_u32(p, advance)) {
      // Taken as signed, the phase covers one cycle as -1..1, and integer overflow becomes the
      // wrap of the cycle.
      const float32x4_t v = vmulq_n_f32(vcvtq_f32_s32(vreinterpretq_s32_u32(p)), 1.0f / 2147483648.0f);
      const float32x4_t mag = vabsq_f32(v);
      // Both shapes stay in 0..1, so the depth only ever adds to the pre-delay when it is
      // positive. At v = 0.5 the triangle gives 0.5 and the curve 0.5 + 1 * (0.5 - 1) = 0; at v =
      // -0.5 the curve reaches 1.
      const float32x4_t shape =
          triangle ? mag : vaddq_f32(vdupq_n_f32(0.5f), vmulq_f32(vmulq_n_f32(v, 2.0f), vsubq_f32(mag, vdupq_n_f32(1.0f))));
      vst1q_f32(delta + i, vmlaq_n_f32(vdupq_n_f32(preDelay), shape, depth));
    }
    return;
  }
#endif
  for (int i = 0; i < n; ++i) {
    phase += increment;
    delta[i] = preDelay + depth * fxLfoShape(fxLfoPhaseValue(phase), triangle);
  }
}

}  // namespace

// Segment by segment (the frames up to the next timed change): the equalised input into the
// line frame by frame, then the LFO and both modulated reads of the whole segment, after its
// writes (the delays stay far shorter than the line).
void CFx016Dsp::process(const float* const* inputs, const SFxStereoOut* outputs, int frames,
                        int index) {
  const float* in = inputs[index];
  const SFxStereoOut out = outputs[index];
  SFx016State& s = st();
  fxForEachChunk(frames, [&](int first, int n) {
    SFxLaneFrames lanes;
    alignas(16) float x[kFxChunkFrames + 3], delta[kFxChunkFrames + 3], y[kFxChunkFrames + 3];
    for (int i = 0; i < n;) {
      // Must come before the delays are looked at, since it marks the stretch in which they do not
      // change. The lanes are indexed inside the chunk, while input and output also need first.
      const int end = laneSegment(uint32_t(first), i, n, lanes);
      // A read may reach back no further than the block's writes leave in the line.
      const float longest = std::max(s.preDelay[0], s.preDelay[1]) + std::fabs(s.depth) + 2.0f;
      // Writing a block ahead overwrites the oldest samples of the line. If the longest read could
      // reach those, the block shrinks to one frame, so each read follows directly on its own
      // write.
      const int block = longest + float(kFxChunkFrames) < float(SFx016State::kRingSize) ? end - i : 1;
      for (; i < end; i += std::min(block, end - i)) {
        const int m = std::min(block, end - i);
        for (int f = 0; f < m; ++f)
          x[f] = fxShelfPairTick(s.shelves, s.eq, fxClampInput(in[first + i + f] * lanes.input[i + f]) * s.trim);
        // Kept from before the write, because writeBlock moves writePos to the end of the block
        // while the reads need the position of each frame.
        const uint32_t firstWrite = s.ring.writePos;
        s.ring.writeBlock(x, m);
        const bool triangle = s.triangle != 0;
        // Both sides start from the same phase, so it may be moved on only after this loop; doing
        // it inside would shift the right side by a block.
        for (int c = 0; c < 2; ++c) {
          float* o = (c == 0 ? out.left : out.right) + first + i;
          Delays(s.lfo.phase + (c == 0 ? 0u : s.lfo.offsetR), s.lfo.increment, triangle, s.preDelay[c], s.depth,
                 delta, m);
#if defined(__ARM_NEON)
          if (!fxvec::portableForms()) {
            ModulatedReadsNeon(s.ring, firstWrite, delta, y, m);
          } else
#endif
          {
            for (int f = 0; f < m; ++f)  // frame f reads from behind its own write
              y[f] = s.ring.readLinearFrom(firstWrite + uint32_t(f) + 1,
                                           fxModulatedDelta<SFx016State::kRingSize>(delta[f]) + 1.0f);
          }
          fxvec::wetOut(o, lanes.gain + i, y, lanes.fade + i, m);
        }
        s.lfo.phase += s.lfo.increment * uint32_t(m);
      }
    }
  });
  // Once a call is enough: the filter memory feeds back on itself and in silence would shrink into
  // denormal values, which many processors handle slowly.
  fxSnapTinyState(s.eq);
}

}  // namespace audio
