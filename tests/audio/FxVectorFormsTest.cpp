// The audio block operations in the build's form (NEON on the board, SSE2 or the compiler's
// vectors on the build machines) against their portable forms: each operation on random
// blocks of every length, every effect class at its defaults over two seconds of noise and
// the energizer over loud bass, output within 1e-6 of the signal's peak.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "audio/Energizer.h"
#include "audio/FlushDenormals.h"
#include "audio/fx/FxDspTable.h"
#include "audio/fx/FxVectorOps.h"
#include "audio/FxTestKit.h"

namespace {

using namespace audio;

// Runs fn with the build's forms and with the portable ones.
template <class F>
void BothForms(F&& fn) {
  fxvec::setPortableForms(false);
  fn(false);
  fxvec::setPortableForms(true);
  fn(true);
  fxvec::setPortableForms(false);
}

void ExpectClose(const std::vector<float>& want, const std::vector<float>& got, float scale, const char* what) {
  ASSERT_EQ(want.size(), got.size());
  for (size_t i = 0; i < want.size(); ++i) ASSERT_NEAR(want[i], got[i], 1e-6f * scale) << what << " at " << i;
}

TEST(FxVectorForms, BlockOperationsAgree) {
  fxtest::Noise noise;
  for (int n = 1; n <= 64; ++n) {
    std::vector<float> a(n), b(n), c(n), d(n), g(n), f(n);
    for (int i = 0; i < n; ++i) {
      a[i] = noise.sample(), b[i] = noise.sample(), c[i] = noise.sample(), d[i] = noise.sample();
      g[i] = 2.0f * noise.sample(), f[i] = noise.unit();
    }
    std::vector<float> out[2][6];
    BothForms([&](bool portable) {
      std::vector<float>* o = out[portable ? 1 : 0];
      o[0].assign(n, 0.0f), o[1] = a, o[2].assign(n, 0.0f), o[3].assign(n, 0.0f), o[4].assign(n, 0.0f);
      o[5].assign(n, 0.0f);
      fxvec::mulAdd(o[0].data(), a.data(), 0.7f, b.data(), n);
      fxvec::allPass(b.data(), o[1].data(), o[2].data(), -0.6f, n);
      fxvec::wetOut(o[3].data(), g.data(), a.data(), f.data(), n);
      fxvec::halfSum4(o[4].data(), a.data(), b.data(), c.data(), d.data(), n);
      fxvec::scaleMulAdd2(o[5].data(), 0.3f, a.data(), 0.8f, b.data(), -0.4f, c.data(), n);
    });
    for (int k = 0; k < 6; ++k) ExpectClose(out[1][k], out[0][k], 4.0f, "operation");
  }
}

// Every class at its defaults, fully wet, over noise: the same output from either form.
TEST(FxVectorForms, EveryEffectClassAgrees) {
  flushDenormalsOnThisThread();
  for (int index = 0; index < kFxDspCount; ++index) {
    std::vector<float> out[2];
    BothForms([&](bool portable) {
      std::unique_ptr<CFxDsp> dsp = createFxDsp(index, nullptr);
      dsp->applyModulationNow();
      dsp->setSampleRate(kFxEngineRate);
      dsp->reset();
      for (int id = 0; id < kFxParamCount; ++id)
        if (id < 8 || id >= 16) dsp->setParam(id, 0, dsp->getDefaultParam(id));
      dsp->setParam(kParamCmnDryWet, 0, 1.0f);
      fxtest::DspBlock b;
      fxtest::Noise noise;
      std::vector<float>& o = out[portable ? 1 : 0];
      for (int block = 0; block < 1000; ++block) {
        for (float& x : b.in) x = 0.5f * noise.sample();
        b.run(*dsp, block % 3 ? fxtest::kFrames : 37);  // blocks of other lengths too
        o.insert(o.end(), b.left, b.left + (block % 3 ? fxtest::kFrames : 37));
        o.insert(o.end(), b.right, b.right + (block % 3 ? fxtest::kFrames : 37));
      }
    });
    float peak = 1e-3f;
    for (float v : out[1]) peak = std::max(peak, std::fabs(v));
    ExpectClose(out[1], out[0], peak, fxDspClass(index).name);
  }
}

TEST(FxVectorForms, EnergizerAgrees) {
  std::vector<float> out[2];
  BothForms([&](bool portable) {
    resetEnergizerSettings();
    api::energizer::setMix(100);
    EnergizerState state;
    initEnergizer(state);
    SStereoBuffer in, o;
    fxtest::Noise noise;
    for (int period = 0; period < 700; ++period) {
      for (int i = 0; i < kPeriodFrames; ++i) {
        const double bass = std::sin(2 * M_PI * 60.0 * (period * kPeriodFrames + i) / 44100.0);
        in.left[i] = int32_t(6000000 * bass + 300000 * noise.sample());
        in.right[i] = int32_t(6000000 * bass - 300000 * noise.sample());
      }
      processEnergizer(state, in.block(), o.block());
      for (int i = 0; i < kPeriodFrames; ++i) {
        out[portable ? 1 : 0].push_back(float(o.left[i]) / 8388608.0f);
        out[portable ? 1 : 0].push_back(float(o.right[i]) / 8388608.0f);
      }
    }
    resetEnergizerSettings();
  });
  ExpectClose(out[1], out[0], 1.0f, "energizer");
}

}  // namespace
