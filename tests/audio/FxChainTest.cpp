// The chain effects measured: the chain dry/wet law on every chain, echo positions of the
// delay stage from its tap steps, damping of the first echo or of the repeats only, the
// chorus output repeated one frame late, the EQ chain's stepped laws and band gains, the
// chorus crossfade, the distortion level under its DMod, and the stage order of the
// routing switches.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "audio/FlushDenormals.h"
#include "audio/fx/CFx060Dsp.h"
#include "audio/fx/CFx064Dsp.h"
#include "audio/fx/CFx065Dsp.h"
#include "audio/fx/CFx069Dsp.h"
#include "audio/fx/CFx079Dsp.h"
#include "audio/fx/CFx080Dsp.h"
#include "audio/fx/CFx082Dsp.h"
#include "audio/fx/CFx087Dsp.h"
#include "audio/fx/FxDspTable.h"
#include "tests/audio/FxMeasureKit.h"
#include "tests/audio/FxTestKit.h"

namespace {

using namespace audio;
using fxmeasure::Norm;

constexpr float kFs = 32000.0f;
constexpr int kChainIndices[] = {28, 29, 30, 31, 32, 33, 34, 35};

std::unique_ptr<CFxDsp> Chain(int dspIndex) {
  flushDenormalsOnThisThread();
  std::unique_ptr<CFxDsp> d = createFxDsp(dspIndex, nullptr);
  d->applyModulationNow();
  return d;
}

TEST(FxChain, DryWetLawOnEveryChain) {
  struct Case { float dw, dry, wet; };
  const Case kCases[] = {{0.0f, 1.0f, 0.0f}, {0.5f, 0.75f, 0.75f}, {1.0f, 0.0f, 1.0f}};
  for (int index : kChainIndices) {
    std::unique_ptr<CFxDsp> d = Chain(index);
    EXPECT_EQ(1.0f, d->getDefaultParam(kParamCmnDryWet)) << index;
    for (const Case& c : kCases) {
      fxmeasure::Prepare(*d, {{kParamCmnDryWet, c.dw}});
      EXPECT_NEAR(c.dry, d->common().classLanes[0], 1e-4f) << index << " dw " << c.dw;
      EXPECT_NEAR(c.wet, d->common().lanes[kLaneDryWet], 1e-4f) << index << " dw " << c.dw;
    }
  }
}

// Position of the largest output sample after an impulse.
long Peak(const std::vector<float>& y) {
  long at = 0;
  for (size_t i = 0; i < y.size(); ++i)
    if (std::fabs(y[i]) > std::fabs(y[size_t(at)])) at = long(i);
  return at;
}

struct DelayIds { int index, tap1Level, tap2Time, feedback, wetDry, chorusWetDry; };
const DelayIds kDelays[] = {
    {31, CFx069Dsp::kParamDTap1Level, CFx069Dsp::kParamDTap2DelayTime, CFx069Dsp::kParamDFeedback,
     CFx069Dsp::kParamMtDelayWetDry, -1},
    {34, CFx082Dsp::kParamDTap1Level, CFx082Dsp::kParamDTap2DelayTime, CFx082Dsp::kParamDFeedback,
     CFx082Dsp::kParamMtDelayWetDry, -1},
    {35, CFx087Dsp::kParamDTap1Level, CFx087Dsp::kParamDTap2DelayTime, CFx087Dsp::kParamDFeedback,
     CFx087Dsp::kParamMtDelayWetDry, CFx087Dsp::kParamChoFlngWetDry},
};

std::vector<float> EchoOnly(const DelayIds& ids, float tapStep, float feedback = 0.5f,
                            int extraId = -1, float extra = 0.0f) {
  std::unique_ptr<CFxDsp> d = Chain(ids.index);
  fxmeasure::Prepare(*d, {{ids.tap1Level, 0.0f}, {ids.tap2Time, tapStep / 138.0f},
                          {ids.feedback, feedback}, {ids.wetDry, 1.0f}});
  if (ids.chorusWetDry >= 0) d->setParam(ids.chorusWetDry, 0, 0.5f);  // chorus stage passes
  if (extraId >= 0) d->setParam(extraId, 0, extra);
  fxmeasure::Process(*d, std::vector<float>(64, 0.0f));
  return fxmeasure::Impulse(*d, 24000).left;
}

TEST(FxChain, TapStepsGiveTheirEchoesAtWholeSamples) {
  struct Step { float step, ms; };
  const Step kSteps[] = {{0, 0}, {49, 49}, {50, 50}, {99, 295}, {100, 300}, {138, 680}};
  for (const DelayIds& ids : kDelays) {
    const long base = Peak(EchoOnly(ids, 0.0f));
    for (const Step& s : kSteps) {
      const long expected = long(kFs * s.ms / 1000.0f);
      const std::vector<float> y = EchoOnly(ids, s.step);
      if (expected + base >= long(y.size())) continue;
      EXPECT_EQ(expected, Peak(y) - base) << ids.index << " step " << s.step;
    }
    EXPECT_EQ(21760u, fxChainTapSamples(138.0f, kFs));
    EXPECT_EQ(kChainLongestTap, fxChainTapSamples(138.0f, 96000.0f));  // limited to the line
    EXPECT_EQ(0u, fxChainTapSamples(-5.0f, kFs));
  }
}

TEST(FxChain, ChorusOutputRepeatsOneFrameLate) {
  // Chorus stage passing its input: the impulse itself, then its echo at L + 1.
  const std::vector<float> y = EchoOnly(kDelays[2], 10.0f, 0.5f);
  EXPECT_EQ(320 + 1, Peak(y));
  EXPECT_NEAR(0.5f, y[321], 1e-5f);
}

// Largest magnitude in [from, to).
float Window(const std::vector<float>& y, size_t from, size_t to) {
  float p = 0.0f;
  for (size_t i = from; i < to && i < y.size(); ++i) p = std::fmax(p, std::fabs(y[i]));
  return p;
}

TEST(FxChain, DampingOffAtTheTopDampsFirstEchoOrRepeats) {
  struct Case { int delay, damp; bool firstDamped; };
  const Case kCases[] = {{1, CFx082Dsp::kParamHighDamp, true},
                         {2, CFx087Dsp::kParamHighDamp, false},
                         {0, CFx069Dsp::kParamHighDamp, true}};
  for (const Case& c : kCases) {
    const DelayIds& ids = kDelays[c.delay];
    const float offNorm = 1.0f, onNorm = Norm(1000.0f, 20.0f, 20001.0f);
    const std::vector<float> off = EchoOnly(ids, 10.0f, 0.75f, c.damp, offNorm);
    const std::vector<float> on = EchoOnly(ids, 10.0f, 0.75f, c.damp, onNorm);
    const long first = Peak(off);
    const float f0 = Window(off, size_t(first - 5), size_t(first + 5));
    const float f1 = Window(on, size_t(first - 5), size_t(first + 40));
    const float r0 = Window(off, size_t(first + 300), size_t(first + 360));
    const float r1 = Window(on, size_t(first + 300), size_t(first + 360));
    if (c.firstDamped) EXPECT_LT(f1, 0.7f * f0) << ids.index;
    else EXPECT_NEAR(f0, f1, 1e-6f) << ids.index;
    EXPECT_LT(r1, 0.7f * r0) << ids.index << ": repeats damped";
  }
}

TEST(FxChain, DelayBalanceAndFeedbackCeiling) {
  struct Case { float wetDry, wet, dry; };
  const Case kCases[] = {{0.0f, 0.0f, 1.0f}, {0.5f, 0.75f, 0.75f}, {1.0f, 1.0f, 0.0f}};
  for (const Case& c : kCases) {
    std::unique_ptr<CFxDsp> d = Chain(34);
    fxmeasure::Prepare(*d, {{CFx082Dsp::kParamMtDelayWetDry, c.wetDry},
                            {CFx082Dsp::kParamDFeedback, 1.0f}});
    const SFxChainDelay& s = static_cast<CFx082Dsp&>(*d).state().delay;
    EXPECT_NEAR(c.wet, s.wet, 1e-6f);
    EXPECT_NEAR(c.dry, s.dry, 1e-6f);
    EXPECT_LT(s.feedback, 1.0f);
    EXPECT_GT(s.feedback, 0.9999f);
  }
  EXPECT_LT(fxClampLoop(2.0f), 1.0f);
}

TEST(FxChain, EqChainSteppedLawsAndBandGains) {
  struct Case { int band; float step; float hz; };
  const Case kCutoffs[] = {{1, 19, 1000}, {2, 44, 6400}, {3, 47, 16000}, {3, 63, 24000}, {1, 0, 50}};
  for (const Case& c : kCutoffs) EXPECT_FLOAT_EQ(c.hz, fxChainEqCutoff(c.band, c.step));
  struct QCase { float step, q; };
  const QCase kQs[] = {{0, 0.5f}, {1, 0.6f}, {3, 1.0f}, {9, 4.0f}, {15, 10.0f}};
  for (const QCase& c : kQs) EXPECT_FLOAT_EQ(c.q, fxChainEqQ(c.step));

  // Band gains at their centres below 0.45 fs, bands near fs/2 stable.
  struct Band { int cutoffId, gainId; float step, hz; };
  const Band kBands[] = {{CFx060Dsp::kParamBand2Cutoff, CFx060Dsp::kParamBand2Gain, 19, 1000},
                         {CFx060Dsp::kParamBand3Cutoff, CFx060Dsp::kParamBand3Gain, 44, 6400},
                         {CFx060Dsp::kParamBand4Cutoff, CFx060Dsp::kParamBand4Gain, 41, 13000}};
  const float maxSteps[] = {59, 63, 63};
  for (int b = 0; b < 3; ++b) {
    std::unique_ptr<CFxDsp> d = Chain(28);
    fxmeasure::Prepare(*d, {{kBands[b].cutoffId, kBands[b].step / maxSteps[b]},
                            {kBands[b].gainId, Norm(12.0f, -18.0f, 18.0f)}});
    const SBiquadCoeffs& c = static_cast<CFx060Dsp&>(*d).state().bands[b + 1];
    EXPECT_NEAR(12.0, fxtest::Db(fxtest::Magnitude(c, 2.0 * M_PI * kBands[b].hz / kFs)), 0.5);
    d->setParam(CFx060Dsp::kParamBand4Cutoff, 0, 1.0f);  // 24 kHz asked for
    d->clearQueue();
    EXPECT_LT(fxtest::PoleRadius(static_cast<CFx060Dsp&>(*d).state().bands[3]), 1.0);
  }
}

TEST(FxChain, ChorusCrossfadeAndOutputMode) {
  struct Case { float percent, wet, dry; };
  const Case kCases[] = {{-100, -1.0f, 0.0f}, {-50, -0.75f, 0.75f}, {0, 0.0f, 1.0f},
                         {50, 0.75f, 0.75f}, {100, 1.0f, 0.0f}};
  for (const Case& c : kCases) {
    std::unique_ptr<CFxDsp> d = Chain(35);
    fxmeasure::Prepare(*d, {{CFx087Dsp::kParamChoFlngWetDry, Norm(c.percent, -100, 100)}});
    const SFxChainChorus& s = static_cast<CFx087Dsp&>(*d).state().chorus;
    EXPECT_NEAR(c.wet, s.wet, 1e-6f) << c.percent;
    EXPECT_NEAR(c.dry, s.dry, 1e-6f) << c.percent;
  }
  // The chorus base delay in whole steps of its law: 74 is 7.4 ms, 75 is 10 ms.
  const struct { float step, samples; } kDelays[] = {{74, 236.8f}, {75, 320}, {115, 448}};
  for (const auto& c : kDelays) {
    std::unique_ptr<CFxDsp> d = Chain(35);
    fxmeasure::Prepare(*d, {{CFx087Dsp::kParamFDelayTime, c.step / 115.0f}});
    EXPECT_NEAR(c.samples, static_cast<CFx087Dsp&>(*d).state().chorus.baseDelay, 1e-3f) << c.step;
  }
  // The EQ chain at its defaults: 0.75 x the input minus 0.75 x the tap. With no delay and
  // no depth the tap is the ring input, so a step at the defaults less feedback returns 0.
  std::unique_ptr<CFxDsp> d = Chain(28);
  fxmeasure::Prepare(*d, {{CFx060Dsp::kParamFDepth, 0.0f}, {CFx060Dsp::kParamFFeedback, 0.5f}});
  const std::vector<float> y = fxmeasure::Process(*d, std::vector<float>(256, 0.5f)).left;
  EXPECT_NEAR(0.0f, y[200], 1e-5f);
  d->setParam(CFx060Dsp::kParamFOutputMode, 0, 1.0f);  // the tap added: 1.5 x the input
  const std::vector<float> z = fxmeasure::Process(*d, std::vector<float>(256, 0.5f)).left;
  EXPECT_NEAR(0.75f, z[200], 1e-4f);
}

TEST(FxChain, DistortionLevelFollowsItsDMod) {
  // Level 10 with amount 50 at full effect: (10 + 50) x 0.02 limited to 1.
  struct Case { int index, level; };
  const Case kCases[] = {{33, CFx080Dsp::kParamOutputLevel}, {34, CFx082Dsp::kParamOutputLevel},
                         {30, 37}, {32, 34}};
  for (const Case& c : kCases) {
    std::unique_ptr<CFxDsp> d = Chain(c.index);
    fxmeasure::Prepare(*d, {{c.level, 10.0f / 50.0f}});
    EXPECT_NEAR(0.2f, d->common().classLanes[c.index == 30 ? 2 : 1], 1e-4f) << c.index;
    d->setParam(kParamCmnDMod0Source, 0, 1.0f / 27.0f);
    d->setParam(kParamCmnDMod0Amount, 0, 1.0f);
    d->setParam(kParamCmnDMod0Value, 0, 1.0f);
    fxmeasure::Process(*d, std::vector<float>(6400, 0.0f));
    EXPECT_NEAR(1.0f, d->common().classLanes[c.index == 30 ? 2 : 1], 1e-4f) << c.index;
  }
}

// Routing: the first stage's output reaches the second one sample later, so an impulse
// reaches the output one sample later than through the last stage alone; the order changes
// the response.
TEST(FxChain, RoutingSwitchOrdersTheStagesBothWays) {
  struct Case { int index, routing; };
  const Case kCases[] = {{29, 39}, {30, 46}, {31, 44}, {32, 44}, {33, 50}};
  for (const Case& c : kCases) {
    std::vector<float> y[2];
    for (int r = 0; r < 2; ++r) {
      std::unique_ptr<CFxDsp> d = Chain(c.index);
      fxmeasure::Prepare(*d, {{c.routing, float(r)}});
      EXPECT_EQ(float(r), d->getParam(c.routing));
      std::vector<float> in(4096);
      for (size_t i = 0; i < in.size(); ++i) in[i] = 0.5f * std::sin(2.0 * M_PI * 440.0 * i / kFs);
      y[r] = fxmeasure::Process(*d, in).left;
    }
    double diff = 0.0;
    for (size_t i = 0; i < y[0].size(); ++i) diff = std::fmax(diff, std::fabs(y[0][i] - y[1][i]));
    EXPECT_GT(diff, 1e-3) << c.index << ": both orders sound alike";
  }
}

std::vector<float> Tone(size_t n, double hz, float amplitude) {
  std::vector<float> in(n);
  for (size_t i = 0; i < n; ++i) in[i] = amplitude * float(std::sin(2.0 * M_PI * hz * double(i) / kFs));
  return in;
}

// The chain against its two stage cores run by hand in the order the switch names, the
// second stage on the first one's output of the previous sample.
template <class Dsp, class Reference>
void ExpectOrder(int index, int routingId, float routing, Reference&& reference,
                 int extraId = -1, float extra = 0.0f) {
  std::unique_ptr<CFxDsp> d = Chain(index);
  fxmeasure::Prepare(*d, {{routingId, routing}});
  if (extraId >= 0) {
    d->setParam(extraId, 0, extra);
    fxmeasure::Process(*d, std::vector<float>(6400, 0.0f));
  }
  Dsp& chain = static_cast<Dsp&>(*d);
  auto s = std::make_unique<typename Dsp::SState>(chain.state());
  const std::vector<float> in = Tone(2048, 700.0, 0.8f);
  const std::vector<float> y = fxmeasure::Process(*d, in).left;
  const SFxCommonArea& a = d->common();
  const float out = a.lanes[kLaneOutput] * a.lanes[kLaneDryWet];
  double worst = 0.0, peak = 0.0;
  for (size_t i = 0; i < in.size(); ++i) {
    const float expected = out * reference(*s, in[i], a);
    worst = std::fmax(worst, std::fabs(double(y[i]) - expected));
    peak = std::fmax(peak, std::fabs(expected));
  }
  EXPECT_GT(peak, 1e-3) << index << " routing " << routing;
  EXPECT_LT(worst, 1e-4 * std::fmax(peak, 1.0)) << index << " routing " << routing;
}

TEST(FxChain, StagesRunInTheSwitchedOrderOneSampleApart) {
  // 64: off, the amp (doubled) into the compressor; on, the compressor into the amp.
  ExpectOrder<CFx064Dsp>(29, CFx064Dsp::kParamRouting, 0.0f,
                         [](CFx064Dsp::SState& s, float x, const SFxCommonArea& a) {
                           const float c = fxChainCompressEq(s.comp, s.ampOut, a.classLanes[1]);
                           s.ampOut = 2.0f * s.amp.tick(s.voicing, x);
                           return c;
                         });
  ExpectOrder<CFx064Dsp>(29, CFx064Dsp::kParamRouting, 1.0f,
                         [](CFx064Dsp::SState& s, float x, const SFxCommonArea& a) {
                           const float y = 2.0f * s.amp.tick(s.voicing, s.compOut);
                           s.compOut = fxChainCompressEq(s.comp, x, a.classLanes[1]);
                           return y;
                         });
  // The other amp types as the last stage.
  for (float type : {0.5f, 1.0f}) {
    ExpectOrder<CFx064Dsp>(29, CFx064Dsp::kParamRouting, 1.0f,
                           [](CFx064Dsp::SState& s, float x, const SFxCommonArea& a) {
                             const float y = 2.0f * s.amp.tick(s.voicing, s.compOut);
                             s.compOut = fxChainCompressEq(s.comp, x, a.classLanes[1]);
                             return y;
                           },
                           CFx064Dsp::kParamAmpType, type);
    ExpectOrder<CFx079Dsp>(32, CFx079Dsp::kParamRouting, 0.0f,
                           [](CFx079Dsp::SState& s, float x, const SFxCommonArea& a) {
                             const float y = 4.0f * s.amp.tick(s.voicing, s.driveOut);
                             s.driveOut = s.drive.tick(x, a.classLanes[1]);
                             return y;
                           },
                           CFx079Dsp::kParamAmpType, type);
  }
  // 65: off, the distortion into the compressor; on, the compressor into the distortion.
  ExpectOrder<CFx065Dsp>(30, CFx065Dsp::kParamRouting, 0.0f,
                         [](CFx065Dsp::SState& s, float x, const SFxCommonArea& a) {
                           const float c = fxChainCompress(s.comp, s.driveOut, a.classLanes[1]);
                           s.driveOut = s.drive.tick(x, a.classLanes[2]);
                           return c;
                         });
  ExpectOrder<CFx065Dsp>(30, CFx065Dsp::kParamRouting, 1.0f,
                         [](CFx065Dsp::SState& s, float x, const SFxCommonArea& a) {
                           const float y = s.drive.tick(s.compOut, a.classLanes[2]);
                           s.compOut = fxChainCompress(s.comp, x, a.classLanes[1]);
                           return y;
                         });
  // 79: off, the distortion into the amp (times four); on, the amp into the distortion.
  ExpectOrder<CFx079Dsp>(32, CFx079Dsp::kParamRouting, 0.0f,
                         [](CFx079Dsp::SState& s, float x, const SFxCommonArea& a) {
                           const float y = 4.0f * s.amp.tick(s.voicing, s.driveOut);
                           s.driveOut = s.drive.tick(x, a.classLanes[1]);
                           return y;
                         });
  ExpectOrder<CFx079Dsp>(32, CFx079Dsp::kParamRouting, 1.0f,
                         [](CFx079Dsp::SState& s, float x, const SFxCommonArea& a) {
                           const float y = s.drive.tick(s.ampOut, a.classLanes[1]);
                           s.ampOut = 4.0f * s.amp.tick(s.voicing, x);
                           return y;
                         });
  // 69: off (the stored default), the compressor into the delay; on, the delay into the
  // compressor, the output taken from the compressor.
  ExpectOrder<CFx069Dsp>(31, CFx069Dsp::kParamRouting, 0.0f,
                         [](CFx069Dsp::SState& s, float x, const SFxCommonArea& a) {
                           const float y = s.delay.tickDampedLoop(s.compOut, s.compOut);
                           s.compOut = fxChainCompressEq(s.comp, x, a.classLanes[1]);
                           return y;
                         });
  ExpectOrder<CFx069Dsp>(31, CFx069Dsp::kParamRouting, 1.0f,
                         [](CFx069Dsp::SState& s, float x, const SFxCommonArea& a) {
                           const float y = fxChainCompressEq(s.comp, s.delayOut, a.classLanes[1]);
                           s.delayOut = s.delay.tickDampedLoop(x, x);
                           return y;
                         });
}

TEST(FxChain, ImpulseLatencyIsBothStagesPlusOneSample) {
  // Look-ahead L of the compressor (one more behind its send EQ's shelf pipeline), one sample
  // of clip latency in the distortion, none in the amp and in the chorus crossfade's dry
  // part; one sample between the stages either way.
  const long look = long(compressorLookAhead(kFs));
  struct Case { int index, routing; long first; };
  const Case kCases[] = {{29, CFx064Dsp::kParamRouting, look + 1 + 1},
                         {30, CFx065Dsp::kParamRouting, 1 + look + 1},
                         {31, CFx069Dsp::kParamRouting, look + 1 + 1},
                         {32, CFx079Dsp::kParamRouting, 1 + 1},
                         {33, CFx080Dsp::kParamRouting, 1 + 1}};
  for (const Case& c : kCases)
    for (float routing : {0.0f, 1.0f}) {
      std::unique_ptr<CFxDsp> d = Chain(c.index);
      fxmeasure::Prepare(*d, {{c.routing, routing}});
      EXPECT_EQ(c.first, fxmeasure::FirstNonZero(fxmeasure::Impulse(*d, 256).left))
          << c.index << " routing " << routing;
    }
}

TEST(FxChain, CompressorStageStaticCurve) {
  // 69 with the delay stage passing the compressor output alone: level x M x T / (T + e (1 - T)).
  for (float sensitivity : {1.0f, 50.0f, 100.0f}) {
    for (double db : {-40.0, -20.0, 0.0}) {
      std::unique_ptr<CFxDsp> d = Chain(31);
      fxmeasure::Prepare(*d, {{CFx069Dsp::kParamMtDelayWetDry, 0.0f},
                              {CFx069Dsp::kParamSensitivity, Norm(sensitivity, 1.0f, 100.0f)}});
      const float a = float(std::pow(10.0, db / 20.0));
      fxmeasure::Process(*d, Tone(16000, 1000.0, a));
      double sumOut = 0.0, sumIn = 0.0, sumE = 0.0;
      for (int k = 0; k < 100; ++k) {
        std::vector<float> in(64);
        for (int i = 0; i < 64; ++i)
          in[size_t(i)] = a * float(std::sin(2.0 * M_PI * 1000.0 * double(16000 + 64 * k + i) / kFs));
        const std::vector<float> y = fxmeasure::Process(*d, in).left;
        for (int i = 0; i < 64; ++i) {
          sumOut += double(y[size_t(i)]) * y[size_t(i)];
          sumIn += double(in[size_t(i)]) * in[size_t(i)];
        }
        sumE += static_cast<CFx069Dsp&>(*d).state().comp.envelope;
      }
      const double e = sumE / 100.0;
      const double t = compressorThreshold(sensitivity), m = compressorMakeUp(sensitivity);
      const double want = 0.1 * m * t / (t + e * (1.0 - t));
      EXPECT_NEAR(fxtest::Db(std::fmin(want, 1.0 / a)), fxtest::Db(std::sqrt(sumOut / sumIn)), 0.5)
          << "sensitivity " << sensitivity << " at " << db << " dBFS";
    }
  }
}

TEST(FxChain, AmpTypeSelectsItsVoicing) {
  const struct { float v; int type; } kCases[] = {{0.0f, 0}, {0.49f, 0}, {0.5f, 1}, {1.0f, 2}};
  for (const auto& c : kCases) {
    std::unique_ptr<CFxDsp> a = Chain(29), b = Chain(32);
    fxmeasure::Prepare(*a, {{CFx064Dsp::kParamAmpType, c.v}});
    fxmeasure::Prepare(*b, {{CFx079Dsp::kParamAmpType, c.v}});
    const SFxAmpVoicing& want = fxAmpVoicing(c.type);
    EXPECT_EQ(0, std::memcmp(&want, &static_cast<CFx064Dsp&>(*a).state().voicing, sizeof want)) << c.v;
    EXPECT_EQ(0, std::memcmp(&want, &static_cast<CFx079Dsp&>(*b).state().voicing, sizeof want)) << c.v;
  }
}

TEST(FxChain, OutputModeActsOnlyWhenTheChorusIsLast) {
  // 80: chorus first (off), the modulation is distorted and the output mode does nothing;
  // overdrive first (on), the mode flips the tap in the crossfade.
  for (float routing : {0.0f, 1.0f}) {
    std::vector<float> y[2];
    for (int mode = 0; mode < 2; ++mode) {
      std::unique_ptr<CFxDsp> d = Chain(33);
      fxmeasure::Prepare(*d, {{CFx080Dsp::kParamRouting, routing},
                              {CFx080Dsp::kParamFOutputMode, float(mode)}});
      y[mode] = fxmeasure::Process(*d, Tone(4096, 440.0, 0.5f)).left;
    }
    double diff = 0.0;
    for (size_t i = 0; i < y[0].size(); ++i) diff = std::fmax(diff, std::fabs(y[0][i] - y[1][i]));
    if (routing == 0.0f) EXPECT_EQ(0.0, diff);
    else EXPECT_GT(diff, 1e-2);
  }
}

TEST(FxChain, OverdriveStageGivesOddHarmonics) {
  // 82 with the delay stage passing the distorted signal alone, and flat amp EQ.
  std::unique_ptr<CFxDsp> d = Chain(34);
  fxmeasure::Prepare(*d, {{CFx082Dsp::kParamMtDelayWetDry, 0.0f},
                          {CFx082Dsp::kParamEQLowGain, 0.5f},
                          {CFx082Dsp::kParamEQMid1Gain, 0.5f},
                          {CFx082Dsp::kParamEQMid2Gain, 0.5f},
                          {CFx082Dsp::kParamOutputLevel, 1.0f}});
  const double f0 = 500.0;
  const std::vector<float> y = fxmeasure::Process(*d, Tone(32000, f0, 0.5f)).left;
  auto Level = [&](double hz) {
    double re = 0.0, im = 0.0;
    for (size_t i = 16000; i < y.size(); ++i) {
      re += y[i] * std::cos(2.0 * M_PI * hz * double(i) / kFs);
      im += y[i] * std::sin(2.0 * M_PI * hz * double(i) / kFs);
    }
    return std::sqrt(re * re + im * im) / 8000.0;
  };
  const double h1 = Level(f0), h2 = Level(2 * f0), h3 = Level(3 * f0);
  EXPECT_GT(h3, 0.05 * h1);
  EXPECT_LT(h2, 1e-3 * h1);
}

}  // namespace
