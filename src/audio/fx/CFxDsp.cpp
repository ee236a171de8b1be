/*
 * Keeps an effect's common settings in a work buffer and turns changes of sound into word writes
 * queued at a frame offset. setParam stores a value, works out the target and queues the lane's
 * input; during processing a one-pole step moves each lane towards its target. The class lanes
 * serve derived effects with the same kind of step, but keep no separate target. Writes are
 * addressed by word index into the current buffer, so the queue has to be emptied before the
 * buffer is swapped.
 */
#include "audio/fx/CFxDsp.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>


#include "audio/fx/FxConversions.h"
#include "audio/fx/FxVec4.h"
#include "audio/fx/FxVectorOps.h"

namespace audio {
namespace {

// A lane falls by 2^-23 (about 138 dB) in fs/40 samples, 25 ms: c = (2^-23)^(40/fs).
constexpr float kLnTwoPowMinus23 = -15.942385f;
constexpr float kLaneFallsPerSecond = 40.0f;

// The queue carries raw 32-bit words, so a float goes in as its bit pattern; memcpy does this
// without breaking the aliasing rules.
uint32_t Bits(float v) {
  uint32_t u;
  std::memcpy(&u, &v, 4);
  return u;
}

// Each modulation slot spans four IDs, of which the last (19, 23, 27, 31) is rejected.
bool IsDModId(int id) { return id >= 16 && id <= 31 && (id & 3) != 3; }

}  // namespace

// A caller's buffer stays the caller's. With null the effect allocates its own and records it in
// m_ownedBuffer for the destructor; if that fails the constructor throws.
CFxDsp::CFxDsp(SFxWorkBuffer* buffer, uint32_t queueCapacity)
    : m_buffer(buffer), m_ownedBuffer(nullptr), m_queue(queueCapacity) {
  if (m_buffer == nullptr) {
    m_buffer = allocFxWorkBuffer();
    if (m_buffer == nullptr) {
      std::printf("[FX] no memory for an effect work buffer\n");
      throw std::bad_alloc();
    }
    m_ownedBuffer = m_buffer;
  }
}

CFxDsp::~CFxDsp() {
  freeFxWorkBuffer(m_ownedBuffer);
}

// Returns 1 and leaves the outputs untouched when the class has no conversion table, 0 after a
// conversion.
int CFxDsp::convParam(const SPackedFxSetting& packed, float* program, uint64_t* written) const {
  const SFxConvTable table = conversionTable();
  if (table.rows == nullptr) return 1;
  convParamAll(table.rows, table.count, packed.bytes, program, written);
  return 0;
}

// p must point into the current work buffer. The index counts 4-byte words from its start: a field
// 64 bytes in has index 16.
uint32_t CFxDsp::wordIndexOf(const void* p) const {
  return uint32_t((static_cast<const unsigned char*>(p) -
                   reinterpret_cast<const unsigned char*>(m_buffer)) / 4);
}

void CFxDsp::queueFloatChange(int offset, float* target, const float* values, uint32_t count) {
  SFxWordWrite writes[CFxChangeQueue::kWordCapacity];
  // Values beyond the queue's word capacity are dropped, which keeps the local array in bounds.
  if (count > CFxChangeQueue::kWordCapacity) count = CFxChangeQueue::kWordCapacity;
  const uint32_t first = wordIndexOf(target);
  for (uint32_t i = 0; i < count; ++i) writes[i] = SFxWordWrite{first + i, Bits(values[i])};
  m_queue.queue(m_buffer, offset, writes, count);
}

void CFxDsp::queueIntChange(int offset, int32_t* target, int32_t value) {
  uint32_t u;
  std::memcpy(&u, &value, 4);
  const SFxWordWrite w{wordIndexOf(target), u};
  m_queue.queue(m_buffer, offset, &w, 1);
}

// A lane steps as y = c y + input and settles at input / (1 - c), so the input is the target
// scaled by 1 - c. With c = 0.75 and target 0.8 the input is 0.2, and 0.2 / 0.25 gives 0.8 again.
// Both words go in one call so that they change together.
void CFxDsp::writeLaneTarget(int k, float target, int offset) {
  SFxCommonArea& a = area();
  const SFxWordWrite writes[2] = {
      {wordIndexOf(&a.targets[k]), Bits(target)},
      {wordIndexOf(&a.laneInputs[k]), Bits((1.0f - a.laneCoeffs[k]) * target)}};
  m_queue.queue(m_buffer, offset, writes, 2);
}

void CFxDsp::writeClassLaneTarget(int k, float target, int offset) {
  SFxCommonArea& a = area();
  const SFxWordWrite w{wordIndexOf(&a.classLaneInputs[k]),
                       Bits((1.0f - a.classLaneCoeffs[k]) * target)};
  m_queue.queue(m_buffer, offset, &w, 1);
}

// Fills out for frames i up to the returned end, which is the next queued change or n. With first
// = 64, i = 0, n = 32 and a change due at 80, the segment ends at 16 and the caller comes back for
// the rest.
int CFxDsp::laneSegment(uint32_t first, int i, int n, SFxLaneFrames& out) {
  beginFrame(first + uint32_t(i));
  const uint32_t due = m_queue.nextOffset();
  const int end = due < first + uint32_t(n) ? int(due - first) : n;
  SFxCommonArea& a = m_buffer->common;
#if defined(FX_HAVE_VEC4)
  if (!fxvec::portableForms()) {
    using namespace vec4;
    F4 lanes = load(a.lanes), classLanes = load(a.classLanes);
    const F4 laneC = load(a.laneCoeffs), laneIn = load(a.laneInputs);
    const F4 classC = load(a.classLaneCoeffs), classIn = load(a.classLaneInputs);
    for (int f = i; f < end; ++f) {
      // beginFrame has already stepped the common lanes for frame i, so they step here from the
      // second frame on; the class lanes step on every frame.
      if (f > i) lanes = vec4::mulAdd(laneIn, laneC, lanes);
      classLanes = vec4::mulAdd(classIn, classC, classLanes);
      store(out.base[f], lanes);
      store(out.classLanes[f], classLanes);
      out.input[f] = out.base[f][kLaneInput];
      out.gain[f] = out.base[f][kLaneDryWet] * out.base[f][kLaneOutput];
      out.fade[f] = 1.0f - out.base[f][kLaneMute];
    }
    // The lanes were advanced in local registers; storing them lets the next segment carry on from
    // here.
    store(a.lanes, lanes);
    store(a.classLanes, classLanes);
    return end;
  }
#endif
  for (int f = i; f < end; ++f) {
    if (f > i)
      for (int k = 0; k < 4; ++k) a.lanes[k] = a.laneCoeffs[k] * a.lanes[k] + a.laneInputs[k];
    stepClassLanes();
    std::memcpy(out.base[f], a.lanes, sizeof out.base[f]);
    std::memcpy(out.classLanes[f], a.classLanes, sizeof out.classLanes[f]);
    out.input[f] = a.lanes[kLaneInput];
    out.gain[f] = a.lanes[kLaneDryWet] * a.lanes[kLaneOutput];
    out.fade[f] = 1.0f - a.lanes[kLaneMute];
  }
  return end;
}

float CFxDsp::finishFrame(float dryIn, float wet) const {
  const SFxCommonArea& a = m_buffer->common;
  // The dry gain is the complement of the wet lane. The limit comes before the mute fade, so a
  // loud signal fades from full scale.
  float y = ((1.0f - a.lanes[kLaneDryWet]) * dryIn + wet) * a.lanes[kLaneOutput];
  y = y > 1.0f ? 1.0f : (y < -1.0f ? -1.0f : y);
  return y * (1.0f - a.lanes[kLaneMute]);
}

// Both ends of 0..kFxDModSources can come out: v = 1 gives kFxDModSources itself, and values
// outside 0..1 are held at the ends.
int CFxDsp::sourceFromValue(float v) {
  const int32_t s = saturatingTrunc(v * float(kFxDModSources));
  return s < 0 ? 0 : (s > kFxDModSources ? kFxDModSources : s);
}

float CFxDsp::effectiveDryWet() const {
  const SFxCommonArea& a = m_buffer->common;
  // The amount maps 0..1 to -1..1, so 0.5 means no modulation. Dry/wet 0.5, amount 0.75 and
  // modulation 0.6 give 0.5 + 0.5 * 0.6 = 0.8.
  float w = a.dryWet + (2.0f * a.dryWetDModAmount - 1.0f) * a.dryWetDModEffective;
  clampParam(&w, 0.0f, 1.0f);
  return w;
}

// Returns the value as it was taken: a source comes back rounded to its step, other values
// unchanged. A NaN is returned without touching any state.
float CFxDsp::setParam(int id, int offset, float v) {
  if (std::isnan(v)) return v;
  SFxCommonArea& a = area();
  switch (id) {
    case kParamCmnMute:
      writeLaneTarget(kLaneMute, v >= 0.5f ? 1.0f : 0.0f, offset);
      return v;
    case kParamCmnDryWet:
      a.dryWet = v;
      applyModulation(offset);
      return v;
    case kParamCmnInputLevel:
    case kParamCmnOutputLevel:
      // The ID of a level parameter doubles as its lane number, so the two numberings must stay
      // aligned.
      writeLaneTarget(id, fxLevelTable[valueToIndexCentred(kFxLevelSteps, 0, v)], offset);
      return v;
    case kParamCmnDryWetDModSource:
      a.dryWetDModSource = sourceFromValue(v);
      updateDryWetDMod();
      applyModulation(offset);
      return indexToValue(a.dryWetDModSource, kFxDModSources, 0);
    case kParamCmnDryWetDModAmount:
      a.dryWetDModAmount = v;
      applyModulation(offset);
      return v;
    case kParamCmnDryWetDModValue:
      a.dryWetDModValue = v;
      updateDryWetDMod();
      applyModulation(offset);
      return v;
    default:
      break;
  }
  if (!IsDModId(id)) return v;
  const int n = (id - kParamCmnDMod0Source) / 4;
  switch ((id - kParamCmnDMod0Source) % 4) {
    case 0:
      a.dmodSource[n] = sourceFromValue(v);
      updateDModSlot(n);
      return indexToValue(a.dmodSource[n], kFxDModSources, 0);
    case 1:
      // The effective modulation does not depend on the amount, so no slot update is needed.
      a.dmodAmount[n] = v;
      return v;
    default:
      a.dmodValue[n] = v;
      updateDModSlot(n);
      return v;
  }
}

static float ReadCommon(const SFxCommonArea& a, int id) {
  switch (id) {
    case kParamCmnMute: return a.targets[0];
    case kParamCmnDryWet: return a.dryWet;
    case kParamCmnInputLevel: return a.targets[2];
    case kParamCmnOutputLevel: return a.targets[3];
    case kParamCmnDryWetDModSource: return float(a.dryWetDModSource) / kFxDModSources;
    case kParamCmnDryWetDModAmount: return a.dryWetDModAmount;
    case kParamCmnDryWetDModValue: return a.dryWetDModValue;
    default: break;
  }
  if (!IsDModId(id)) return 0.0f;
  const int n = (id - kParamCmnDMod0Source) / 4;
  switch ((id - kParamCmnDMod0Source) % 4) {
    case 0: return float(a.dmodSource[n]) / kFxDModSources;
    case 1: return a.dmodAmount[n];
    default: return a.dmodValue[n];
  }
}

float CFxDsp::getParam(int id) const { return ReadCommon(m_buffer->common, id); }

float CFxDsp::getDefaultParam(int id) const {
  const SFxCommonArea& d = fxDefaultCommonArea();
  // Dry/wet answers with its default target: a fresh instance is fully wet.
  return id == kParamCmnDryWet ? d.targets[kLaneDryWet] : ReadCommon(d, id);
}

void CFxDsp::setTempo(int offset, float bpm) {
  (void)offset;
  area().tempo = bpm;
}

void CFxDsp::applyModulation(int offset) {
  writeLaneTarget(kLaneDryWet, effectiveDryWet(), offset < 1 ? 0 : offset);
}

// Source 0 switches modulation off. Source 8 is bipolar, so 0.25 becomes -0.5; the others pass the
// value through.
static float EffectiveDMod(int32_t source, float value) {
  if (source == 0) return 0.0f;
  return source == 8 ? 2.0f * value - 1.0f : value;
}

void CFxDsp::updateDModSlot(int n) {
  SFxCommonArea& a = area();
  n &= 3;
  a.dmodEffective[n] = EffectiveDMod(a.dmodSource[n], a.dmodValue[n]);
}

void CFxDsp::updateDryWetDMod() {
  SFxCommonArea& a = area();
  a.dryWetDModEffective = EffectiveDMod(a.dryWetDModSource, a.dryWetDModValue);
}

void CFxDsp::clampParam(float* value, float min, float max) {
  // NaN fails both comparisons below, so it is caught first and becomes the minimum.
  if (std::isnan(*value)) *value = min;
  else if (*value < min) *value = min;
  else if (*value > max) *value = max;
}

void CFxDsp::setSampleRate(float fs) {
  // A zero, negative, NaN or infinite rate leaves the previous rate and coefficients in force.
  if (!(fs > 0.0f) || !std::isfinite(fs)) return;
  SFxCommonArea& a = area();
  a.sampleRate = fs;
  // At 48000 Hz this gives c = exp(-0.01329), about 0.9868.
  const float c = std::exp(kLnTwoPowMinus23 * kLaneFallsPerSecond / fs);
  for (int k = 0; k < 4; ++k) {
    const float oldGain = 1.0f - a.classLaneCoeffs[k];
    // Class lanes store no target, so it is recovered from the old input and rescaled. Input 0.2
    // at old c = 0.75 means target 0.8; with c = 0.9 the input becomes 0.08. This must run before
    // the old coefficient is overwritten.
    a.classLaneInputs[k] = oldGain != 0.0f ? a.classLaneInputs[k] / oldGain * (1.0f - c) : 0.0f;
    a.laneCoeffs[k] = c;
    a.classLaneCoeffs[k] = c;
    a.laneInputs[k] = (1.0f - c) * a.targets[k];
  }
}

void CFxDsp::setModeWord(int32_t mode) { area().modeWord = mode; }

void CFxDsp::reset() {
  SFxCommonArea& a = area();
  // Starting fully muted with the other lanes at 0 makes the effect fade in from silence; the
  // targets are kept.
  a.lanes[0] = 1.0f;
  a.lanes[1] = a.lanes[2] = a.lanes[3] = 0.0f;
  m_queue.applyAll(m_buffer);
}

void CFxDsp::applyModulationNow() { applyModulation(0); }

void CFxDsp::clearQueue() { m_queue.applyAll(m_buffer); }

void CFxDsp::attachWorkBuffer(SFxWorkBuffer* buffer) {
  // Pending writes hold word indices for the old buffer and would otherwise land in the new one.
  // This happens even for null, which then keeps the current buffer.
  m_queue.applyAll(m_buffer);
  if (buffer == nullptr) return;
  m_buffer = buffer;
  m_buffer->common = fxDefaultCommonArea();
}

}  // namespace audio
