/*
 * Turns a mono send into a stereo reflection pattern: the equalised input enters one long line,
 * sixteen weighted reads of it are summed, and the sum passes two all-passes in series, then one
 * for each side. process cuts a block into chunks for processChunk. Parameter changes reach
 * setClassParam, which calls the matching write function: trim and shelves go through the change
 * queue at a frame offset, while taps, all-pass lengths and type gains are overwritten directly.
 * restartState zeroes all of these, so deriveAll has to follow it.
 */
#include "audio/fx/CFx041Dsp.h"

#include <cmath>
#include <cstring>

#include "audio/fx/FxBlock.h"
#include "audio/fx/FxDryWetLaw.h"

namespace audio {
namespace {

constexpr float kDryWetDefault = 30.0f;
constexpr int kDryLane = 0;
constexpr uint32_t kLine = 65536, kAllPassLine = 2048;
constexpr float kAllPassShares[4] = {0.0265f, 0.0138f, 0.0054f, 0.0058f};  // of the ER time
constexpr float kAllPassCoeffs[4] = {-22938.0f / 32768, -22938.0f / 32768, -23808.0f / 32768,
                                     -22938.0f / 32768};

// For ids 32 and up the scale is the reciprocal of the parameter's span in kRanges, such as 1/160
// for the 10 to 170 of id 33.
const SFxConvRow kRows[] = {
    {kConvByte, 0, 0xff, 0, 0, 0, 1.0f / 3, 32, "kParamERType"},
    {kConvByte, 1, 0xff, 0, 0, 10, 1.0f / 160, 33, "kParamERTime"},
    {kConvByte, 2, 0xff, 0, 0, 0, 1.0f / 200, 34, "kParamPreDelay"},
    {kConvByte, 3, 0xff, 0, 0, 0, 1.0f / 100, 35, "kParamEQTrim"},
    {kConvByte, 4, 0xff, 0, 128, 15, 1.0f / 30, 36, "kParamPreLEQGain"},
    {kConvByte, 5, 0xff, 0, 128, 15, 1.0f / 30, 37, "kParamPreHEQGain"},
    {kConvByte, 6, 0xff, 0, 0, 0, 1.0f / 100, 1, "kParamCmnDryWet"},
    {kConvByte, 7, 0xff, 0, 0, 0, 1.0f / 28, 4, "kParamCmnDryWetDModSource"},
    {kConvByte, 8, 0xff, 0, 128, 100, 1.0f / 200, 5, "kParamCmnDryWetDModAmount"},
};

// The negated test also sends NaN to lo. The upper limit is tested before the cast because
// converting an out-of-range double to uint32_t is undefined.
uint32_t Truncated(double v, uint32_t lo, uint32_t hi) {
  if (!(v >= double(lo))) return lo;
  return v >= double(hi) ? hi : uint32_t(v);
}

}  // namespace

// The fractions rise from tap to tap, so no tap is longer than taps[15]; tailSeconds relies on
// this.
const float CFx041Dsp::kTimeProfile[16] = {
    1300 / 32768.0f,  2614 / 32768.0f,  3866 / 32768.0f,  5429 / 32768.0f,
    7746 / 32768.0f,  10410 / 32768.0f, 13323 / 32768.0f, 16010 / 32768.0f,
    18838 / 32768.0f, 21430 / 32768.0f, 24218 / 32768.0f, 26682 / 32768.0f,
    28914 / 32768.0f, 30513 / 32768.0f, 31729 / 32768.0f, 32767 / 32768.0f};

const float CFx041Dsp::kTypeGains[4][16] = {
    {0.2977295f, 0.2977295f, 0.2977295f, -0.2993469f, 0.2993469f, -0.3009644f, -0.3009644f,
     0.3009644f, -0.3025818f, 0.3025818f, -0.3025818f, 0.3074341f, -0.3074341f, -0.3106791f,
     -0.3187663f, -0.3333232f},
    {0.2340698f, 0.2903137f, 0.3184408f, -0.3300171f, 0.3333232f, -0.3333232f, -0.3333232f,
     0.3250529f, -0.3134766f, -0.29363f, -0.2721252f, 0.239034f, 0.1943665f, 0.1265462f,
     -0.0883993f, -0.0458883f},
    {0.3333232f, -0.3220011f, -0.2944946f, 0.2508036f, -0.2006429f, 0.153717f, -0.1310628f,
     0.1229757f, -0.1262105f, -0.1440125f, 0.1812236f, 0.2443339f, 0.2912598f, 0.3187663f,
     0.3300883f, 0.3317057f},
    {0.0108439f, 0.0201518f, 0.0310059f, -0.0449524f, 0.0635579f, -0.0837199f, -0.1085205f,
     0.142629f, -0.1860453f, 0.2418518f, 0.2961222f, 0.3240051f, -0.3329976f, -0.3333232f,
     -0.3255717f, -0.2713114f}};

const SFxParamRange CFx041Dsp::kRanges[kCount] = {
    {0, 3, 0}, {10, 170, 130}, {0, 200, 0}, {-24, 0, 0}, {-15, 15, 0}, {-15, 15, 0}};

CFx041Dsp::CFx041Dsp(SFxWorkBuffer* buffer, uint32_t queueSets)
    : CFxParamDsp(buffer, queueSets, kFirst, kCount, kRanges, kDryWetDefault / 100.0f,
                  fxConvTable(kRows)) {
  // Called here because virtual calls made while the base is being constructed cannot reach this
  // class's overrides. Clearing comes first, as it would wipe the derived values.
  restartState();
  deriveAll();
}

// One unit is worth 1 ms up to 99 and 10 ms above: 99 gives 109 ms, 100 gives 100 ms, the default
// 130 gives 400 ms and 170 gives 800 ms.
float CFx041Dsp::erTimeMs(float y) {
  return saturatingTrunc(y) <= 99 ? y + 10.0f : 10.0f * y - 900.0f;
}

void CFx041Dsp::restartState() {
  SFx041State& s = st();
  std::memset(&s, 0, sizeof s);
  // deriveAll does not write these coefficients, so they are restored as part of the clearing.
  for (int k = 0; k < 4; ++k) s.allPassCoeff[k] = kAllPassCoeffs[k];
}

// Taps and all-pass lengths, written at once: a change moves every tap at the same frame.
void CFx041Dsp::writeTaps() {
  SFx041State& s = st();
  // Samples per millisecond. At 48 kHz, 400 ms and no pre-delay, tap 0 is 761.7 + 1, cut to 762,
  // and tap 15 is 19200.
  const double a = double(common().sampleRate) * 0.001;
  const double er = erTimeMs(value(kParamERTime));
  const double pre = value(kParamPreDelay);
  // Read a whole chunk after the writes: a tap longer than the line less one chunk would
  // read audio of the same chunk.
  for (int k = 0; k < 16; ++k)
    s.taps[k] =
        Truncated(a * er * double(kTimeProfile[k]) + a * pre + 1.0, 1, kLine - kFxChunkFrames);
  // The 1 is added after clamping, so lengths run from 1 to 2048; the first is 508 + 1 = 509 at 48
  // kHz and 400 ms.
  for (int k = 0; k < 4; ++k)
    s.allPass[k] = Truncated(a * er * double(kAllPassShares[k]), 0, kAllPassLine - 1) + 1;
}

void CFx041Dsp::writeType() {
  const int type = saturatingTrunc(value(kParamERType));
  std::memcpy(st().gains, kTypeGains[type < 0 ? 0 : (type > 3 ? 3 : type)], sizeof st().gains);
}

void CFx041Dsp::writeTrim(int offset) {
  queueFloatChange(offset, &st().trim, fxDbToGain(value(kParamEQTrim)));
}

void CFx041Dsp::writeShelves(int offset) {
  const SFxShelfPair p = fxShelfPairDesign(value(kParamPreLEQGain), value(kParamPreHEQGain),
                                           common().sampleRate);
  // Copies six consecutive floats starting at low.b0, so this call depends on the member order of
  // SFxShelfPair.
  queueFloatChange(offset, &st().shelves.low.b0, &p.low.b0, 6);
}

void CFx041Dsp::deriveAll() {
  writeType();
  writeTaps();
  writeTrim(0);
  writeShelves(0);
  applyModulation(0);
}

// The write functions read the parameter through value(), not from v, so it must already be stored
// when this runs. Either shelf gain redesigns both shelves.
float CFx041Dsp::setClassParam(int id, int offset, float v) {
  switch (id) {
    case kParamERType: writeType(); break;
    case kParamERTime:
    case kParamPreDelay: writeTaps(); break;
    case kParamEQTrim: writeTrim(offset); break;
    default: writeShelves(offset); break;
  }
  return v;
}

void CFx041Dsp::applyModulation(int offset) {
  fxWriteDryWet(*this, EFxDryWetLaw::kUnipolar, kDryLane, offset);
}

// Silences the audio memories but leaves settings, tap lengths and write positions as they are.
void CFx041Dsp::reset() {
  CFxDsp::reset();
  SFx041State& s = st();
  std::memset(s.line.data, 0, sizeof s.line.data);
  for (auto& l : s.allPassLine) std::memset(l.data, 0, sizeof l.data);
  s.eq = SFxShelfPairState{};
}

void CFx041Dsp::advanceCounters(uint32_t frames) {
  SFx041State& s = st();
  s.line.writePos += frames;
  for (auto& l : s.allPassLine) l.writePos += frames;
}

// The longest tap, then the all-passes ringing down to below the smallest normal float
// (about 758 dB) at their coefficients per pass.
float CFx041Dsp::tailSeconds() const {
  const SFx041State& s = state();
  const float fs = common().sampleRate;
  float t = float(s.taps[15]) / fs;
  // Each pass through a coefficient of 0.7 loses about 3.1 dB, so 760 dB takes about 245 passes,
  // or 2.6 s for 509 samples at 48 kHz. The last two run side by side but are added too, so the
  // estimate errs long.
  for (int k = 0; k < 4; ++k)
    t += float(s.allPass[k]) / fs * 760.0f / (-20.0f * std::log10(std::fabs(s.allPassCoeff[k])));
  return t + 0.1f;
}

void CFx041Dsp::process(const float* const* inputs, const SFxStereoOut* outputs, int frames,
                        int index) {
  const float* in = inputs[index];
  const SFxStereoOut out = outputs[index];
  fxForEachChunk(frames, [&](int first, int n) {
    processChunk(in + first, out.left + first, out.right + first, first, n);
  });
}

void CFx041Dsp::processChunk(const float* in, float* outL, float* outR, int first, int n) {
  SFx041State& s = st();
  const SFxCommonArea& a = common();
  float r[kFxChunkFrames], left[kFxChunkFrames], right[kFxChunkFrames];
  float gain[kFxChunkFrames], fade[kFxChunkFrames];

  // The lanes move on every frame, so their output gain and fade are kept in arrays for the last
  // loop, which runs after the whole chunk has been filtered.
  for (int i = 0; i < n; ++i) {
    beginFrame(uint32_t(first + i));
    stepClassLanes();
    gain[i] = a.lanes[kLaneDryWet] * a.lanes[kLaneOutput];
    fade[i] = 1.0f - a.lanes[kLaneMute];
    const float x = fxClampInput(in[i] * a.lanes[kLaneInput]) * s.trim;
    s.line.write(fxShelfPairTick(s.shelves, s.eq, x));
  }
  fxSnapTinyState(s.eq);
  for (int i = 0; i < n; ++i) {
    // The chunk is already in the line, so frame i has to look back past the n - i samples written
    // from its own position on.
    const uint32_t back = uint32_t(n - i);
    float sum = 0.0f;
    for (int k = 0; k < 16; ++k) sum += s.gains[k] * s.line.read(back + s.taps[k]);
    r[i] = sum;
  }
  auto allPass = [](TDelayRing<2048>& line, uint32_t length, float c, const float* x, float* y,
                    int count) {
    // With c = -0.7 a single 1 comes out as 0.7 at once and as 0.51 after one length. x[i] is read
    // before y[i] is written, so both may be the same array.
    for (int i = 0; i < count; ++i) {
      const float v = line.read(length);
      const float u = x[i] + c * v;
      line.write(u);
      y[i] = v - c * u;
    }
  };
  allPass(s.allPassLine[0], s.allPass[0], s.allPassCoeff[0], r, r, n);
  allPass(s.allPassLine[1], s.allPass[1], s.allPassCoeff[1], r, r, n);
  // Both sides start from the same r, so neither call may write into it; their different lengths
  // and coefficients make left and right differ.
  allPass(s.allPassLine[2], s.allPass[2], s.allPassCoeff[2], r, left, n);
  allPass(s.allPassLine[3], s.allPass[3], s.allPassCoeff[3], r, right, n);
  for (int i = 0; i < n; ++i) {
    outL[i] = fxWetOut(gain[i], left[i], fade[i]);
    outR[i] = fxWetOut(gain[i], right[i], fade[i]);
  }
}

}  // namespace audio
