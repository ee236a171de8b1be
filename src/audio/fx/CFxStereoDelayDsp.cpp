/*
 * Runs a mono input through two delay lines with damped feedback, straight or crossed, and mixes
 * them to a stereo output. Parameter setters keep values in internal units and queue lane targets,
 * tap lengths and damping coefficients at a sample offset; process picks these up frame by frame.
 * Both lines share one ring of interleaved left and right samples and one write counter.
 */
#include "audio/fx/CFxStereoDelayDsp.h"

#include <cmath>
#include <cstring>

#include "audio/fx/FxBlock.h"
#include "audio/fx/FxConversions.h"
#include "audio/fx/FxDryWetLaw.h"

namespace audio {
CFxStereoDelayDsp::CFxStereoDelayDsp(SFxWorkBuffer* buffer, uint32_t queueSets,
                                     uint32_t typeTag, const SLayout& layout,
                                     SFxConvTable table)
    : CFxClassParamsDsp(buffer, queueSets, kParamClassFirst, layout.count, layout.ranges, table),
      m_typeTag(typeTag),
      m_layout(layout) {
  m_state = fxClassState<SState>(workBuffer());
  restart();
  setDefaults();
}

void CFxStereoDelayDsp::restart() {
  SRecord r{};
  r.mask[0] = r.mask[1] = r.mask[2] = r.mask[3] = kMask;
  if (m_layout.stereoOnly) {
    // A non-zero same keeps each line's feedback on its own side, and a spread of 1 sends each
    // line to its own output. With both at 0 the feedback crosses over, yet the left output is
    // still the left tap, because it then reads fb[1], which holds yL.
    r.same[0] = r.same[1] = -1;
    r.spread[0] = r.spread[1] = 1.0f;
  }
  m_state->r = r;
}

void CFxStereoDelayDsp::setDefaults() {
  takeParamDefaults();
  auto def = [this](int id) { return m_layout.ranges[id - kParamClassFirst].def; };
  m_feedback[0] = def(m_layout.feedback[0]) / 100.0f;
  m_feedback[1] = def(m_layout.feedback[1]) / 100.0f;
  m_inputDepth = def(m_layout.inputDepth) / 100.0f;
  m_highHz = def(m_layout.highDamp);
  m_lowHz = def(m_layout.lowDamp);
}

void CFxStereoDelayDsp::attachWorkBuffer(SFxWorkBuffer* buffer) {
  CFxDsp::attachWorkBuffer(buffer);
  // restart writes through m_state, so the pointer must follow the new buffer first.
  m_state = fxClassState<SState>(workBuffer());
  restart();
  setDefaults();
  setOwnDefaults();
}

void CFxStereoDelayDsp::queueTap(int k, int offset) {
  const uint32_t n = tapSamples(k);
  // Limited to kMask, the oldest sample the ring still holds; one more would wrap round to the
  // sample just written.
  CFxWriteSet(*this).add(&m_state->r.d[1 + k], n > kMask ? kMask : n).queue(offset);
}

void CFxStereoDelayDsp::queueTaps(int offset) {
  queueTap(0, offset);
  queueTap(1, offset);
}

void CFxStereoDelayDsp::queueFeedback(int k, int offset) {
  writeClassLaneTarget(2 + k, fxFeedbackTarget(m_feedback[k], common().dmodAmount[k],
                                               common().dmodEffective[k]), offset);
}

void CFxStereoDelayDsp::queueInputGain(int offset) {
  writeClassLaneTarget(0, fxInputLevelGain(dmodSource(2), m_inputDepth,
                                           common().dmodEffective[2], 0.0f), offset);
}

void CFxStereoDelayDsp::queueDamping(int offset) {
  fxQueueLoopDamping(*this, m_state->r.a, m_state->r.c, 2, m_highHz, m_lowHz, offset);
}

float CFxStereoDelayDsp::setParam(int id, int offset, float v) {
  if (std::isnan(v)) return v;
  if (id < kParamClassFirst) {
    const float stored = CFxDsp::setParam(id, offset, v);
    // Feedback k is modulated by DMod slot k and the input level by slot 2. The base goes first so
    // that the targets are worked out from the slot's new values.
    if (id >= 16 && id <= 18) queueFeedback(0, offset);
    else if (id >= 20 && id <= 22) queueFeedback(1, offset);
    else if (id >= 24 && id <= 26) queueInputGain(offset);
    return stored;
  }
  if (!storeParam(id, v)) return v;
  const float value = range(id).value(v);
  if (id == m_layout.feedback[0] || id == m_layout.feedback[1]) {
    const int k = id == m_layout.feedback[0] ? 0 : 1;
    m_feedback[k] = value / 100.0f;
    queueFeedback(k, offset);
  } else if (id == m_layout.highDamp) {
    m_highHz = value;
    queueDamping(offset);
  } else if (id == m_layout.lowDamp) {
    m_lowHz = value;
    queueDamping(offset);
  } else if (id == m_layout.inputDepth) {
    m_inputDepth = value / 100.0f;
    queueInputGain(offset);
  } else {
    // The class's own parameters get the normalised v, not the converted value.
    return setOwnParam(id, offset, v);
  }
  return v;
}

float CFxStereoDelayDsp::getDefaultParam(int id) const {
  if (id == kParamCmnDryWet) return 0.5f;
  return CFxClassParamsDsp::getDefaultParam(id);
}

void CFxStereoDelayDsp::setTempo(int offset, float bpm) {
  CFxDsp::setTempo(offset, bpm);
  queueTaps(offset);
}

void CFxStereoDelayDsp::applyModulation(int offset) {
  fxWriteDryWet(*this, EFxDryWetLaw::kUnipolar, 1, offset);
}

void CFxStereoDelayDsp::setSampleRate(float fs) {
  CFxDsp::setSampleRate(fs);
  queueTaps(0);
  queueFeedback(0, 0);
  queueFeedback(1, 0);
  queueInputGain(0);
  queueDamping(0);
}

void CFxStereoDelayDsp::reset() {
  CFxDsp::reset();
  SRecord& r = m_state->r;
  // The write counter, tap lengths and coefficients stay; with the whole ring at zero it does not
  // matter where writing goes on.
  std::memset(r.lp, 0, sizeof r.lp);
  std::memset(r.hp, 0, sizeof r.hp);
  std::memset(r.fb, 0, sizeof r.fb);
  std::memset(m_state->memory, 0, sizeof m_state->memory);
}

void CFxStereoDelayDsp::applyModulationNow() {
  CFxDsp::applyModulationNow();
  restart();
  reset();
}

float CFxStereoDelayDsp::tailSeconds() const {
  const float fs = common().sampleRate;
  float g = 0.0f;
  for (int k = 0; k < 2; ++k) {
    // Takes the largest gain modulation can reach: a feedback of 0.5 with an amount of 0.75, which
    // maps to 0.5, gives 1.0 and is held at the ceiling. The tail also assumes the longest tap,
    // whatever the current one is.
    const float gk = std::fabs(m_feedback[k]) +
                     std::fabs(lerpParam(common().dmodAmount[k], -1.0f, 1.0f));
    g = std::fmax(g, gk >= 1.0f ? kFxFeedbackCeiling : gk);
  }
  return fxFeedbackTail(g, kMask, fs) + float(kMask) / fs;
}

void CFxStereoDelayDsp::process(const float* const* inputs, const SFxStereoOut* outputs,
                                int frames, int index) {
  const float* in = inputs[index];
  const SFxStereoOut out = outputs[index];
  SRecord& r = m_state->r;
  float* mem = m_state->memory;
  const SFxCommonArea& a = common();
  for (int i = 0; i < frames; ++i) {
    beginFrame(uint32_t(i));
    stepClassLanes();
    const float gx = a.classLanes[0] * fxClampInput(laneInput(in[i]));
    const uint32_t w = r.writeCount & r.mask[0];
    // The write comes before the reads, so a tap of 0 returns this frame's own sample. The
    // feedback is the frame before's, which makes the loop one frame longer than the tap: with a
    // tap of 100, an input at frame 0 is heard at 100, written back at 101 and heard again at 201.
    mem[2 * w] = a.classLanes[2] * r.fb[0] + gx;
    mem[2 * w + 1] = a.classLanes[3] * r.fb[1] + gx;
    // The unsigned difference wraps and the mask brings it back into the ring: w = 3 with a tap of
    // 5 reads slot kMask - 1.
    const float tL = mem[2 * ((w - r.d[1]) & r.mask[1])];
    const float tR = mem[2 * ((w - r.d[2]) & r.mask[2]) + 1];
    const float yL = fxDampTick(tL, r.a[0], r.c[0], r.lp[0], r.hp[0]);
    const float yR = fxDampTick(tR, r.a[1], r.c[1], r.lp[1], r.hp[1]);
    r.fb[0] = r.same[0] ? yL : yR;
    r.fb[1] = r.same[1] ? yR : yL;
    const float g = a.lanes[kLaneDryWet] * a.lanes[kLaneOutput];
    const float fade = 1.0f - a.lanes[kLaneMute];
    out.left[i] = fxWetOut(g, (r.fb[1] + (r.fb[0] - r.fb[1]) * r.spread[0]), fade);
    out.right[i] = fxWetOut(g, (r.fb[0] + (r.fb[1] - r.fb[0]) * r.spread[1]), fade);
    // Counts on without limit; the mask at each use makes it a ring position.
    r.writeCount += 1;
  }
}

}  // namespace audio
