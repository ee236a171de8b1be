/*
 * Compresses one mono input in two channels with separate state, then applies an output level and
 * the dry/wet lane. setParam maps a value to its range, derives coefficients and queues them for
 * the given offset; process() reads them from the state in the work buffer. The level is not a
 * coefficient but the target of class lane 0, which is stepped once per frame. Attack time, shelf
 * gains and level are also kept as members, so that setSampleRate can derive everything again.
 */
#include "audio/fx/CFx002Dsp.h"

#include <cmath>

#include "audio/fx/FxParamRange.h"
#include "audio/fx/FxWriteSet.h"

namespace audio {
namespace {

// Minimum, maximum and default for the ids from 32 on, in enum order. The defaults have to agree
// with takeDefaults(): 35 here is m_level 0.35, and 2.1 is m_attackMs.
const SFxParamRange kRanges[] = {
    {0.0f, 1.0f, 0.0f},     {1.0f, 100.0f, 50.0f}, {0.1f, 500.0f, 2.1f}, {-24.0f, 0.0f, 0.0f},
    {-15.0f, 15.0f, 0.0f},  {-15.0f, 15.0f, 0.0f}, {0.0f, 100.0f, 35.0f},
};

const SFxConvRow kRows[] = {
    {kConvFlag, 0, 0xFF, 0, 0, 0, 1.0f, 32, "kParamEnvelopeSelect"},
    {kConvByte, 1, 0xFF, 0, 0, 1, 1.0f / 99.0f, 33, "kParamSensitivity"},
    {kConvByte, 2, 0xFF, 0, 0, 1, 1.0f / 99.0f, 34, "kParamAttack"},
    {kConvByte, 3, 0xFF, 0, 0, 0, 1.0f / 100.0f, 35, "kParamEQTrim"},
    {kConvByte, 4, 0xFF, 0, 128, 15, 1.0f / 30.0f, 36, "kParamPreLEQGain"},
    {kConvByte, 5, 0xFF, 0, 128, 15, 1.0f / 30.0f, 37, "kParamPreHEQGain"},
    {kConvByte, 6, 0xFF, 0, 0, 0, 1.0f / 100.0f, 38, "kParamOutputLevel"},
    {kConvByte, 7, 0xFF, 0, 0, 0, 1.0f / 28.0f, 16, "kParamCmnDMod0Source"},
    {kConvByte, 8, 0xFF, 0, 128, 100, 1.0f / 200.0f, 17, "kParamCmnDMod0Amount"},
    {kConvByte, 9, 0xFF, 0, 0, 0, 1.0f / 100.0f, 1, "kParamCmnDryWet"},
    {kConvByte, 10, 0xFF, 0, 0, 0, 1.0f / 28.0f, 4, "kParamCmnDryWetDModSource"},
    {kConvByte, 11, 0xFF, 0, 128, 100, 1.0f / 200.0f, 5, "kParamCmnDryWetDModAmount"},
};

CFx002Dsp::SState Template() {
  CFx002Dsp::SState s{};
  // 28 frames are 0.58 ms at 48 kHz; setSampleRate stores the count for the actual rate.
  for (SFxCompressorChannel& c : s.channel) c.lookAhead = 28;
  return s;
}

float Db(float db) { return std::pow(10.0f, db / 20.0f); }

}  // namespace

CFx002Dsp::CFx002Dsp(SFxWorkBuffer* buffer, uint32_t queueSets)
    : CFxClassParamsDsp(buffer, queueSets, kParamClassFirst, kParamLast - kParamClassFirst + 1,
                        kRanges, fxConvTable(kRows)),
      m_state(fxClassState<SState>(workBuffer())) {
  takeDefaults();
}

void CFx002Dsp::takeDefaults() {
  takeParamDefaults();
  m_level = 0.35f;
  m_shelves.lowDb = m_shelves.highDb = 0.0f;
  m_attackMs = 2.1f;
}

void CFx002Dsp::process(const float* const* inputs, const SFxStereoOut* outputs, int frames,
                        int index) {
  const float* in = inputs[index];
  const SFxStereoOut out = outputs[index];
  const SFxCommonArea& a = common();
  SState& s = *m_state;
  for (int i = 0; i < frames; ++i) {
    beginFrame(uint32_t(i));
    stepClassLanes();
    const float xin = laneInput(in[i]);
    const float x = clampFinite(xin, -1.0f, 1.0f);
    const float level = a.classLanes[0];
    const float w = a.lanes[kLaneDryWet];
    // Level times compressor output is limited to -1..1 before the wet lane scales it, so a high
    // make-up gain cannot push the wet part beyond the lane value.
    out.left[i] = finishFrame(xin, w * clampFinite(level * s.channel[0].tick(x), -1.0f, 1.0f));
    out.right[i] = finishFrame(xin, w * clampFinite(level * s.channel[1].tick(x), -1.0f, 1.0f));
  }
}

void CFx002Dsp::writeShelf(bool high, int offset) {
  const SFxFirstOrder c = m_shelves.design(high);
  CFxWriteSet set(*this);
  for (SFxCompressorChannel& ch : m_state->channel)
    set.addStruct(high ? &ch.eq.shelves.high : &ch.eq.shelves.low, c);
  set.queue(offset);
}

void CFx002Dsp::writeLevel(int offset) {
  const SFxCommonArea& a = common();
  const float amount = lerpParam(a.dmodAmount[0], -100.0f, 100.0f);
  // m_level is a factor and amount is in percent: level 0.35 with amount 50 and a slot value of 1
  // gives 0.35 + 0.5 = 0.85. The clamp keeps the lane target within 0..1.
  writeClassLaneTarget(0, clampFinite(m_level + amount * a.dmodEffective[0] * 0.01f, 0.0f, 1.0f),
                       offset);
}

float CFx002Dsp::setParam(int id, int offset, float v) {
  if (id < kParamClassFirst) {
    const float r = CFxDsp::setParam(id, offset, v);
    // The base has to take the slot change first, since writeLevel reads the slot from the common
    // area.
    if (id >= kParamCmnDMod0Source && id <= kParamCmnDMod0Value) writeLevel(offset);
    return r;
  }
  if (!storeParam(id, v)) return v;
  const float value = range(id).map(v);
  const float fs = common().sampleRate;
  CFxWriteSet set(*this);
  switch (id) {
    case kParamEnvelopeSelect:
      for (SFxCompressorChannel& ch : m_state->channel) set.add(&ch.weight, 1.0f);  // own + other
      break;
    case kParamSensitivity:
      for (SFxCompressorChannel& ch : m_state->channel) {
        set.add(&ch.threshold, compressorThreshold(value));
        set.add(&ch.makeUp, compressorMakeUp(value));
      }
      break;
    case kParamAttack:
      m_attackMs = value;
      for (SFxCompressorChannel& ch : m_state->channel)
        set.add(&ch.attack, envelopeAttackCoeff(value, fs));
      break;
    case kParamEQTrim:
      for (SFxCompressorChannel& ch : m_state->channel) set.add(&ch.eq.trim, Db(value));
      break;
    case kParamPreLEQGain:
      m_shelves.lowDb = value;
      // writeShelf queues a write set of its own, so this case returns without queueing the empty
      // one from above.
      writeShelf(false, offset);
      return v;
    case kParamPreHEQGain:
      m_shelves.highDb = value;
      writeShelf(true, offset);
      return v;
    default:
      m_level = value * 0.01f;
      writeLevel(offset);
      return v;
  }
  set.queue(offset);
  return v;
}

void CFx002Dsp::setSampleRate(float fs) {
  CFxDsp::setSampleRate(fs);
  // From here on the rate that the base kept counts, not the argument.
  fs = common().sampleRate;
  m_shelves.setSampleRate(fs);
  writeShelf(false, 0);
  writeShelf(true, 0);
  writeLevel(0);
  // These three go straight into the state, while the shelves and the level above take the route
  // with an offset, here 0.
  for (SFxCompressorChannel& ch : m_state->channel) {
    ch.attack = envelopeAttackCoeff(m_attackMs, fs);
    ch.lookAhead = compressorLookAhead(fs);
    ch.decay = compressorDecay(fs);
  }
}

void CFx002Dsp::reset() {
  CFxDsp::reset();
  for (SFxCompressorChannel& ch : m_state->channel) ch.clear();
}

void CFx002Dsp::applyModulationNow() {
  CFxDsp::applyModulationNow();
  // reset() clears the channels through m_state, so the restarted state has to be stored first.
  m_state = restartFxClassState(workBuffer(), Template());
  reset();
}

void CFx002Dsp::attachWorkBuffer(SFxWorkBuffer* buffer) {
  CFxDsp::attachWorkBuffer(buffer);
  m_state = fxClassState<SState>(workBuffer());
  takeDefaults();
}

// Moves the channel counters on by a number of frames without a tick; the rest of the channel
// state stays as it is.
void CFx002Dsp::advanceCounters(uint32_t frames) {
  for (SFxCompressorChannel& ch : m_state->channel) ch.counter += frames;
}

}  // namespace audio
