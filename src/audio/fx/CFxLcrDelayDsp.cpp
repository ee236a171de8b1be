/*
 * Plays a mono delay line through three taps and feeds the damped centre tap back into it.
 * setParam caches a setting in real units and queues the gain or coefficient it yields, while tap
 * lengths are written straight into the record. The record and the line live in the work buffer,
 * so m_state has to be taken again whenever the buffer changes. A restart clears the record, after
 * which the taps must be written again.
 */
#include "audio/fx/CFxLcrDelayDsp.h"

#include <cmath>
#include <cstring>

#include "audio/fx/FxBlock.h"
#include "audio/fx/FxConversions.h"
#include "audio/fx/FxDryWetLaw.h"

namespace audio {
// lineMask must be a power of two minus one and below kLongestLine. The tap lengths are left to
// the derived class, because its virtual methods cannot be reached while this constructor runs.
CFxLcrDelayDsp::CFxLcrDelayDsp(SFxWorkBuffer* buffer, uint32_t queueSets, uint32_t typeTag,
                               uint32_t lineMask, const SLayout& layout, SFxConvTable table)
    : CFxClassParamsDsp(buffer, queueSets, kParamClassFirst, layout.count, layout.ranges, table),
      m_typeTag(typeTag),
      m_mask(lineMask),
      m_layout(layout) {
  m_state = fxClassState<SState>(workBuffer());
  restart();
  setDefaults();
}

void CFxLcrDelayDsp::restart() {
  SRecord r{};
  r.writeMask = r.mask[0] = r.mask[1] = r.mask[2] = m_mask;
  m_state->r = r;
}

void CFxLcrDelayDsp::setDefaults() {
  takeParamDefaults();
  auto def = [this](int id) { return m_layout.ranges[id - kParamClassFirst].def; };
  m_feedback = def(m_layout.feedback) / 100.0f;
  m_inputDepth = def(m_layout.inputDepth) / 100.0f;
  m_highHz = def(m_layout.highDamp);
  m_lowHz = def(m_layout.lowDamp);
}

void CFxLcrDelayDsp::attachWorkBuffer(SFxWorkBuffer* buffer) {
  CFxDsp::attachWorkBuffer(buffer);
  m_state = fxClassState<SState>(workBuffer());
  restart();
  // Restores the cached settings before writeTaps, which derives the lengths from them; restart
  // has just zeroed the old ones.
  setDefaults();
  setTapDefaults();
  writeTaps();
}

void CFxLcrDelayDsp::writeTaps() {
  for (int k = 0; k < 3; ++k) {
    const uint32_t n = tapSamples(k);
    // A tap can reach back at most the mask, the oldest sample held: with mask 7, a length of 9
    // becomes 7.
    m_state->r.d[k] = n > m_mask ? m_mask : n;
  }
}

void CFxLcrDelayDsp::queueFeedback(int offset) {
  writeClassLaneTarget(2, fxFeedbackTarget(m_feedback, common().dmodAmount[0],
                                           common().dmodEffective[0]), offset);
}

void CFxLcrDelayDsp::queueInputGain(int offset) {
  // The loop doubles the gain.
  writeClassLaneTarget(0, 0.5f * fxInputLevelGain(dmodSource(1), m_inputDepth,
                                                  common().dmodEffective[1], -1.0f), offset);
}

void CFxLcrDelayDsp::queueDamping(int offset) {
  fxQueueLoopDamping(*this, &m_state->r.a, &m_state->r.c, 1, m_highHz, m_lowHz, offset);
}

float CFxLcrDelayDsp::setParam(int id, int offset, float v) {
  if (std::isnan(v)) return v;
  if (id < kParamClassFirst) {
    const float stored = CFxDsp::setParam(id, offset, v);
    // Modulation slot 0 moves the feedback and slot 1 the input gain, so a change in either has to
    // queue its gain again.
    if (id >= 16 && id <= 18) queueFeedback(offset);
    else if (id >= 20 && id <= 22) queueInputGain(offset);
    return stored;
  }
  if (!storeParam(id, v)) return v;
  const float value = range(id).value(v);
  SRecord& r = m_state->r;
  const SLayout& l = m_layout;
  if (id == l.level[0] || id == l.level[1] || id == l.level[2]) {
    float* gain = id == l.level[0] ? &r.gL : (id == l.level[1] ? &r.gC : &r.gR);
    // A level of 50 is unity gain.
    queueFloatChange(offset, gain, value * 0.02f);
  } else if (id == l.feedback) {
    m_feedback = value / 100.0f;
    queueFeedback(offset);
  } else if (id == l.highDamp) {
    m_highHz = value;
    queueDamping(offset);
  } else if (id == l.lowDamp) {
    m_lowHz = value;
    queueDamping(offset);
  } else if (id == l.inputDepth) {
    m_inputDepth = value / 100.0f;
    queueInputGain(offset);
  } else if (id == l.spread) {
    // Spread 0 gives 0.5, an equal mix of both sides on each output; 50 gives 1, full separation.
    // One call writes both words, so sR must directly follow sL in the record.
    const float pair[2] = {0.5f + value * 0.01f, 0.5f + value * 0.01f};
    queueFloatChange(offset, &r.sL, pair, 2);
  } else {
    return setTapParam(id, v);
  }
  return v;
}

float CFxLcrDelayDsp::getDefaultParam(int id) const {
  if (id == kParamCmnDryWet) return 0.5f;
  return CFxClassParamsDsp::getDefaultParam(id);
}

void CFxLcrDelayDsp::applyModulation(int offset) {
  fxWriteDryWet(*this, EFxDryWetLaw::kUnipolar, 1, offset);
}

void CFxLcrDelayDsp::setSampleRate(float fs) {
  // Goes first because the class lane inputs queued below are scaled by the new coefficient.
  CFxDsp::setSampleRate(fs);
  queueInputGain(0);
  queueFeedback(0);
  queueDamping(0);
  writeTaps();
}

void CFxLcrDelayDsp::reset() {
  CFxDsp::reset();
  m_state->r.lp = m_state->r.hp = 0.0f;
  // Clears just the part of the line that the mask can address.
  std::memset(m_state->line, 0, sizeof(float) * (m_mask + 1));
}

void CFxLcrDelayDsp::applyModulationNow() {
  CFxDsp::applyModulationNow();
  restart();
  writeTaps();
  // Runs after restart so that writes still queued land on the fresh record instead of being wiped
  // with the old one.
  reset();
}

float CFxLcrDelayDsp::tailSeconds() const {
  const float fs = common().sampleRate;
  const SRecord& r = m_state->r;
  // Takes the worst case, with feedback and modulation adding up. Feedback 0.5 and amount 0.75
  // give 0.5 + 0.5 = 1, which would never decay, so the ceiling is used instead.
  const float g = std::fabs(m_feedback) + std::fabs(lerpParam(common().dmodAmount[0], -1, 1));
  // The centre tap alone recirculates, so its length sets the decay time; the longest tap is added
  // because it still has to play out what the loop wrote last.
  const float loop = fxFeedbackTail(g >= 1.0f ? kFxFeedbackCeiling : g, r.d[1], fs);
  uint32_t longest = r.d[0] > r.d[2] ? r.d[0] : r.d[2];
  if (r.d[1] > longest) longest = r.d[1];
  return loop + float(longest) / fs;
}

void CFxLcrDelayDsp::process(const float* const* inputs, const SFxStereoOut* outputs,
                             int frames, int index) {
  const float* in = inputs[index];
  const SFxStereoOut out = outputs[index];
  SRecord& r = m_state->r;
  float* line = m_state->line;
  const SFxCommonArea& a = common();
  for (int i = 0; i < frames; ++i) {
    beginFrame(uint32_t(i));
    stepClassLanes();
    const float x = fxClampInput(laneInput(in[i]));
    // The counter may wrap, since the masks keep the indices in the line: w = 2, length 5 and mask
    // 7 read slot 5.
    const uint32_t w = r.writeCount++;
    // r.hp still holds the previous frame's damped centre tap, so a centre length of 100 repeats
    // every 101 frames. The clamp bounds what the loop can store.
    line[w & r.writeMask] = fxClampInput(2.0f * a.classLanes[0] * x + a.classLanes[2] * r.hp);
    // Reading after the write lets a length of 0 return the current frame.
    const float L = line[(w - r.d[0]) & r.mask[0]];
    const float C = line[(w - r.d[1]) & r.mask[1]];
    const float R = line[(w - r.d[2]) & r.mask[2]];
    fxDampTick(C, r.a, r.c, r.lp, r.hp);
    const float l = r.gL * L + r.gC * C, rr = r.gR * R + r.gC * C;
    const float g = a.lanes[kLaneDryWet] * a.lanes[kLaneOutput];
    const float fade = 1.0f - a.lanes[kLaneMute];
    out.left[i] = fxWetOut(g, (rr + (l - rr) * r.sL), fade);
    out.right[i] = fxWetOut(g, (l + (rr - l) * r.sR), fade);
  }
}

}  // namespace audio
