// LFO rate, delay, fade-in and waveforms.
#include "tonegen/TgLfo.h"

#include <algorithm>
#include <cmath>

#include "tonegen/TgTables.h"

namespace tonegen {
namespace {

constexpr int kDivisions[8] = {3, 4, 6, 8, 12, 16, 24, 48};

using tables::adjusted;

int32_t triangle(int32_t phase) {  // from the bottom: -0x4000 .. 0x3FFF .. -0x4000
  const int32_t p = phase & 0xFFFF;
  return p < 0x8000 ? -0x4000 + (p >> 1) : 0x3FFF - ((p - 0x8000) >> 1);
}

}  // namespace

int32_t STgLfo::rateOf(const uint8_t* r, float tempo, int cc76) {
  if (r[5] & 0x80) {
    // The low four bits hold the multiplier less one, and bits 4-6 pick the division. With r[5] =
    // 0x90 and tempo 120 that is 1 and 4, so the rate is 120 * 209.7152 / 4, rounded to 6291.
    const int multiplier = (r[5] & 0x0F) + 1, division = kDivisions[(r[5] >> 4) & 7];
    return static_cast<int32_t>(tempo * 209.7152 / (multiplier * division) + 0.5);
  }
  return std::clamp(tables::lfoRate(adjusted(std::min<int>(r[1], 99), cc76, 99)), 1, 27525);
}

void STgLfo::start(const uint8_t* r, float tempo, int cc76, int cc78, CTgRandom& rng) {
  waveform = r[0] & 0x1F;
  rate = baseRate = rateOf(r, tempo, cc76);
  synced = (r[5] & 0x80) != 0;
  const int delayIndex = adjusted(std::min<int>(r[3], 99), cc78, 99);
  delay = delayIndex * 512;
  fadeRate = tables::lfoFadeIn(r[4]);
  // Full level at once only when there is neither delay nor fade-in; otherwise the fade starts
  // from 0.
  fade = delay == 0 && r[4] == 0 ? 65535 : 0;
  // Waveform 2 shares its shape with waveform 0 and differs only in this random starting phase.
  phase = waveform == 2 ? rng.bits(16) : 0;
  random = rng.bits(15) - 0x4000;
  // Makes the first glide of waveforms 18 and 19 start from the centre.
  previousRandom = 0;
  extraStep = 0;
}

void STgLfo::scaleRate(int32_t factor256) {
  // Scaling baseRate and not rate keeps repeated calls from compounding; a factor of 256 restores
  // the base rate. A synced LFO keeps its tempo rate.
  if (!synced) rate = static_cast<int32_t>(std::clamp<int64_t>(int64_t{baseRate} * factor256 >> 8, 1, 27525));
}

int32_t STgLfo::shape(int offsetByte) const {
  const int32_t p = phase & 0xFFFF;
  int32_t v = 0;
  switch (waveform) {
    case 0: case 2: v = triangle(p + 0x4000); break;
    case 1: v = triangle(p); break;
    case 3: v = 0x3FFF - (p >> 2); break;
    case 4: v = -0x4000 + (p >> 2); break;
    case 5: v = p < 0x8000 ? 0x3FFF : -0x4000; break;
    case 6: v = tables::lfoSine(p); break;
    case 7: v = tables::lfoSine(p) / 2 + triangle(p + 0x4000) / 2; break;
    case 8: v = triangle(p + 0x4000) * std::abs(triangle(p + 0x4000)) / 0x4000; break;
    // Halves every 8192 phase units, eight times per cycle; waveform 10 is the same curve reversed
    // in time.
    case 9: v = static_cast<int32_t>(0x7FFF * std::exp2(-p / 8192.0)) - 0x4000; break;
    case 10: v = static_cast<int32_t>(0x7FFF * std::exp2(-(0xFFFF - p) / 8192.0)) - 0x4000; break;
    case 11: { const int32_t levels[4] = {-0x4000, 0, 0x3FFF, 0}; v = levels[p >> 14]; break; }
    // p * 6 >> 16 splits the cycle into six equal steps, 0 to 5: phase 0x8000 gives step 3, the
    // peak.
    case 12: { const int32_t s[6] = {-0x4000, -5462, 5461, 0x3FFF, 5461, -5462}; v = s[p * 6 >> 16]; break; }
    case 13: { const int32_t s[4] = {0x3FFF, 5461, -5462, -0x4000}; v = s[p >> 14]; break; }
    case 14: { const int32_t s[6] = {0x3FFF, 9830, 3276, -3277, -9830, -0x4000}; v = s[p * 6 >> 16]; break; }
    case 15: case 16: v = random; break;
    case 17: v = random >= 0 ? 0x3FFF : -0x4000; break;
    case 18: v = previousRandom + static_cast<int32_t>((int64_t{random - previousRandom} * p) >> 16); break;
    // The glide ends halfway through the cycle and the value then holds, whereas waveform 18
    // glides over the whole cycle.
    case 19: v = previousRandom + ((random - previousRandom) * std::min(p, 0x7FFF) >> 15); break;
    case 20: v = random + ((previousRandom - random) * std::min(p, 0x7FFF) >> 15); break;
    // Unknown waveforms return here, so they do not get the offset either.
    default: return 0;
  }
  // The byte is signed: 64 adds 10576 and 0xC0 subtracts as much, so the sum can leave the
  // waveform's own range.
  return v + static_cast<int8_t>(offsetByte) * 661 / 4;
}

}  // namespace tonegen
