/*
 * Holds the constant data of six reverb variants. Each SFxReverbVariant joins tuning values, two
 * filter stages, a parameter list, the ranges of those parameters and a conversion table. Variants
 * 052 to 055 share the seven-parameter layout, 056 and 057 the nine-parameter one that adds
 * kERLevel and kReverbLevel. Parameter list, ranges and class rows of the table follow one order,
 * so a change to one needs the same change in the others.
 */
#include "audio/fx/FxReverbVariants.h"

namespace audio {
namespace {

using P = EFxReverbParam;
using S = SFxReverbStage;

// Packed settings: reverb time in tenths of a second, high damping as 100 minus the byte.
const SFxConvRow kReverbRows[] = {
    {kConvByte, 0, 0xff, 0, 0, -1, 1.0f / 99, 32, "kParamReverbTime"},
    {kConvInverseByte, 1, 0xff, 0, 0, 0, 1.0f / 100, 33, "kParamHighDamp"},
    {kConvByte, 2, 0xff, 0, 0, 0, 1.0f / 200, 34, "kParamPreDelay"},
    {kConvByte, 3, 0xff, 0, 0, 0, 1.0f / 100, 35, "kParamPreDelayThru"},
    {kConvByte, 6, 0xff, 0, 0, 0, 1.0f / 100, 36, "kParamEQTrim"},
    {kConvByte, 7, 0xff, 0, 128, 15, 1.0f / 30, 37, "kParamPreLEQGain"},
    {kConvByte, 8, 0xff, 0, 128, 15, 1.0f / 30, 38, "kParamPreHEQGain"},
    {kConvByte, 9, 0xff, 0, 0, 0, 1.0f / 100, 1, "kParamCmnDryWet"},
    {kConvByte, 10, 0xff, 0, 0, 0, 1.0f / 28, 4, "kParamCmnDryWetDModSource"},
    {kConvByte, 11, 0xff, 0, 128, 100, 1.0f / 200, 5, "kParamCmnDryWetDModAmount"},
};

// Bytes 4 and 5 carry the two levels that kReverbRows skips, so later byte positions agree in both
// tables, while the class parameter numbers after kParamPreDelayThru move up by two: kParamEQTrim
// is 36 there and 38 here. The time scale fits a range of 0.1 to 3 s: 30 tenths gives (30 - 1) /
// 29 = 1.
const SFxConvRow kReverbErRows[] = {
    {kConvByte, 0, 0xff, 0, 0, -1, 1.0f / 29, 32, "kParamReverbTime"},
    {kConvInverseByte, 1, 0xff, 0, 0, 0, 1.0f / 100, 33, "kParamHighDamp"},
    {kConvByte, 2, 0xff, 0, 0, 0, 1.0f / 200, 34, "kParamPreDelay"},
    {kConvByte, 3, 0xff, 0, 0, 0, 1.0f / 100, 35, "kParamPreDelayThru"},
    {kConvByte, 4, 0xff, 0, 0, 0, 1.0f / 100, 36, "kParamERLevel"},
    {kConvByte, 5, 0xff, 0, 0, 0, 1.0f / 100, 37, "kParamReverbLevel"},
    {kConvByte, 6, 0xff, 0, 0, 0, 1.0f / 100, 38, "kParamEQTrim"},
    {kConvByte, 7, 0xff, 0, 128, 15, 1.0f / 30, 39, "kParamPreLEQGain"},
    {kConvByte, 8, 0xff, 0, 128, 15, 1.0f / 30, 40, "kParamPreHEQGain"},
    {kConvByte, 9, 0xff, 0, 0, 0, 1.0f / 100, 1, "kParamCmnDryWet"},
    {kConvByte, 10, 0xff, 0, 0, 0, 1.0f / 28, 4, "kParamCmnDryWetDModSource"},
    {kConvByte, 11, 0xff, 0, 128, 100, 1.0f / 200, 5, "kParamCmnDryWetDModAmount"},
};

// The row count comes from the array's size, so an added row is counted without another edit.
constexpr SFxConvTable kReverbTable{kReverbRows, int(sizeof kReverbRows / sizeof kReverbRows[0])};
constexpr SFxConvTable kReverbErTable{kReverbErRows,
                                      int(sizeof kReverbErRows / sizeof kReverbErRows[0])};

// Expands to two initialisers, the count and the list, so the 7 must match the number of names
// after it.
#define FX_REVERB_PARAMS \
  7, {P::kTime, P::kHighDamp, P::kPreDelay, P::kThru, P::kTrim, P::kLowEq, P::kHighEq}
#define FX_REVERB_ER_PARAMS                                                                 \
  9, {P::kTime, P::kHighDamp, P::kPreDelay, P::kThru, P::kERLevel, P::kReverbLevel, P::kTrim, \
      P::kLowEq, P::kHighEq}

// Pre-delay, thru, trim and the two shelves: the same rows in every variant.
#define FX_REVERB_COMMON_RANGES \
  {0, 200, 60}, {0, 100, 20}, {-24, 0, 0}, {-15, 15, 0}, { -15, 15, 0 }

// Fills the stage a variant does not use; S::kThru is a stage type, unlike P::kThru, which is a
// parameter.
const S kThru{S::kThru, 0, 0, 1};

}  // namespace

// In every variant the four fractions are (first list - 1) / 48000: 5451 gives 5450 / 48000 =
// 0.11354167, so the two change together. The stage gains are linear: 1.7782794 is +5 dB and
// 0.70794576 is -3 dB.
const SFxReverbVariant fxReverb052 = {
    "CFx052Dsp", {5451, 5279, 4847, 4799}, {1247, 1631, 1104, 1824},
    {-22937, -20971, -22937, -22937}, {2730, 954, 474, 1914}, {234, 2634, 3834, 2874},
    {0.11354167f, 0.10995834f, 0.10095833f, 0.09995833f},
    {S::kPeaking, 100.02f, 2.0f, 1.7782794f}, {S::kHighShelf, 4000.0f, 0, 0.70794576f},
    false, {0, 0, 0, 0}, 20.0f, FX_REVERB_PARAMS,
    {{0.1f, 10, 3}, {20, 20001, 9198}, FX_REVERB_COMMON_RANGES}, kReverbTable};

const SFxReverbVariant fxReverb053 = {
    "CFx053Dsp", {7103, 6623, 5951, 5519}, {1395, 2603, 1850, 1135},
    {-18252, -16941, -17596, -17662}, {2778, 2634, 1914, 1194}, {3594, 1674, 1434, 714},
    {0.14795834f, 0.13795833f, 0.12395833f, 0.11495833f},
    kThru, {S::kHighShelf, 5000.0f, 0, 0.39810717f},
    false, {0, 0, 0, 0}, 20.0f, FX_REVERB_PARAMS,
    {{0.1f, 10, 3}, {0, 20001, 14493}, FX_REVERB_COMMON_RANGES}, kReverbTable};

// Repeats the tuning lists of fxReverb052; the stages, the default time of 2.5 and the lower
// damping limit of 0 set it apart.
const SFxReverbVariant fxReverb054 = {
    "CFx054Dsp", {5451, 5279, 4847, 4799}, {1247, 1631, 1104, 1824},
    {-22937, -20971, -22937, -22937}, {2730, 954, 474, 1914}, {234, 2634, 3834, 2874},
    {0.11354167f, 0.10995834f, 0.10095833f, 0.09995833f},
    kThru, {S::kLowShelf, 500.0f, 0, 1.4125376f},
    false, {0, 0, 0, 0}, 20.0f, FX_REVERB_PARAMS,
    {{0.1f, 10, 2.5f}, {0, 20001, 9198}, FX_REVERB_COMMON_RANGES}, kReverbTable};

const SFxReverbVariant fxReverb055 = {
    "CFx055Dsp", {7199, 6479, 6095, 5039}, {1247, 1727, 2784, 2880},
    {-22937, -20972, -24576, -25559}, {1914, 474, 1434, 954}, {234, 1194, 1194, 2874},
    {0.14995833f, 0.13495833f, 0.12695834f, 0.10495833f},
    {S::kPeaking, 100.0f, 2.0f, 1.9952623f}, kThru,
    false, {0, 0, 0, 0}, 20.0f, FX_REVERB_PARAMS,
    {{0.1f, 10, 2.5f}, {0, 20001, 9198}, FX_REVERB_COMMON_RANGES}, kReverbTable};

// Nine ranges in the order of FX_REVERB_ER_PARAMS; the time ends at 3 to agree with the 1/29 scale
// in kReverbErRows.
#define FX_REVERB_ER_RANGES                                                             \
  {{0.1f, 3, 3}, {20, 20001, 20001}, {0, 200, 60}, {0, 100, 0}, {0, 100, 50}, {0, 100, 80}, \
   {-24, 0, 0}, {-15, 15, 0}, {-15, 15, 0}}

const SFxReverbVariant fxReverb056 = {
    "CFx056Dsp", {4319, 3455, 2927, 2015}, {695, 431, 480, 672},
    {-21298, -21298, -24575, -4915}, {767, 1405, 1064, 992}, {0, 0, 0, 0},
    {0.08995833f, 0.07195833f, 0.060958333f, 0.041958332f},
    {S::kPeaking, 100.02f, 1.5f, 1.7782794f}, kThru,
    true, {585, 768, 1936, 2048}, 30.0f, FX_REVERB_ER_PARAMS, FX_REVERB_ER_RANGES, kReverbErTable};

// Apart from its name, this differs from fxReverb056 only in the first and fourth lists and in the
// fractions that follow from the first.
const SFxReverbVariant fxReverb057 = {
    "CFx057Dsp", {3119, 2639, 2495, 2111}, {695, 431, 480, 672},
    {-21298, -21298, -24575, -4915}, {2, 234, 138, 992}, {0, 0, 0, 0},
    {0.06495833f, 0.05495833f, 0.05195833f, 0.043958332f},
    {S::kPeaking, 100.02f, 1.5f, 1.7782794f}, kThru,
    true, {585, 768, 1936, 2048}, 30.0f, FX_REVERB_ER_PARAMS, FX_REVERB_ER_RANGES, kReverbErTable};

}  // namespace audio
