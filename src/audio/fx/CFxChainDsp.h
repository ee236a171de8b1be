#pragma once
// Base of the chain effects: two mono stages in series in one slot, the same signal on both
// returns. On the parameter base (normalised values with their range rows) it runs the
// chain dry/wet law (wet gain in lane 1, dry gain in class
// lane 0; a fresh chain is fully wet) and gives the chain output stage
// out = clamp(lane 3 (xin D + lane 1 y), -1, 1) (1 - lane 0).
//
// A class derives every state word from its settings in deriveAll (at restart, on a new
// sample rate and when it attaches a buffer), so a restarted chain plays its program at once.
#include "audio/fx/CFxParamDsp.h"
#include "audio/fx/FxBlock.h"
#include "audio/fx/FxConversions.h"
#include "audio/fx/FxWriteSet.h"

namespace audio {

struct SFxDriveSettings;

constexpr int kChainDryLane = 0;
constexpr int kChainMaxParams = 20;

class CFxChainDsp : public CFxParamDsp {
 public:
  void applyModulation(int offset) override;
  void setSampleRate(float fs) override;
  void applyModulationNow() override;
  void attachWorkBuffer(SFxWorkBuffer* buffer) override;

 protected:
  CFxChainDsp(SFxWorkBuffer* buffer, uint32_t queueSets, const SFxParamRange* ranges,
              int count, SFxConvTable table);

  // deriveAll: every derived word and class lane target at once. restartState: zeroes the
  // class state and sets its fixed words (masks, the amp's pass-through).

  float fs() const { return common().sampleRate; }
  // A distortion stage's level in class lane `lane`: DMod slot 0 moves it, writeDriveLevel
  // queues it after a change of the settings.
  void useDriveLevel(const SFxDriveSettings& drive, int lane) {
    m_drive = &drive;
    m_driveLane = lane;
  }
  void writeDriveLevel(int offset);
  void commonParamChanged(int id, int offset) override;

  void beginChainFrame(uint32_t frame) {
    beginFrame(frame);
    stepClassLanes();
  }
  // The frame loop of a chain: the lanes, then stages(x) on the input limited to -1..1 and
  // the output stage, the same on both returns. stages is inlined: no call per frame.
  template <class TStages>
  void runChain(const float* in, const SFxStereoOut& out, int frames, TStages&& stages) {
    for (int i = 0; i < frames; ++i) {
      beginChainFrame(uint32_t(i));
      const float xin = laneInput(in[i]);
      out.left[i] = out.right[i] = chainOut(xin, stages(clampFinite(xin, -1.0f, 1.0f)));
    }
  }
  // The same a segment at a time (the frames up to the next timed change): the lanes of the
  // segment, then stages(x, y, lanes, i, m) fills y with the m frames from frame i of the
  // chunk on, from their inputs x limited to -1..1, then the output stage.
  template <class TStages>
  void runChainBlocks(const float* in, const SFxStereoOut& out, int frames, TStages&& stages) {
    fxForEachChunk(frames, [&](int first, int n) {
      SFxLaneFrames lanes;
      float xin[kFxChunkFrames], x[kFxChunkFrames], y[kFxChunkFrames];
      for (int i = 0; i < n;) {
        const int end = laneSegment(uint32_t(first), i, n, lanes);
        for (int f = i; f < end; ++f) {
          xin[f] = in[first + f] * lanes.input[f];
          x[f] = clampFinite(xin[f], -1.0f, 1.0f);
        }
        stages(x + i, y + i, lanes, i, end - i);
        for (int f = i; f < end; ++f) {
          const float* base = lanes.base[f];
          float v = base[kLaneOutput] * (xin[f] * lanes.classLanes[f][kChainDryLane] + base[kLaneDryWet] * y[f]);
          v = v > 1.0f ? 1.0f : (v < -1.0f ? -1.0f : v);
          out.left[first + f] = out.right[first + f] = v * (1.0f - base[kLaneMute]);
        }
        i = end;
      }
    });
  }
  float chainOut(float xin, float y) const {
    const SFxCommonArea& a = common();
    float v = a.lanes[kLaneOutput] * (xin * a.classLanes[kChainDryLane] + a.lanes[kLaneDryWet] * y);
    v = v > 1.0f ? 1.0f : (v < -1.0f ? -1.0f : v);
    return v * (1.0f - a.lanes[kLaneMute]);
  }

 private:
  void takeDryWetDefault();

  const SFxDriveSettings* m_drive = nullptr;
  int m_driveLane = 0;
};

// Routing flags of the chains: all bits set or 0, queued like every other word.
constexpr int32_t kChainFlagOn = -1;

// Two stages in series, the second taking the first one's output of the previous frame
// (pOut, qOut): with pFirst, p takes x and q follows; else q takes x and p follows. Returns
// the second stage's output.
template <class TP, class TQ>
inline float fxChainSeries(bool pFirst, float x, float& pOut, float& qOut, TP&& p, TQ&& q) {
  if (pFirst) {
    const float y = q(pOut);
    pOut = p(x);
    return qOut = y;
  }
  const float y = p(qOut);
  qOut = q(x);
  return pOut = y;
}

// The same over a block: x's n frames into y; p and q run a stage over a block in place.
template <class TP, class TQ>
inline void fxChainSeriesBlock(bool pFirst, const float* x, float* y, int n, float& pOut, float& qOut, TP&& p,
                               TQ&& q) {
  float first[kFxChunkFrames];
  for (int i = 0; i < n; ++i) first[i] = x[i];
  if (pFirst) p(first, n);
  else q(first, n);
  float& firstOut = pFirst ? pOut : qOut;
  float& secondOut = pFirst ? qOut : pOut;
  y[0] = firstOut;
  for (int i = 1; i < n; ++i) y[i] = first[i - 1];
  firstOut = first[n - 1];
  if (pFirst) q(y, n);
  else p(y, n);
  secondOut = y[n - 1];
}

}  // namespace audio
