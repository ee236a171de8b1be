// The amp simulator, compressor, limiter and overdrive, measured: responses from steady
// sines against their coefficient tables, static curves, envelope times, latencies and
// harmonic content, each as a table of settings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "audio/fx/CFx001Dsp.h"
#include "audio/fx/CFx002Dsp.h"
#include "audio/fx/CFx003Dsp.h"
#include "audio/fx/CFx006Dsp.h"
#include "tests/audio/FxSpectrumKit.h"

namespace {

using namespace audio;
using fxtest::Norm;

// The list ends at 15000 rather than the next nominal third octave, 16000, because at 32 kHz that
// is the Nyquist frequency, where a sampled sine can no longer be measured properly.
const double kThirdOctaves[] = {50,   63,   80,   100,  125,  160,  200,  250,  315,
                                400,  500,  630,  800,  1000, 1250, 1600, 2000, 2500,
                                3150, 4000, 5000, 6300, 8000, 10000, 12500, 15000};

// ---- amp simulator

double CascadeDb(const SFxAmpVoicing& v, double f) {
  // Magnitudes of sections in series multiply, so the expected response is one product, converted
  // to dB only at the end.
  double m = 2.0 * v.inputGain;  // the doubled wet path
  for (const SBiquadCoeffs& c : v.sections) m *= fxtest::Magnitude(c, 2.0 * M_PI * f / fxtest::kFs);
  return fxtest::Db(m);
}

TEST(FxAmp, MeasuredResponseIsTwiceTheInputGainTimesTheCascade) {
  // One parameter value for each type, indexed by the type number. The loop runs to kAmpTypes, so
  // another type needs another entry here.
  const float typeValues[] = {0.0f, 0.5f, 1.0f};
  for (int type = 0; type < kAmpTypes; ++type) {
    CFx001Dsp d(nullptr, 4);
    fxtest::Prepare(d);
    d.setParam(CFx001Dsp::kParamAmpType, 0, typeValues[type]);
    for (double f : kThirdOctaves) {
      const double want = CascadeDb(fxAmpVoicing(type), f);
      EXPECT_NEAR(want, fxtest::ResponseDb(d, f, 0.001), 0.1) << "type " << type << " at " << f << " Hz";
    }
  }
}

TEST(FxAmp, TypeSelectionAndReset) {
  // The switch points match truncating 2v: 0.49 gives 0, 0.5 gives 1, 0.99 gives 1.98 and so still
  // 1, and only the full 1.0 reaches type 2.
  const struct { float v; int type; } kCases[] = {{0.0f, 0}, {0.49f, 0}, {0.5f, 1}, {0.99f, 1}, {1.0f, 2}};
  for (const auto& c : kCases) {
    CFx001Dsp d(nullptr, 4);
    fxtest::Prepare(d);
    d.setParam(CFx001Dsp::kParamAmpType, 0, c.v);
    EXPECT_EQ(c.type, CFx001Dsp::typeOf(c.v)) << c.v;
    // The comparison is by bytes, so the state must hold an exact copy of the table entry;
    // coefficients that are merely close would fail.
    EXPECT_EQ(0, std::memcmp(&fxAmpVoicing(c.type), &d.state().voicing, sizeof(SFxAmpVoicing))) << c.v;
    d.reset();
    // Reset puts voicing 0 back but leaves the parameter value alone. After a reset the two can
    // disagree, as with v = 1.0, until the type is written again.
    EXPECT_EQ(0, std::memcmp(&fxAmpVoicing(0), &d.state().voicing, sizeof(SFxAmpVoicing))) << c.v;
    EXPECT_EQ(c.v, d.getParam(CFx001Dsp::kParamAmpType));
  }
}

// A type change queues the gain and all 30 coefficients as one set: with the queue already
// full, the earlier sets are applied first, and the new voicing arrives whole at its offset.
TEST(FxAmp, TypeChangeArrivesWholeAtItsOffsetWhenTheQueueIsFull) {
  // Frames count from 0, so a block of 40 ends at frame 39 and still has voicing 0. A block of 41
  // is the shortest one that reaches the change at offset 40.
  for (int frames : {39, 40, 41, 64}) {
    CFx001Dsp d(nullptr, 4);
    fxtest::Prepare(d);
    fxtest::DspBlock b;
    for (float& x : b.in) x = 0.25f;
    // These four writes, at offsets 8, 16, 24 and 32, fill the queue. The type change then forces
    // them to be applied early and is left as the only pending set, so the count goes from 4 to 1.
    for (int k = 1; k <= 4; ++k) d.setParam(kParamCmnDryWet, 8 * k, 1.0f - 0.01f * float(k));
    ASSERT_EQ(4u, d.queuedSets());
    d.setParam(CFx001Dsp::kParamAmpType, 40, 1.0f);
    EXPECT_EQ(1u, d.queuedSets());
    d.process(b.inputs, b.outputs, frames, 0);
    const SFxAmpVoicing& expect = fxAmpVoicing(frames > 40 ? 2 : 0);
    EXPECT_EQ(0, std::memcmp(&expect, &d.state().voicing, sizeof expect)) << frames << " frames";
    EXPECT_TRUE(b.finite());
  }
}

// ---- compressor

struct Compressor {
  CFx002Dsp d{nullptr, 4};
  explicit Compressor(float sensitivity = 50.0f) {
    fxtest::Prepare(d);
    d.setParam(CFx002Dsp::kParamSensitivity, 0, Norm(sensitivity, 1, 100));
  }
};

// Compares the measured RMS gain with the gain law evaluated at the envelope the compressor really
// had. The envelope is read from the state rather than predicted, so this checks the law alone;
// the attack timing has its own test.
TEST(FxCompressor, StaticCurveFollowsTheGainLaw) {
  for (float sensitivity : {1.0f, 50.0f, 100.0f}) {
    for (double db : {-40.0, -30.0, -20.0, -10.0, 0.0}) {
      Compressor c(sensitivity);
      const double a = std::pow(10.0, db / 20.0);
      fxtest::Run(c.d, fxtest::Sine(1000.0, a, 16000));
      // Measure block by block, with the envelope at each block.
      double sumOut = 0.0, sumIn = 0.0, sumE = 0.0;
      int blocks = 0;
      // Continues the sine where the 16000 settling samples stopped. At 32 samples a period that
      // is 500 whole periods, so the phase does not jump and disturb the envelope.
      std::size_t n = 16000;
      for (int k = 0; k < 100; ++k, ++blocks) {
        std::vector<float> in(64);
        for (int i = 0; i < 64; ++i, ++n) in[i] = float(a * std::sin(2.0 * M_PI * 1000.0 * double(n) / fxtest::kFs));
        const fxtest::Stereo out = fxtest::Run(c.d, in);
        for (int i = 0; i < 64; ++i) {
          sumOut += double(out.left[i]) * out.left[i];
          sumIn += double(in[i]) * in[i];
        }
        sumE += c.d.state().channel[0].envelope;
      }
      const double e = sumE / blocks;
      const double t = compressorThreshold(sensitivity), m = compressorMakeUp(sensitivity);
      // The last factor is 1 for a zero envelope and falls to t at an envelope of 1. With t = 0.5
      // and e = 0.5 it is 0.5 / 0.75, about 0.67. The 0.35 and the make-up scale the whole curve
      // without bending it.
      const double want = 0.35 * m * t / (t + e * (1.0 - t));
      EXPECT_NEAR(fxtest::Db(want), fxtest::Db(std::sqrt(sumOut / sumIn)), 0.5)
          << "sensitivity " << sensitivity << " at " << db << " dBFS";
    }
  }
  EXPECT_FLOAT_EQ(11.52f, compressorMakeUp(50.0f));
  EXPECT_FLOAT_EQ(64.0f, compressorMakeUp(100.0f));
  Compressor c100(100.0f);
  EXPECT_FLOAT_EQ(64.0f, c100.d.state().channel[1].makeUp);
}

// Feeds a constant 0.5 one frame at a time, so the number of calls is the number of samples the
// envelope needs to reach 0.45, which is 90 % of the input.
TEST(FxCompressor, EnvelopeReachesNinetyPercentInTheAttackTime) {
  for (float ms : {2.1f, 10.0f, 50.0f, 200.0f}) {
    Compressor c;
    c.d.setParam(CFx002Dsp::kParamAttack, 0, Norm(ms, 0.1, 500));
    fxtest::DspBlock b;
    b.in[0] = 0.5f;
    int n = 0;
    // The limit on n ends the loop if the envelope never gets there; the time check below then
    // fails instead of the test hanging.
    while (c.d.state().channel[0].envelope < 0.45f && n < 200000) {
      c.d.process(b.inputs, b.outputs, 1, 0);
      ++n;
    }
    // 32 samples make a millisecond, so 10 ms should take 320 samples, give or take 16.
    EXPECT_NEAR(double(ms) * 32.0, double(n), 0.05 * ms * 32.0) << ms << " ms";
  }
}

TEST(FxCompressor, CompressedPathLagsNineteenSamplesAndTheDryPathNone) {
  const struct { float dryWet; int lag; } kCases[] = {{1.0f, 18 + 1}, {0.0f, 0}};
  for (const auto& k : kCases) {
    Compressor c;
    c.d.setParam(kParamCmnDryWet, 0, k.dryWet);
    // A second of silence lets the dry/wet lane glide to its target first. Otherwise a remainder
    // of the other path could show up in the impulse response and give a false lag.
    fxtest::Run(c.d, std::vector<float>(32000, 0.0f));
    std::vector<float> in(256, 0.0f);
    in[10] = 0.5f;
    const fxtest::Stereo out = fxtest::Run(c.d, in);
    int first = -1;
    for (int i = 0; i < 256 && first < 0; ++i)
      if (std::fabs(out.left[i]) > 1e-6f) first = i;
    EXPECT_EQ(10 + k.lag, first) << "dry/wet " << k.dryWet;
  }
}

// Records the gain after every block of 64 samples, 40 values per setting, and requires them to
// equal those of the flat setting exactly. That holds only while the trim and shelves have no
// influence on the level detector.
TEST(FxCompressor, TrimAndShelvesLeaveTheGainReductionAlone) {
  const struct { float trimDb, lowDb, highDb; } kCases[] = {{0, 0, 0}, {-12, 0, 0}, {0, 15, -15}, {-24, -15, 15}};
  std::vector<float> reference;
  for (const auto& k : kCases) {
    Compressor c;
    c.d.setParam(CFx002Dsp::kParamEQTrim, 0, Norm(k.trimDb, -24, 0));
    c.d.setParam(CFx002Dsp::kParamPreLEQGain, 0, Norm(k.lowDb, -15, 15));
    c.d.setParam(CFx002Dsp::kParamPreHEQGain, 0, Norm(k.highDb, -15, 15));
    std::vector<float> gains;
    const std::vector<float> in = fxtest::Sine(440.0, 0.5, 64 * 40);
    for (std::size_t at = 0; at < in.size(); at += 64) {
      fxtest::Run(c.d, std::vector<float>(in.begin() + long(at), in.begin() + long(at) + 64));
      gains.push_back(c.d.state().channel[0].gain);
    }
    // The first case supplies the reference, so the flat setting has to stay at the head of the
    // table.
    if (reference.empty()) reference = gains;
    EXPECT_EQ(reference, gains) << "trim " << k.trimDb;
  }
}

TEST(FxCompressor, AfterResetTheSignalRisesFromSilence) {
  Compressor c;
  fxtest::Run(c.d, fxtest::Sine(1000.0, 0.5, 32000));
  c.d.reset();
  EXPECT_EQ(0.0f, c.d.state().channel[0].gain);
  const fxtest::Stereo out = fxtest::Run(c.d, fxtest::Sine(1000.0, 0.5, 32000));
  // The early window starts at sample 19 to skip the latency of the compressed path. Starting at 0
  // would count its silence as part of the rise.
  EXPECT_LT(fxtest::Rms(out.left, 19, 64), 0.5 * fxtest::Rms(out.left, 16000, 3200));
  EXPECT_GT(fxtest::Rms(out.left, 16000, 3200), 0.01);
}

// ---- limiter

struct Limiter {
  CFx003Dsp d{nullptr, 4};
  Limiter(float ratio, float thresholdDb) {
    fxtest::Prepare(d);
    d.setParam(CFx003Dsp::kParamRatio, 0, Norm(ratio, 0, 131));
    d.setParam(CFx003Dsp::kParamThreshold, 0, Norm(thresholdDb, -40, 0));
    // Gain adjust is set to 0 dB explicitly, so that output peaks can be compared directly with
    // the threshold.
    d.setParam(CFx003Dsp::kParamGainAdjust, 0, Norm(0, -39, 24));
  }
  // Output peak of a steady sine, after a second.
  double peak(double f, double a) {
    const fxtest::Stereo out = fxtest::Run(d, fxtest::Sine(f, a, 40000));
    float p = 0.0f;
    for (std::size_t i = 32000; i < out.left.size(); ++i) p = std::fmax(p, std::fabs(out.left[i]));
    return p;
  }
};

TEST(FxLimiter, RatioCurve) {
  // ratio value, slope, output at 0 dBFS over a -25 dB threshold
  const struct { float ratio; float slope; } kCases[] = {
      {0, 1.0f}, {90, 0.1f}, {91, 1.0f / 11.0f}, {130, 1.0f / 50.0f}, {131, 0.0f}};
  const double t = std::pow(10.0, -25.0 / 20.0);
  for (const auto& k : kCases) {
    Limiter l(k.ratio, -25.0f);
    EXPECT_NEAR(k.slope, l.d.state().channel[0].slope, 1e-6f) << "ratio " << k.ratio;
    // The slope works on linear amplitude, not on decibels. With t = 0.0562 and slope 0.1 a
    // full-scale sine comes out at 0.0562 + 0.1 x 0.9438 = 0.151, or -16.4 dB, whereas a law in
    // decibels would give -22.5 dB.
    const double want = t + k.slope * (1.0 - t);
    EXPECT_NEAR(fxtest::Db(want), fxtest::Db(l.peak(1000.0, 1.0)), 0.5) << "ratio " << k.ratio;
  }
}

TEST(FxLimiter, RatioZeroKeepsUnityAndInfiniteRatioHoldsTheThreshold) {
  for (double db : {-40.0, -20.0, -10.0, -3.0, 0.0}) {
    const double a = std::pow(10.0, db / 20.0);
    Limiter unity(0.0f, -25.0f);
    EXPECT_NEAR(db, fxtest::Db(unity.peak(1000.0, a)), 0.1) << db;
    Limiter brick(131.0f, -25.0f);
    const double want = db > -25.0 ? -25.0 : db;
    EXPECT_NEAR(want, fxtest::Db(brick.peak(1000.0, a)), 0.5) << db;
  }
}

TEST(FxLimiter, TimeCoefficients) {
  Limiter l(25.0f, -25.0f);
  l.d.setParam(CFx003Dsp::kParamAttack, 0, 0.0f);   // 0.1 ms
  l.d.setParam(CFx003Dsp::kParamRelease, 0, 1.0f);  // 5000 ms
  // Both values fit a 90 % time. An attack of 0.1 ms is 3.2 samples, and 1 - 10^(-1/3.2) = 0.513.
  // A release of 5000 ms is 160000 samples, and 10^(-1/160000) - 1 = -1.44e-5; the release
  // coefficient is stored negative.
  EXPECT_NEAR(0.513, l.d.state().channel[0].attack, 0.001);
  EXPECT_NEAR(-1.44e-5, l.d.state().channel[1].release, 0.01e-5);
}

TEST(FxLimiter, GainAdjustAtMinus39MutesAlsoThroughDMod) {
  const struct { float adjustDb; float source, amount, value; } kCases[] = {
      {-39.0f, 0.0f, 0.5f, 0.5f},             // the adjust alone
      {0.0f, 9.5f / 28.0f, 0.0f, 1.0f},       // -63 dB of DMod from 0 dB
      {24.0f, 9.5f / 28.0f, 0.0f, 1.0f},      // and from the top
  };
  for (const auto& k : kCases) {
    Limiter l(25.0f, -25.0f);
    l.d.setParam(CFx003Dsp::kParamGainAdjust, 0, Norm(k.adjustDb, -39, 24));
    l.d.setParam(kParamCmnDMod0Source, 0, k.source);
    l.d.setParam(kParamCmnDMod0Amount, 0, k.amount);
    l.d.setParam(kParamCmnDMod0Value, 0, k.value);
    EXPECT_EQ(-39.0f, l.d.levelDb());
    // The bottom of the range is a true mute, not a gain of -39 dB: that would still let a peak of
    // about 0.0056 through from an input of 0.5.
    EXPECT_LT(l.peak(1000.0, 0.5), 1e-6) << k.adjustDb;
  }
}

TEST(FxLimiter, SideChainEqAndTriggerMonitor) {
  // A +18 dB band at 100 Hz, Q 5, in the detector deepens the reduction at 100 Hz only.
  for (double f : {100.0, 3000.0}) {
    Limiter plain(25.0f, -25.0f), eq(25.0f, -25.0f);
    eq.d.setParam(CFx003Dsp::kParamSidePEQInsert, 0, 1.0f);
    eq.d.setParam(CFx003Dsp::kParamSidePEQFc, 0, Norm(100, 20, 12000));
    eq.d.setParam(CFx003Dsp::kParamSidePEQQ, 0, Norm(5, 0.5, 10));
    eq.d.setParam(CFx003Dsp::kParamSidePEQGain, 0, 1.0f);
    // Positive when the equalised detector lowers the output further than the plain one does.
    const double deeper = fxtest::Db(plain.peak(f, 0.1)) - fxtest::Db(eq.peak(f, 0.1));
    if (f == 100.0) EXPECT_GT(deeper, 6.0);
    else EXPECT_NEAR(0.0, deeper, 0.5);
    // The monitor returns the equalised detector signal instead.
    eq.d.setParam(CFx003Dsp::kParamTriggerMonitor, 0, 1.0f);
    // The expected level is the input times the band's response, with no gain reduction in it, so
    // the monitor has to bypass the limiting.
    const double want = fxtest::Db(0.05 * fxtest::Magnitude(eq.d.state().channel[0].eq, 2 * M_PI * f / fxtest::kFs));
    EXPECT_NEAR(want, fxtest::Db(eq.peak(f, 0.05)), 0.5) << f;
  }
}

// ---- overdrive

struct Overdrive {
  CFx006Dsp d{nullptr, 4};
  Overdrive(float drive, bool hiGain, bool speaker) {
    fxtest::Prepare(d);
    d.setParam(CFx006Dsp::kParamEQLowGain, 0, 0.5f);
    d.setParam(CFx006Dsp::kParamEQMid1Gain, 0, 0.5f);
    d.setParam(CFx006Dsp::kParamEQMid2Gain, 0, 0.5f);
    d.setParam(CFx006Dsp::kParamDrive, 0, Norm(drive, 1, 100));
    d.setParam(CFx006Dsp::kParamHiGainOn, 0, hiGain ? 1.0f : 0.0f);
    d.setParam(CFx006Dsp::kParamSpeakerSimOn, 0, speaker ? 1.0f : 0.0f);
  }
};

// Harmonic k of a 200 Hz tone relative to the fundamental, in dB.
std::vector<double> Harmonics(CFxDsp& d, double a) {
  // The first 32000 samples are for settling. The 16000 measured ones hold exactly 100 periods of
  // 200 Hz, so each harmonic completes whole cycles in the window and does not leak into the
  // others.
  const fxtest::Stereo out = fxtest::Run(d, fxtest::Sine(200.0, a, 32000 + 16000));
  std::vector<double> h;
  const double h1 = std::abs(fxtest::Bin(out.left, 32000, 16000, 200.0));
  for (int k = 1; k <= 5; ++k) h.push_back(fxtest::Db(std::abs(fxtest::Bin(out.left, 32000, 16000, 200.0 * k)) / h1));
  return h;
}

TEST(FxOverdrive, OddSymmetricClipperAndThirdHarmonicRisingWithDrive) {
  const struct { float drive; bool hiGain; } kCases[] = {{10, false}, {50, false}, {100, false}, {10, true}, {100, true}};
  // Carried from case to case, so the order of the table matters: each entry must give more third
  // harmonic than the one before, including hi-gain at drive 10 against plain drive 100.
  double lastH3 = -1000.0;
  for (const auto& k : kCases) {
    Overdrive o(k.drive, k.hiGain, false);
    const std::vector<double> h = Harmonics(o.d, 0.5);
    // Index 0 is the fundamental, so h[1] and h[3] are the second and fourth harmonics. A clipper
    // with odd symmetry produces no even ones.
    EXPECT_LT(h[1], -60.0) << "drive " << k.drive << " hi-gain " << k.hiGain;
    EXPECT_LT(h[3], -60.0) << "drive " << k.drive << " hi-gain " << k.hiGain;
    EXPECT_GT(h[2], lastH3) << "drive " << k.drive << " hi-gain " << k.hiGain;
    std::printf("[ report ] overdrive drive %.0f%s: H3 %.1f dB, H2 %.1f dB\n", k.drive,
                k.hiGain ? " hi-gain" : "", h[2], h[1]);
    lastH3 = h[2];
  }
}

TEST(FxOverdrive, ClippedValueStaysWithinTheSoftClipsRisingPart) {
  Overdrive o(100.0f, true, true);
  fxtest::Run(o.d, std::vector<float>(64, 0.0f));
  fxtest::DspBlock b;
  fxtest::Noise noise(4);
  for (int i = 0; i < 4000; ++i) {
    b.in[0] = noise.sample();
    // One frame per call, because the state keeps only the latest clipped value; a longer block
    // would hide the peaks inside it.
    o.d.process(b.inputs, b.outputs, 1, 0);
    const SFxOverdriveChannel& ch = o.d.state().channel;
    ASSERT_LE(std::fabs(ch.clipped * ch.postGain), 0.36f);
  }
}

TEST(FxOverdrive, WahPeakMovesWithThePedal) {
  double peaks[2];
  for (int pedal = 0; pedal < 2; ++pedal) {
    double best = 0.0;
    for (double f = 100.0; f < 8000.0; f *= std::pow(2.0, 1.0 / 48.0)) {
      // A new channel for every frequency, so that no ringing from the previous tone enters the
      // measurement.
      SFxOverdriveChannel ch{};
      fxOverdriveWahDefaults(ch);
      std::complex<double> acc, ref;
      for (int n = 0; n < 12000; ++n) {
        const double x = std::sin(2.0 * M_PI * f * n / fxtest::kFs);
        const float y = ch.wahTick(float(x), 1.0f, float(pedal));
        if (n >= 4000) {
          // Projects output and input onto the same complex tone. Their ratio is the gain at f,
          // and because both use the same window, its length matters little. The first 4000
          // samples are left out as transient.
          acc += double(y) * std::polar(1.0, -2.0 * M_PI * f * n / fxtest::kFs);
          ref += x * std::polar(1.0, -2.0 * M_PI * f * n / fxtest::kFs);
        }
      }
      const double m = std::abs(acc / ref);
      if (m > best) {
        best = m;
        peaks[pedal] = f;
      }
    }
    std::printf("[ report ] wah pedal %d: peak at %.0f Hz, %.1f dB\n", pedal, peaks[pedal], fxtest::Db(best));
  }
  // The peaks must lie more than half an octave apart, a ratio above 1.41, in either direction.
  EXPECT_GT(std::fabs(std::log2(peaks[1] / peaks[0])), 0.5);
}

TEST(FxOverdrive, WahSwitchMomentaryAndLatching) {
  // DMod slot 0 values in turn and the wah switch after each.
  const float kValues[] = {0.2f, 0.7f, 0.9f, 0.3f, 0.6f, 0.4f, 0.8f};
  // Latching toggles on each rise through 0.5 and ignores falls: 0.7 switches on, 0.9 is no new
  // rise, 0.3 changes nothing, 0.6 switches off and 0.8 on again. Momentary simply follows whether
  // the value is above 0.5.
  const float kLatching[] = {0, 1, 1, 1, 0, 0, 1};
  const float kMomentary[] = {0, 1, 1, 0, 1, 0, 1};
  for (bool momentary : {false, true}) {
    Overdrive o(50.0f, false, true);
    o.d.setParam(CFx006Dsp::kParamWahMomentary, 0, momentary ? 1.0f : 0.0f);
    o.d.setParam(kParamCmnDMod0Value, 0, 0.0f);  // before the source: no edge from 0.5
    o.d.setParam(kParamCmnDMod0Source, 0, 9.5f / 28.0f);
    for (int i = 0; i < 7; ++i) {
      o.d.setParam(kParamCmnDMod0Value, 0, kValues[i]);
      EXPECT_EQ(momentary ? kMomentary[i] : kLatching[i], o.d.wahSwitchTarget())
          << (momentary ? "momentary" : "latching") << " step " << i;
    }
  }
}

TEST(FxOverdrive, PedalMovesOnlyWithItsDModValue) {
  Overdrive o(50.0f, false, true);
  EXPECT_FLOAT_EQ(1.0f, o.d.pedalTarget());  // no source: r = 1
  // IDs 20 and 22 are the source and the value of modulation slot 1; slots are four IDs apart,
  // starting at 16.
  o.d.setParam(20, 0, 10.5f / 28.0f);
  o.d.setParam(22, 0, 0.5f);
  EXPECT_FLOAT_EQ(0.75f, o.d.pedalTarget());  // r (2m - m^2)
  o.d.setParam(CFx006Dsp::kParamWahSweepRange, 0, 0.25f);  // r = -0.5
  EXPECT_FLOAT_EQ(0.75f, o.d.pedalTarget());
  // Writing the same value again is enough to recompute the target. The new sweep range alone left
  // it at 0.75; now it becomes 1 - 0.5 x 0.25 = 0.875.
  o.d.setParam(22, 0, 0.5f);
  EXPECT_FLOAT_EQ(1.0f - 0.5f * 0.25f, o.d.pedalTarget());  // 1 + r m^2
}

TEST(FxOverdrive, PreLowCutHasAFloor) {
  const struct { float hz, used; } kCases[] = {{0.0f, 0.234f}, {0.1f, 0.234f}, {0.234f, 0.234f}, {5.0f, 5.0f}, {10.0f, 10.0f}};
  for (const auto& k : kCases) {
    Overdrive o(50.0f, false, true);
    o.d.setParam(CFx006Dsp::kParamPreLowCut, 0, k.hz / 10.0f);
    // At 0 Hz the pole would be exactly 1; the floor keeps it at about 0.999954. The tolerance is
    // tight enough to tell 0.1 Hz from 0.234 Hz, whose poles differ by about 2.6e-5.
    EXPECT_NEAR(std::exp(-2.0 * M_PI * k.used / fxtest::kFs), o.d.state().channel.hpPole, 1e-6) << k.hz;
  }
}

// With a small input the chain is linear: switching the speaker simulation off removes the
// speaker cascade's response from the return.
TEST(FxOverdrive, SpeakerSwitchChangesTheReturn) {
  for (double f : {1000.0, 3200.0, 11800.0}) {
    Overdrive on(1.0f, false, true), off(1.0f, false, false);
    double cascade = 1.0;
    for (const SBiquadCoeffs& c : on.d.state().channel.speaker)
      cascade *= fxtest::Magnitude(c, 2.0 * M_PI * f / fxtest::kFs);
    // Both instances differ only in the speaker switch, so subtracting in dB cancels the rest of
    // the chain and leaves the cascade.
    const double diff = fxtest::ResponseDb(on.d, f, 1e-3) - fxtest::ResponseDb(off.d, f, 1e-3);
    EXPECT_NEAR(fxtest::Db(cascade), diff, 0.3) << f << " Hz";
  }
}

}  // namespace
