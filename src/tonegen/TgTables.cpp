// The voices' constant tables. Rows the sound design fixes are written out; the rest are
// built once at start-up from anchor points, interpolated on a log scale for rates and
// linearly elsewhere.
#include "tonegen/TgTables.h"

#include <cmath>
#include <initializer_list>
#include <utility>

namespace tonegen {
namespace tables {
namespace {

using Anchors = std::initializer_list<std::pair<int, double>>;

// Needs at least two anchors in ascending index order. Outside the anchors the end values hold,
// because f is clamped. A logarithmic segment with a zero end falls back to linear, since the
// ratio y1 / y0 needs both values positive. Example: kEnvelopeRate at 5 lies halfway from 65535 to
// 35201 and gives their geometric mean, 48030.
template <int N>
TTable<int32_t, N> interpolated(Anchors anchors, bool logarithmic) {
  TTable<int32_t, N> t{};
  const auto* a = anchors.begin();
  for (int i = 0; i < N; ++i) {
    while (a + 2 < anchors.end() && (a + 1)->first <= i) ++a;
    const auto& [x0, y0] = a[0];
    const auto& [x1, y1] = a[1];
    const double f = std::clamp((i - x0) / double(x1 - x0), 0.0, 1.0);
    const double y = logarithmic && y0 > 0 && y1 > 0 ? y0 * std::pow(y1 / y0, f) : y0 + (y1 - y0) * f;
    t.v[i] = static_cast<int32_t>(std::lround(y));
  }
  return t;
}

// The step widens with the index: 0..25 by 1, 30..95 by 5, 100..500 by 25, 550..2500 by 50.
// Lookups clamp, so an index above 97 also reads the -1 marker.
const TTable<int16_t, 98> kDelay = [] {
  TTable<int16_t, 98> t{};
  for (int i = 0; i <= 25; ++i) t.v[i] = static_cast<int16_t>(i);
  for (int i = 26; i <= 39; ++i) t.v[i] = static_cast<int16_t>(30 + 5 * (i - 26));
  for (int i = 40; i <= 56; ++i) t.v[i] = static_cast<int16_t>(100 + 25 * (i - 40));
  for (int i = 57; i <= 96; ++i) t.v[i] = static_cast<int16_t>(550 + 50 * (i - 57));
  t.v[97] = -1;
  return t;
}();

constexpr int8_t kScaleRows[9][12] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {16, -14, 20, 31, 2, 14, 16, 18, 12, 0, 33, 4},
    {16, 49, 20, 31, 2, 14, 47, 18, 29, 0, 33, 4},
    {0, 0, 0, 0, -52, 0, 0, 0, 0, 0, 0, -52},
    {0, 14, 4, -6, 8, -2, 12, 2, 16, 6, -4, 10},
    {0, -10, -8, -6, -10, -2, -12, -4, -8, -12, -4, -8},
    {0, -9, -7, -6, -13, -2, -9, -3, -8, -10, -4, -12},
    {0, 0, 63, 0, 0, -14, 0, 39, 0, 75, 0, 0},
    {0, 0, -33, 0, 12, 37, 0, -17, 0, 35, 0, 0},
};
// In the second row, key k holds what scale row 2 has at degree (9 - k) mod 12: key 1 takes 29
// from degree 8.
constexpr int8_t kKeyCorrections[2][12] = {
    {0, -12, 18, -16, 14, 2, 31, 20, -14, 16, 4, 33},
    {0, 29, 18, 47, 14, 2, 31, 20, 49, 16, 4, 33},
};

// Rises from -12 to 15 cents. Notes 62 to 70 are listed singly because their values alternate
// rather than climb.
const TTable<int8_t, 128> kStretch = [] {
  TTable<int8_t, 128> t{};
  for (int n = 0; n < 40; ++n) t.v[n] = static_cast<int8_t>(-12 + n / 4);
  for (int n = 40; n <= 44; ++n) t.v[n] = -2;
  for (int n = 45; n <= 52; ++n) t.v[n] = -1;
  for (int n = 53; n <= 61; ++n) t.v[n] = 0;
  const int8_t middle[] = {-1, 1, 0, 1, 1, 0, 1, 0, 0};
  for (int n = 62; n <= 70; ++n) t.v[n] = middle[n - 62];
  for (int n = 71; n <= 76; ++n) t.v[n] = 1;
  for (int n = 77; n <= 80; ++n) t.v[n] = 2;
  for (int n = 81; n <= 83; ++n) t.v[n] = 3;
  for (int n = 84; n <= 86; ++n) t.v[n] = 4;
  for (int n = 87; n <= 89; ++n) t.v[n] = 5;
  for (int n = 90; n <= 125; ++n) t.v[n] = static_cast<int8_t>(6 + (n - 90) / 4);
  t.v[126] = t.v[127] = 15;
  return t;
}();

}  // namespace

// The tables of the inline lookups (TgTables.h).
namespace detail {

// One entry per semitone, with 8192 (one sample per output step) at index 128. The tables are
// filled during static initialisation, so another file's static initialiser must not rely on them.
const TTable<int32_t, 224> kCoarse = [] {
  TTable<int32_t, 224> t{};
  for (int j = 0; j < 224; ++j) t.v[j] = static_cast<int32_t>(std::lround(8192.0 * std::pow(2.0, (j - 128) / 12.0)));
  return t;
}();
// Holds the excess over 1 in 1/65536, since pitchToIncrement adds the product to the coarse value.
// Half a semitone, k = 128, gives 1920, which turns 8192 into 8192 + 240 = 8432.
const TTable<int32_t, 256> kFine = [] {
  TTable<int32_t, 256> t{};
  for (int k = 0; k < 256; ++k) t.v[k] = static_cast<int32_t>(std::lround(65536.0 * (std::pow(2.0, k / 3072.0) - 1)));
  return t;
}();

const TTable<int32_t, 128> kPanPosition = interpolated<128>({{0, 0}, {64, 16383}, {120, 30946}, {127, 32766}}, false);
const SPanGains kPanGains = [] {
  SPanGains g{};
  for (int i = 0; i < 128; ++i) {
    const double angle = i / 127.0 * 1.5707963267948966;
    g.left.v[i] = static_cast<int16_t>(std::lround(32767 * std::cos(angle)));
    g.right.v[i] = static_cast<int16_t>(std::lround(32767 * std::sin(angle)));
  }
  // Replaces the computed pair 23026 and 23313, so it has to follow the loop.
  g.left.v[64] = 22744, g.right.v[64] = 23515;
  return g;
}();

const TTable<int32_t, 128> kUnipolar = [] {
  TTable<int32_t, 128> t{};
  for (int v = 0; v < 128; ++v) t.v[v] = static_cast<int32_t>(std::lround(96.75 * v));
  return t;
}();
// Two slopes meet at 0 for v = 64: 192 per step below, down to -12288, and 195 above, up to 12285.
const TTable<int32_t, 128> kBipolar = [] {
  TTable<int32_t, 128> t{};
  for (int v = 0; v < 128; ++v) t.v[v] = v <= 64 ? -12288 + 192 * v : static_cast<int32_t>(std::lround((v - 64) * 12285.0 / 63));
  return t;
}();

// Depth curve, by |depth| (the negative side reaches -3741 at -128).
const TTable<int32_t, 129> kDepth = interpolated<129>(
    {{0, 0}, {16, 12}, {32, 42}, {48, 126}, {64, 461}, {96, 1520}, {127, 3689}, {128, 3741}}, false);

const TTable<int32_t, 256> kTempo = interpolated<256>({{0, 0}, {255, 0x7FFF}}, false);

// Falling coefficient table, 512 entries and a guard.
const TTable<int32_t, 513> kFilter = interpolated<513>(
    {{0, 32666}, {64, 32537}, {128, 32241}, {256, 30085}, {384, 20729}, {448, 11000}, {507, 0}, {512, 0}}, false);
// Entry 32 is the guard that interpolate33 reads as i + 1 for the topmost values.
const TTable<int32_t, 33> kResonanceLimit = interpolated<33>({{0, 0}, {1, 2449}, {2, 4899}, {14, 32767}, {19, 32767}, {32, 19663}}, false);
// The gain bound asserted in TgVoiceControl.cpp uses 13107 as a literal maximum; a larger anchor
// here would break it without failing the assertion.
const TTable<int32_t, 33> kCompensation = interpolated<33>({{0, 13107}, {8, 8000}, {16, 5600}, {32, 3640}}, false);

}  // namespace detail

namespace {

const auto kEnvelopeRate = interpolated<100>(
    {{0, 65535}, {10, 35201}, {20, 17601}, {30, 8800}, {40, 4400}, {50, 2200}, {60, 1100}, {70, 550},
     {80, 275}, {90, 96}, {99, 12}},
    true);
// Doubles every 16 indices: 144 gives 512, which rateOf turns into twice the rate. The formula
// yields about 62757 at 255, so that entry is set by hand; those at 0 and 128 match it.
const TTable<int32_t, 256> kTimeFactor = [] {
  TTable<int32_t, 256> t{};
  for (int i = 0; i < 256; ++i) t.v[i] = std::clamp<int32_t>(static_cast<int32_t>(std::lround(std::pow(2.0, (i - 128) / 16.0) * 256)), 1, 65514);
  t.v[0] = 1, t.v[128] = 256, t.v[255] = 65514;
  return t;
}();
const auto kLfoRate = interpolated<100>({{0, 15}, {30, 400}, {60, 3000}, {99, 27525}}, true);
const auto kLfoFadeIn = interpolated<100>({{0, 65535}, {10, 16384}, {30, 3000}, {60, 900}, {90, 287}, {99, 200}}, true);
const auto kPortamento = interpolated<128>(
    {{0, 0}, {1, 4096}, {8, 640}, {24, 226}, {32, 128}, {48, 64}, {72, 32}, {96, 8}, {120, 2}, {127, 1}}, true);

// The 65th entry is the peak itself, which lfoSine needs as the upper neighbour of entry 63.
const TTable<int32_t, 64 + 1> kQuarterSine = [] {
  TTable<int32_t, 65> t{};
  for (int i = 0; i <= 64; ++i) t.v[i] = static_cast<int32_t>(std::lround(0x3FFF * std::sin(i / 64.0 * 1.5707963267948966)));
  return t;
}();

}  // namespace

int16_t startDelay(int index) { return kDelay(index); }

// Below 68 there is no reduction; from there it runs from 8 up to 8 + 59 / 8 = 15 at 127.
int softPedal(int value) { return value < 68 ? 0 : 8 + (std::min(value, 127) - 68) / 8; }

int scaleCents(int row, int degree) { return kScaleRows[std::clamp(row, 0, 8)][std::clamp(degree, 0, 11)]; }
// Row 0 is clamped to row 1 and so does not give zero corrections.
int scaleKeyCorrection(int row, int key) { return kKeyCorrections[std::clamp(row, 1, 2) - 1][std::clamp(key, 0, 11)]; }
int stretchCents(int note) { return kStretch(note); }

int32_t envelopeRate(int time) { return kEnvelopeRate(time); }
int32_t timeFactor(int index) { return kTimeFactor(index); }
int32_t lfoRate(int index) { return kLfoRate(index); }
int32_t lfoFadeIn(int index) { return kLfoFadeIn(index); }
// Odd quarters read the quarter wave backwards and the second half negates it. At phase 0x4000, i
// is 64 and f is 0; the lookup of entry 65 clamps to 64, so the result is 0x3FFF.
int32_t lfoSine(int phase16) {
  const int p = phase16 & 0xFFFF, quarter = p >> 14, within = p & 0x3FFF;
  const int at = quarter & 1 ? 0x4000 - within : within;  // 0..0x4000 across the quarter
  const int i = at >> 8, f = at & 255;
  const int32_t v = kQuarterSine(i) + ((kQuarterSine(i + 1) - kQuarterSine(i)) * f >> 8);
  // Only the exact peak value gets the extra -1, so phase 0xC000 reaches -0x4000.
  return quarter >= 2 ? -v - (v == 0x3FFF ? 1 : 0) : v;
}
int32_t portamentoRate(int index) { return kPortamento(index); }

}  // namespace tables
}  // namespace tonegen
