#pragma once
// The distortion stage of the chain effects: the overdrive's clipper and three-band amp EQ
// without wah, direct mix and speaker, behind an input high-pass with its pole fixed just
// below 1 (it only keeps DC out of the clipper). One mono channel; the level g comes from a
// class lane of the chain.
#include "audio/fx/CFxDsp.h"
#include "audio/fx/FxOverdriveCore.h"
#include "audio/fx/FxWriteSet.h"

namespace audio {

constexpr float kDriveStagePole = 0.99999994f;

struct SFxDriveStage {
  SBiquadCoeffs eq[kOverdriveEqBands];  // low shelf, mid 1, mid 2
  TBiquadCascade<kOverdriveEqBands> eqMem;
  float hpX, hpY;
  float preGain, postGain, clipped;

  float tick(float x, float g) {
    const float h = x - hpX + kDriveStagePole * hpY;
    hpX = x;
    hpY = h;
    return eqMem.tick(eq, fxDriveClip(clipped, h, preGain, postGain, g));
  }
  // tick over a block in place, with the level of each frame.
  void runBlock(float* x, const float* g, int n) {
    for (int i = 0; i < n; ++i) {
      const float h = x[i] - hpX + kDriveStagePole * hpY;
      hpX = x[i];
      hpY = h;
      x[i] = fxDriveClip(clipped, h, preGain, postGain, g[i]);
    }
    eqMem.runBlock(eq, x, n);
  }
  void clear() {
    eqMem = TBiquadCascade<kOverdriveEqBands>{};
    hpX = hpY = clipped = 0.0f;
  }
};

// The stage's settings as the class keeps them, with the words they give.
struct SFxDriveSettings {
  bool hiGain = false;
  float drive = 0.5f;  // 0.01..1
  float level = 10.0f;  // 0..50
  float cutoff[kOverdriveEqBands] = {100.0f, 3400.0f, 11000.0f};
  float q[kOverdriveEqBands] = {0.0f, 1.0f, 5.0f};  // the mid bands' Q (curve applied)
  float gainDb[kOverdriveEqBands] = {12.0f, 3.0f, -13.0f};

  // Parameter k of the stage's block, in the order every chain lists them: hi-gain switch,
  // drive, level, low cutoff, low gain, mid 1 cutoff, Q and gain, mid 2 cutoff, Q and gain.
  static constexpr int kParams = 11;
  void set(int k, float value);

  // The band's coefficients, the gains and the coefficients of every band.
  SBiquadCoeffs band(int b, float fs) const;
  void write(CFxWriteSet& set, const SFxDriveStage& stage, float fs) const;
  // The level lane's target: clamp((level + A0 V0) x 0.02, 0, 1), A0 the DMod slot 0
  // amount over -50..50, V0 its effective value.
  float levelTarget(const SFxCommonArea& common) const;
};

}  // namespace audio
