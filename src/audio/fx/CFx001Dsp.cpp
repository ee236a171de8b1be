/*
 * Runs one mono input through two amp chains that share a voicing but keep separate channel state,
 * one for left and one for right. setParam turns the type value into a voicing and queues it for
 * an offset, and process() reads it from the state in the work buffer. m_state points into that
 * buffer, so it has to be fetched again whenever the buffer is attached or restarted.
 */
#include "audio/fx/CFx001Dsp.h"

#include <cmath>

#include "audio/fx/FxParamRange.h"
#include "audio/fx/FxWriteSet.h"

namespace audio {
namespace {

constexpr SFxParamRange kAmpType{0.0f, 2.0f, 0.0f};

const SFxConvRow kRows[] = {
    {kConvByte, 0, 0xFF, 0, 0, 0, 1.0f / 2.0f, 32, "kParamAmpType"},
    {kConvByte, 1, 0xFF, 0, 0, 0, 1.0f / 100.0f, 1, "kParamCmnDryWet"},
    {kConvByte, 2, 0xFF, 0, 0, 0, 1.0f / 28.0f, 4, "kParamCmnDryWetDModSource"},
    {kConvByte, 3, 0xFF, 0, 128, 100, 1.0f / 200.0f, 5, "kParamCmnDryWetDModAmount"},
};

CFx001Dsp::SState Template() {
  CFx001Dsp::SState s{};
  s.voicing.sections[0].b0 = 1.0f;
  return s;
}

}  // namespace

CFx001Dsp::CFx001Dsp(SFxWorkBuffer* buffer, uint32_t queueSets)
    : CFxClassParamsDsp(buffer, queueSets, kParamAmpType, 1, &kAmpType, fxConvTable(kRows)),
      m_state(fxClassState<SState>(workBuffer())) {
  writeVoicing(0, 0);
}

int CFx001Dsp::typeOf(float v) { return fxAmpType(kAmpType.map(v)); }

void CFx001Dsp::writeVoicing(int type, int offset) {
  CFxWriteSet set(*this);
  set.addStruct(&m_state->voicing, fxAmpVoicing(type));
  set.queue(offset);
}

void CFx001Dsp::process(const float* const* inputs, const SFxStereoOut* outputs, int frames,
                        int index) {
  const float* in = inputs[index];
  const SFxStereoOut out = outputs[index];
  const SFxCommonArea& a = common();
  SState& s = *m_state;
  for (int i = 0; i < frames; ++i) {
    beginFrame(uint32_t(i));
    const float xin = laneInput(in[i]);
    // The chains get the input limited to -1..1, while finishFrame receives the lane input without
    // that limit.
    const float x = clampFinite(xin, -1.0f, 1.0f);
    const float wet = 2.0f * a.lanes[kLaneDryWet];
    out.left[i] = finishFrame(xin, wet * s.channel[0].tick(s.voicing, x));
    out.right[i] = finishFrame(xin, wet * s.channel[1].tick(s.voicing, x));
  }
}

float CFx001Dsp::setParam(int id, int offset, float v) {
  if (id < kParamClassFirst) return CFxDsp::setParam(id, offset, v);
  // When storeParam returns false no voicing is queued and v goes back as it came.
  if (!storeParam(id, v)) return v;
  writeVoicing(typeOf(v), offset);
  return v;
}

void CFx001Dsp::reset() {
  CFxDsp::reset();
  writeVoicing(0, 0);  // type 0 until the type is set again
}

void CFx001Dsp::applyModulationNow() {
  CFxDsp::applyModulationNow();
  m_state = restartFxClassState(workBuffer(), Template());
  reset();
}

void CFx001Dsp::attachWorkBuffer(SFxWorkBuffer* buffer) {
  CFxDsp::attachWorkBuffer(buffer);
  // writeVoicing writes through m_state, so the pointer into the new buffer has to be in place
  // first.
  m_state = fxClassState<SState>(workBuffer());
  writeVoicing(0, 0);
}

}  // namespace audio
