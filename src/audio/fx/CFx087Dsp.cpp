/*
 * Sends the input through trim and shelving EQ into a chorus/flanger, and the result into a
 * two-tap delay. The order is fixed, but the delay works on the chorus output of the previous
 * frame, kept in chorusOut. setClassParam updates the chorus or delay settings, and writeStages
 * queues everything, including trim and shelves, in one set. process runs its own frame loop
 * instead of a shared chain helper, since the EQ feeds only the chorus tap while the dry path
 * stays unfiltered.
 */
#include "audio/fx/CFx087Dsp.h"

#include <cstring>

#include "audio/fx/FxBlock.h"

namespace audio {
namespace {

const SFxParamRange kRanges[] = {
    {0.0f, 115.0f, 0.0f},     {1.0f, 230.0f, 25.0f},     {0.0f, 1.0f, 0.0f},
    {0.0f, 100.0f, 50.0f},    {-100.0f, 100.0f, -50.0f}, {-24.0f, 0.0f, 0.0f},
    {-15.0f, 15.0f, 0.0f},    {-15.0f, 15.0f, 0.0f},     {-100.0f, 100.0f, 50.0f},
    {0.0f, 138.0f, 105.0f},   {0.0f, 100.0f, 30.0f},     {0.0f, 138.0f, 100.0f},
    {-100.0f, 100.0f, 20.0f}, {0.0f, 100.0f, 50.0f},     {20.0f, 20001.0f, 20001.0f},
};

// Here the chorus block starts with the delay time at 32, and the delay's balance, 45, comes
// before its damping, 46. Ids and rows have to change together.
const SFxConvRow kRows[] = {
    {kConvByte, 0, 0xF8, 3, 0, 0, 1.0f / 100.0f, 4, "kParamCmnDryWetDModSource"},
    {kConvWord, 0, 0x07F0, 4, 0, 0, 1.0f / 100.0f, 42, "kParamDTap1Level"},
    {kConvWord, 1, 0x0FE0, 5, 64, 50, 1.0f / 100.0f, 40, "kParamChoFlngWetDry"},
    {kConvWord, 2, 0x1FC0, 6, 64, 50, 1.0f / 100.0f, 36, "kParamFFeedback"},
    {kConvByte, 3, 0x3F, 0, 0, 0, 1.0f / 50.0f, 35, "kParamFDepth"},
    {kConvByte, 4, 0xFF, 0, 0, 0, 1.0f / 100.0f, 37, "kParamFEQTrim"},
    {kConvByte, 5, 0xFF, 0, 128, 15, 1.0f / 30.0f, 38, "kParamFLEQGain"},
    {kConvByte, 6, 0xFF, 0, 128, 15, 1.0f / 30.0f, 39, "kParamFHEQGain"},
    {kConvByte, 7, 0x7F, 0, 0, 0, 1.0f / 100.0f, 1, "kParamCmnDryWet"},
    {kConvInverseByte, 8, 0x7F, 0, 0, 0, 1.0f / 100.0f, 46, "kParamHighDamp"},
    {kConvByte, 9, 0x7F, 0, 0, 0, 1.0f / 100.0f, 45, "kParamMtDelayWetDry"},
    {kConvFlag, 10, 0x80, 0, 0, 0, 1.0f, 34, "kParamFLFOWaveform"},
    {kConvByte, 10, 0x7F, 0, 0, 0, 1.0f / 115.0f, 32, "kParamFDelayTime"},
    {kConvByte, 11, 0xFF, 0, 0, 1, 1.0f / 229.0f, 33, "kParamFLFOFreq"},
    {kConvByte, 12, 0xFF, 0, 0, 0, 1.0f / 138.0f, 41, "kParamDTap1DelayTime"},
    {kConvByte, 13, 0xFF, 0, 0, 0, 1.0f / 138.0f, 43, "kParamDTap2DelayTime"},
    {kConvByte, 14, 0xFF, 0, 128, 100, 1.0f / 200.0f, 44, "kParamDFeedback"},
    {kConvByte, 15, 0xFF, 0, 128, 100, 1.0f / 200.0f, 5, "kParamCmnDryWetDModAmount"},
};

using Chorus = SFxChainChorusSettings;
using Delay = SFxChainDelaySettings;

}  // namespace

CFx087Dsp::CFx087Dsp(SFxWorkBuffer* buffer, uint32_t queueSets)
    : CFxChainDsp(buffer, queueSets, kRanges, kParamLast - kParamClassFirst + 1,
                  fxConvTable(kRows)) {
  restartState();
  deriveAll();
}

void CFx087Dsp::restartState() { std::memset(&st(), 0, sizeof(SState)); }

void CFx087Dsp::writeStages(int offset) {
  SState& s = st();
  CFxWriteSet set(*this);
  // Trim and shelves have no settings object: they are computed from the stored parameter values
  // on each call. A trim of 0 dB gives a gain of 1, the top of its range.
  set.add(&s.trim, fxDbToGain(value(kParamFEQTrim)));
  set.addStruct(&s.shelves, fxShelfPairDesign(value(kParamFLEQGain), value(kParamFHEQGain), fs()));
  m_chorus.write(set, s.chorus, fs());
  m_delay.write(set, s.delay, fs());
  set.queue(offset);
}

void CFx087Dsp::deriveAll() { writeStages(0); }

float CFx087Dsp::setClassParam(int id, int offset, float v) {
  const float x = value(id);
  // Each id is mapped by name because the order differs from that of the settings: CFx080Dsp.cpp
  // numbers LFO frequency, waveform and delay time as 0, 1 and 2, while here the delay time comes
  // first. Subtracting a base id would set the wrong fields.
  switch (id) {
    case kParamFDelayTime: m_chorus.set(Chorus::kDelayTime, x); break;
    case kParamFLFOFreq: m_chorus.set(Chorus::kLfoFreq, x); break;
    case kParamFLFOWaveform: m_chorus.set(Chorus::kWaveform, x); break;
    case kParamFDepth: m_chorus.set(Chorus::kDepth, x); break;
    case kParamFFeedback: m_chorus.set(Chorus::kFeedback, x); break;
    case kParamChoFlngWetDry: m_chorus.set(Chorus::kWetDry, x); break;
    case kParamDTap1DelayTime: m_delay.set(Delay::kTap1Time, x); break;
    case kParamDTap1Level: m_delay.set(Delay::kTap1Level, x); break;
    case kParamDTap2DelayTime: m_delay.set(Delay::kTap2Time, x); break;
    case kParamDFeedback: m_delay.set(Delay::kFeedback, x); break;
    case kParamMtDelayWetDry: m_delay.set(Delay::kWetDry, x); break;
    case kParamHighDamp: m_delay.set(Delay::kHighDamp, x); break;
    default: break;  // trim and shelves come from the stored values
  }
  writeStages(offset);
  return id == kParamFLFOWaveform ? (paramSwitch(v) ? 1.0f : 0.0f) : v;
}

void CFx087Dsp::process(const float* const* inputs, const SFxStereoOut* outputs, int frames,
                        int index) {
  const float* in = inputs[index];
  const SFxStereoOut out = outputs[index];
  SState& s = st();
  for (int i = 0; i < frames; ++i) {
    beginChainFrame(uint32_t(i));
    const float xin = laneInput(in[i]);
    // The limit comes before the trim, so the shelves receive at most the trim gain: an input of
    // 1.5 with a trim of 0.5 enters as 0.5. The mix below still uses the unlimited xin as its dry
    // side.
    const float e = fxShelfPairTick(s.shelves, s.eq, clampFinite(xin, -1.0f, 1.0f) * s.trim);
    // Taken before chorusOut is overwritten below; swapping the steps would remove the one-frame
    // lag. The delay gets both a limited and an unlimited copy, so a value of 1.5 is passed as 1.0
    // and 1.5.
    const float previous = s.chorusOut;
    const float d = s.delay.tickDampedReturn(clampFinite(previous, -1.0f, 1.0f), previous);
    s.chorusOut = s.chorus.mix(xin, s.chorus.tap(e));
    out.left[i] = out.right[i] = chainOut(xin, d);
  }
  // Done once per call, after the last frame, and only for the shelf filter's history.
  fxSnapTinyState(s.eq);
}

void CFx087Dsp::reset() {
  CFxDsp::reset();
  SState& s = st();
  // The filter history is cleared but s.shelves and s.trim, which hold the design, stay valid.
  s.eq = SFxShelfPairState{};
  s.chorus.clear();
  s.chorus.lastTap = 0.0f;
  s.delay.clear();
  s.chorusOut = 0.0f;
}

void CFx087Dsp::advanceCounters(uint32_t frames) {
  // Moves both ring positions and the LFO phase by the same number of frames, which keeps the
  // chorus and the delay in step with each other.
  SState& s = st();
  s.chorus.ring.writePos += frames;
  s.chorus.phase += s.chorus.increment * frames;
  s.delay.ring.writePos += frames;
}

float CFx087Dsp::tailSeconds() const {
  const float fs = common().sampleRate;
  // The tails add up because the stages are in series: the delay is still being fed while the
  // chorus fades. Tails of 2 and 3 seconds give 5.05.
  return m_chorus.tailSeconds(fs) + m_delay.tailSeconds(fs) + 0.05f;
}

}  // namespace audio
