/*
 * Runs a trimmed signal through four peaking bands and then a chorus/flanger, sample by sample.
 * Parameter changes are first turned into design values such as Hz, Q and dB, which writeStages
 * converts to coefficients for the current sample rate and queues as one set. The audio loop reads
 * only the resulting state. Zeroing that state must come before deriving it, or the coefficients
 * would be lost.
 */
#include "audio/fx/CFx060Dsp.h"

#include <cmath>
#include <cstring>

#include "audio/fx/FxBlock.h"
#include "audio/fx/FxEqCore.h"
#include "audio/fx/FxShelvingEq.h"

namespace audio {
namespace {

// Band 1's cutoff is in Hz, while bands 2 to 4 hold step numbers for fxChainEqCutoff. Q is a step
// for all four bands.
const SFxParamRange kRanges[] = {
    {-24.0f, 0.0f, 0.0f},   {20.0f, 1000.0f, 80.0f}, {0.0f, 15.0f, 9.0f}, {-18.0f, 18.0f, 0.0f},
    {0.0f, 59.0f, 19.0f},   {0.0f, 15.0f, 9.0f},     {-18.0f, 18.0f, 0.0f},
    {0.0f, 63.0f, 44.0f},   {0.0f, 15.0f, 9.0f},     {-18.0f, 18.0f, 0.0f},
    {0.0f, 63.0f, 47.0f},   {0.0f, 15.0f, 9.0f},     {-18.0f, 18.0f, 0.0f},
    {1.0f, 230.0f, 25.0f},  {0.0f, 1.0f, 0.0f},      {0.0f, 115.0f, 0.0f},
    {0.0f, 100.0f, 50.0f},  {-100.0f, 100.0f, -50.0f}, {-100.0f, 100.0f, 50.0f},
    {0.0f, 1.0f, 0.0f},
};

const SFxConvRow kRows[] = {
    {kConvByte, 0, 0xFC, 2, 32, 18, 1.0f / 36.0f, 35, "kParamBand1Gain"},
    {kConvWord, 0, 0x03C0, 6, 0, 0, 1.0f / 15.0f, 34, "kParamBand1Q"},
    {kConvByte, 1, 0x3F, 0, 0, 0, 1.0f / 49.0f, 33, "kParamBand1Cutoff"},
    {kConvByte, 2, 0xFC, 2, 32, 18, 1.0f / 36.0f, 38, "kParamBand2Gain"},
    {kConvWord, 2, 0x03C0, 6, 0, 0, 1.0f / 15.0f, 37, "kParamBand2Q"},
    {kConvByte, 3, 0x3F, 0, 0, 0, 1.0f / 59.0f, 36, "kParamBand2Cutoff"},
    {kConvByte, 4, 0xFC, 2, 32, 18, 1.0f / 36.0f, 41, "kParamBand3Gain"},
    {kConvWord, 4, 0x03C0, 6, 0, 0, 1.0f / 15.0f, 40, "kParamBand3Q"},
    {kConvByte, 5, 0x3F, 0, 0, 0, 1.0f / 63.0f, 39, "kParamBand3Cutoff"},
    {kConvByte, 6, 0xFC, 2, 32, 18, 1.0f / 36.0f, 44, "kParamBand4Gain"},
    {kConvWord, 6, 0x03C0, 6, 0, 0, 1.0f / 15.0f, 43, "kParamBand4Q"},
    {kConvByte, 7, 0x3F, 0, 0, 0, 1.0f / 55.0f, 42, "kParamBand4Cutoff"},
    {kConvByte, 8, 0xF8, 3, 0, 0, 1.0f / 28.0f, 4, "kParamCmnDryWetDModSource"},
    {kConvWord, 8, 0x07F0, 4, 64, 50, 1.0f / 100.0f, 49, "kParamFFeedback"},
    {kConvWord, 9, 0x0FC0, 6, 0, 0, 1.0f / 50.0f, 48, "kParamFDepth"},
    {kConvWord, 10, 0x3F80, 7, 0, 0, 1.0f / 115.0f, 47, "kParamFDelayTime"},
    {kConvByte, 11, 0x7F, 0, 0, 0, 1.0f / 100.0f, 32, "kParamTrim"},
    {kConvByte, 12, 0xFE, 1, 64, 50, 1.0f / 100.0f, 50, "kParamChoFlngWetDry"},
    {kConvFlag, 12, 0x01, 0, 0, 0, 1.0f, 46, "kParamFLFOWaveform"},
    {kConvByte, 13, 0xFE, 1, 0, 0, 1.0f / 100.0f, 1, "kParamCmnDryWet"},
    {kConvFlag, 13, 0x01, 0, 0, 0, 1.0f, 51, "kParamFOutputMode"},
    {kConvByte, 14, 0xFF, 0, 0, 1, 1.0f / 229.0f, 45, "kParamFLFOFreq"},
    {kConvByte, 15, 0xFF, 0, 128, 100, 1.0f / 200.0f, 5, "kParamCmnDryWetDModAmount"},
};

// Rounds halves upwards, so 2.5 becomes 3, where nearbyint in its default mode would give 2.
float Step(float x) { return std::floor(x + 0.5f); }

}  // namespace

// Piecewise law whose segments join: steps 1 and 2 give 0.6 and 0.8, step 3 gives 1.0, step 8
// gives 3.5, step 9 gives 4.0 and step 15 gives 10.
float fxChainEqQ(float step) {
  const float q = Step(step);
  if (q < 1.0f) return 0.5f;
  if (q < 3.0f) return 0.6f + 0.2f * (q - 1.0f);
  if (q < 9.0f) return 1.0f + 0.5f * (q - 3.0f);
  return q - 5.0f;
}

// band counts from 0, so cases 1 and 2 are the second and third bands and default is the fourth.
// Band 0 must not be passed, as it has no step law. The default steps 19, 44 and 47 give 1000,
// 6400 and 16000 Hz, matching the initial m_cutoff values.
float fxChainEqCutoff(int band, float step) {
  const float c = Step(step);
  switch (band) {
    case 1: return c < 19.0f ? 50.0f + 50.0f * c : 1000.0f + 100.0f * (c - 19.0f);
    case 2: return c < 27.0f ? 300.0f + 100.0f * c : 3000.0f + 200.0f * (c - 27.0f);
    default:
      if (c < 5.0f) return 500.0f + 100.0f * c;
      if (c < 25.0f) return 1000.0f + 200.0f * (c - 5.0f);
      return 5000.0f + 500.0f * (c - 25.0f);
  }
}

CFx060Dsp::CFx060Dsp(SFxWorkBuffer* buffer, uint32_t queueSets)
    : CFxChainDsp(buffer, queueSets, kRanges, kParamLast - kParamClassFirst + 1,
                  fxConvTable(kRows)) {
  restartState();
  deriveAll();
}

void CFx060Dsp::restartState() { std::memset(&st(), 0, sizeof(SState)); }

// Rewrites every stage for any change, and queues it together so trim, bands, sign and chorus
// switch at the same offset.
void CFx060Dsp::writeStages(int offset) {
  SState& s = st();
  CFxWriteSet set(*this);
  set.add(&s.trim, fxDbToGain(value(kParamTrim)));
  for (int b = 0; b < kBands; ++b)
    set.addStruct(&s.bands[b],
                  fxEqBandCoeffs(SFxEqBand{kEqPeaking, kLowShelf, m_cutoff[b], m_q[b], m_gainDb[b]}, fs()));
  // The flag is the reverse of the switch: on stores 0 and adds the tap.
  set.add(&s.invert, paramSwitch(normalised(kParamFOutputMode)) ? 0 : kChainFlagOn);
  m_chorus.write(set, s.chorus, fs());
  set.queue(offset);
}

// Works because cutoffs are kept in Hz: the same design yields fresh coefficients whenever fs()
// differs.
void CFx060Dsp::deriveAll() { writeStages(0); }

float CFx060Dsp::setClassParam(int id, int offset, float v) {
  const float x = value(id);
  if (id >= kParamBand1Cutoff && id <= kParamBand4Gain) {
    // Each band has three consecutive ids. Band 3's Q is 7 past the first cutoff, giving b = 2 and
    // k = 1.
    const int b = (id - kParamBand1Cutoff) / 3, k = (id - kParamBand1Cutoff) % 3;
    if (k == 0) m_cutoff[b] = b == 0 ? x : fxChainEqCutoff(b, x);
    else if (k == 1) m_q[b] = fxChainEqQ(x);
    else m_gainDb[b] = x;
  } else if (id >= kParamFLFOFreq && id <= kParamChoFlngWetDry) {
    m_chorus.set(id - kParamFLFOFreq, x);
  }
  // Trim and output mode match no branch above; writeStages reads them from the stored parameters.
  writeStages(offset);
  if (id == kParamFLFOWaveform || id == kParamFOutputMode) return paramSwitch(v) ? 1.0f : 0.0f;
  return v;
}

void CFx060Dsp::process(const float* const* inputs, const SFxStereoOut* outputs, int frames,
                        int index) {
  SState& s = st();
  runChain(inputs[index], outputs[index], frames, [&](float x) {
    const float e = s.eq.tick(s.bands, x * s.trim);
    // The tap is taken from the equalised sample, and the sign is applied only to what mix
    // receives.
    const float t = s.chorus.tap(e);
    return s.chorus.mix(e, s.invert != 0 ? -t : t);
  });
  // Done once per block, since a decaying recursive filter can otherwise linger on vanishingly
  // small values.
  for (auto& m : s.eq.mem) fxSnapTiny(m[0], m[1]);
}

// Clears only running signal memory; band coefficients, trim and the sign flag stay.
void CFx060Dsp::reset() {
  CFxDsp::reset();
  SState& s = st();
  s.eq = TBiquadCascade<kBands>{};
  s.chorus.clear();
}

void CFx060Dsp::advanceCounters(uint32_t frames) {
  SFxChainChorus& c = st().chorus;
  c.ring.writePos += frames;
  // One multiplication covers the whole stretch: 64 frames move the phase by 64 increments.
  c.phase += c.increment * frames;
}

// A band kept just below fs/2 rings long; then the chorus loop.
float CFx060Dsp::tailSeconds() const { return 4.0f + m_chorus.tailSeconds(common().sampleRate); }

}  // namespace audio
