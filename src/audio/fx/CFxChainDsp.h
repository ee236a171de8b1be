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

}  // namespace audio
