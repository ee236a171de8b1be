/*
 * Runs one mono input through an overdrive channel with wah, three-band EQ and speaker simulation,
 * and writes the same result to both outputs. Three class lanes feed the channel tick: lane 0 the
 * wah switch, lane 1 the pedal and lane 2 the output level, driven by DMod slots 0, 1 and 2. The
 * other settings are coefficients that setParam derives and queues into the state in the work
 * buffer. Their sources stay in members, from which setSampleRate builds the whole set again.
 */
#include "audio/fx/CFx006Dsp.h"

#include <cmath>

#include "audio/fx/FxParamRange.h"
#include "audio/fx/FxWriteSet.h"

namespace audio {
namespace {

const SFxParamRange kRanges[] = {
    {0.0f, 1.0f, 0.0f},      {0.0f, 1.0f, 1.0f},        {-10.0f, 10.0f, 10.0f},
    {0.0f, 1.0f, 0.0f},      {1.0f, 100.0f, 50.0f},     {0.0f, 10.0f, 5.0f},
    {0.0f, 50.0f, 10.0f},    {20.0f, 1000.0f, 100.0f},  {-18.0f, 18.0f, 12.0f},
    {300.0f, 10000.0f, 3400.0f}, {0.0f, 60.0f, 5.0f},   {-18.0f, 18.0f, 3.0f},
    {500.0f, 13000.0f, 11000.0f}, {0.0f, 60.0f, 35.0f}, {-18.0f, 18.0f, -13.0f},
    {0.0f, 50.0f, 0.0f},     {0.0f, 1.0f, 1.0f},
};

// Keeps the pole of the low cut just below 1 when the setting is 0; at 48 kHz the pole is then
// about 0.99997.
constexpr float kMinPreLowCut = 0.234f;

// Fields cross byte borders. The shift is the position of the lowest set bit of the mask, 4 for
// 0x03F0. With the first byte of a word as its high half, 0xFC in byte 0 takes bits 10 to 15 and
// 0x03F0 in word 0 takes bits 4 to 9, so they do not overlap.
const SFxConvRow kRows[] = {
    {kConvByte, 0, 0xFC, 2, 0, -1, 1.0f / 62.0f, 41, "kParamEQMid1Cutoff"},
    {kConvWord, 0, 0x03F0, 4, 32, 18, 1.0f / 36.0f, 40, "kParamEQLowGain"},
    {kConvWord, 1, 0x0FC0, 6, 0, 0, 1.0f / 49.0f, 39, "kParamEQLowCutoff"},
    {kConvWord, 2, 0x3F80, 7, 0, 0, 1.0f / 50.0f, 38, "kParamOutputLevel"},
    {kConvByte, 3, 0x1E, 1, 0, 0, 1.0f / 10.0f, 37, "kParamPreLowCut"},
    {kConvFlag, 3, 0x01, 0, 0, 0, 1.0f, 33, "kParamWahMomentary"},
    {kConvByte, 4, 0xFE, 1, 0, 0, 1.0f / 100.0f, 1, "kParamCmnDryWet"},
    {kConvFlag, 4, 0x01, 0, 0, 0, 1.0f, 48, "kParamSpeakerSimOn"},
    {kConvByte, 5, 0xFC, 2, 0, 0, 1.0f / 60.0f, 45, "kParamEQMid2Q"},
    {kConvWord, 5, 0x03F0, 4, 0, 0, 1.0f / 55.0f, 44, "kParamEQMid2Cutoff"},
    {kConvWord, 6, 0x0FC0, 6, 32, 18, 1.0f / 36.0f, 43, "kParamEQMid1Gain"},
    {kConvByte, 7, 0x3F, 0, 0, 0, 1.0f / 60.0f, 42, "kParamEQMid1Q"},
    {kConvByte, 8, 0xF8, 3, 0, 0, 1.0f / 28.0f, 4, "kParamCmnDryWetDModSource"},
    {kConvWord, 8, 0x07E0, 5, 32, 18, 1.0f / 36.0f, 46, "kParamEQMid2Gain"},
    {kConvByte, 9, 0x1F, 0, 0, 0, 1.0f / 28.0f, 24, "kParamCmnDMod2Source"},
    {kConvByte, 10, 0xF8, 3, 16, 10, 1.0f / 20.0f, 34, "kParamWahSweepRange"},
    {kConvWord, 10, 0x07C0, 6, 0, 0, 1.0f / 28.0f, 20, "kParamCmnDMod1Source"},
    {kConvByte, 11, 0x3E, 1, 0, 0, 1.0f / 28.0f, 16, "kParamCmnDMod0Source"},
    {kConvFlag, 11, 0x01, 0, 0, 0, 1.0f, 32, "kParamWahOn"},
    {kConvByte, 12, 0x7E, 1, 0, 0, 1.0f / 50.0f, 47, "kParamDirectMix"},
    {kConvFlag, 12, 0x01, 0, 0, 0, 1.0f, 35, "kParamHiGainOn"},
    {kConvByte, 13, 0xFF, 0, 0, -1, 1.0f / 99.0f, 36, "kParamDrive"},
    {kConvByte, 14, 0xFF, 0, 128, 50, 1.0f / 100.0f, 25, "kParamCmnDMod2Amount"},
    {kConvByte, 15, 0xFF, 0, 128, 100, 1.0f / 200.0f, 5, "kParamCmnDryWetDModAmount"},
};

CFx006Dsp::SState Template() {
  CFx006Dsp::SState s{};
  fxOverdriveWahDefaults(s.channel);
  return s;
}

float Gain(float db) { return std::pow(10.0f, db / 20.0f); }

// IDs 39-40 the low band, 41-43 mid 1, 44-46 mid 2.
int EqBand(int id) { return id < CFx006Dsp::kParamEQMid1Cutoff ? 0 : (id < CFx006Dsp::kParamEQMid2Cutoff ? 1 : 2); }

}  // namespace

CFx006Dsp::CFx006Dsp(SFxWorkBuffer* buffer, uint32_t queueSets)
    : CFxClassParamsDsp(buffer, queueSets, kParamClassFirst, kParamLast - kParamClassFirst + 1,
                        kRanges, fxConvTable(kRows)),
      m_state(fxClassState<SState>(workBuffer())) {
  takeDefaults();
}

void CFx006Dsp::takeDefaults() {
  takeParamDefaults();
  m_wahOn = m_prevSwitch = m_latched = 0.0f;
  m_momentary = true;
  m_hiGain = false;
  m_range = 1.0f;
  m_drive = 0.5f;
  m_level = 10.0f;
  // The Q values are those after fxOverdriveQ, not the raw 5 and 35 of the range table. The low
  // band is a shelf without Q, so its 0 is not read.
  const float cutoff[] = {100.0f, 3400.0f, 11000.0f}, q[] = {0.0f, 1.0f, 5.0f},
              gain[] = {12.0f, 3.0f, -13.0f};
  for (int b = 0; b < kOverdriveEqBands; ++b) {
    m_cutoff[b] = cutoff[b];
    m_q[b] = q[b];
    m_gainDb[b] = gain[b];
  }
  m_preLowCut = 5.0f;
  // Size minus one works as an index mask only while the ring length is a power of two.
  m_state->channel.wahMask = kWahRingFrames - 1;
}

void CFx006Dsp::process(const float* const* inputs, const SFxStereoOut* outputs, int frames,
                        int index) {
  const float* in = inputs[index];
  const SFxStereoOut out = outputs[index];
  const SFxCommonArea& a = common();
  SFxOverdriveChannel& ch = m_state->channel;
  for (int i = 0; i < frames; ++i) {
    beginFrame(uint32_t(i));
    stepClassLanes();
    const float xin = laneInput(in[i]);
    const float x = clampFinite(xin, -1.0f, 1.0f);
    const float y = ch.tick(x, a.classLanes[0], a.classLanes[1], a.classLanes[2]);
    out.left[i] = out.right[i] = finishFrame(xin, a.lanes[kLaneDryWet] * y);
  }
}

// Without a source in slot 0 the wah follows its own on/off parameter. With one, the slot value
// decides against a threshold of 0.5, either directly or as a toggle.
void CFx006Dsp::writeWahSwitch(int offset) {
  const SFxCommonArea& a = common();
  if (a.dmodSource[0] == 0) {
    m_wahTarget = m_wahOn;
  } else {
    const float now = a.dmodEffective[0];
    if (m_momentary) {
      m_wahTarget = now >= 0.5f ? 1.0f : 0.0f;
    } else {
      // Only a crossing from below 0.5 flips the latch: values 0.2, 0.8, 0.9, 0.1, 0.8 give off,
      // on, on, on, off. A repeated call with an unchanged value therefore does not toggle.
      if (m_prevSwitch < 0.5f && now >= 0.5f) m_latched = 1.0f - m_latched;
      m_wahTarget = m_latched;
    }
    // Kept in momentary mode too, so changing to toggle mode while the switch is held does not
    // count as a new press.
    m_prevSwitch = now;
  }
  writeClassLaneTarget(0, m_wahTarget, offset);
}

void CFx006Dsp::writePedal(int offset) {
  const SFxCommonArea& a = common();
  // With no source in slot 1 the pedal counts as fully down.
  const float m = a.dmodSource[1] == 0 ? 1.0f : a.dmodEffective[1];
  // A positive range rises from 0 to m_range, fast at first: range 1 at half pedal gives 0.75. A
  // zero or negative range starts at 1 and falls by the square: range -1 gives 0.75 at half and 0
  // at full pedal.
  const float p = m_range > 0.0f ? m_range * (2.0f * m - m * m) : 1.0f + m_range * m * m;
  m_pedalTarget = clampFinite(p, 0.0f, 1.0f);
  writeClassLaneTarget(1, m_pedalTarget, offset);
}

void CFx006Dsp::writeLevel(int offset) {
  const SFxCommonArea& a = common();
  const float amount = lerpParam(a.dmodAmount[2], -50.0f, 50.0f);
  // The level runs from 0 to 50, so 0.02 brings it to 0..1: the default 10 gives 0.2, and a slot
  // that adds 25 gives 0.7.
  writeClassLaneTarget(2, clampFinite((m_level + amount * a.dmodEffective[2]) * 0.02f, 0.0f, 1.0f),
                       offset);
}

void CFx006Dsp::writeDrive(int offset) {
  CFxWriteSet set(*this);
  SFxOverdriveChannel& ch = m_state->channel;
  set.add(&ch.preGain, fxDrivePreGain(m_drive, m_hiGain));
  // The post gain depends on the high-gain switch alone, and both gains share one write set so
  // that they change together.
  set.add(&ch.postGain, fxDrivePostGain(m_hiGain));
  set.queue(offset);
}

void CFx006Dsp::writeSpeakerVoicing(int offset) {
  CFxWriteSet set(*this);
  // The 10 floats fill speaker[2] and speaker[3], five coefficients each. The copy runs on from
  // the first b0, so both sections have to lie back to back in the state and in the table.
  set.add(&m_state->channel.speaker[2].b0, &m_speakerVoicing[m_hiGain][0].b0, 10);
  set.queue(offset);
}

void CFx006Dsp::writeBand(int band, int offset) {
  const float fs = common().sampleRate;
  SBiquadCoeffs c{};
  if (band == 0) {
    firstOrderShelf(kLowShelf, c, Gain(m_gainDb[0]), prewarpTan(m_cutoff[0], fs));
  } else {
    // Filled in by peakBandwidthTan and then used by the peaking design.
    float w0 = 0.0f;
    const float k = peakBandwidthTan(w0, m_cutoff[band], m_q[band], fs);
    peakingEqCoefficients(c, Gain(m_gainDb[band]), k, w0);
  }
  CFxWriteSet set(*this);
  set.addStruct(&m_state->channel.eq[band], c);
  set.queue(offset);
}

float CFx006Dsp::setParam(int id, int offset, float v) {
  if (id < kParamClassFirst) {
    const float r = CFxDsp::setParam(id, offset, v);
    // Ids 16 to 18 belong to slot 0 and 24 to 26 to slot 2. The amount 17 is left out because the
    // wah switch reads only source and value, while writeLevel also scales by its amount, 25.
    if (id == 16 || id == 18) writeWahSwitch(offset);
    else if (id == 22) writePedal(offset);
    else if (id >= 24 && id <= 26) writeLevel(offset);
    return r;
  }
  if (!storeParam(id, v)) return v;
  const float value = range(id).map(v);
  switch (id) {
    case kParamWahOn:
      m_wahOn = valueToIndex(2, 0, v) != 0 ? 1.0f : 0.0f;
      writeWahSwitch(offset);
      break;
    case kParamWahMomentary:
      m_momentary = paramSwitch(v);
      writeWahSwitch(offset);
      break;
    case kParamWahSweepRange:
      m_range = value * 0.1f;  // the pedal moves with the next slot 1 value
      break;
    case kParamHiGainOn:
      m_hiGain = paramSwitch(v);
      // Drive and speaker voicing are queued at offset 0, not at the caller's offset.
      writeDrive(0);
      writeSpeakerVoicing(0);
      break;
    case kParamDrive:
      m_drive = value * 0.01f;
      writeDrive(0);
      break;
    case kParamPreLowCut: {
      m_preLowCut = value;
      const float fs = common().sampleRate;
      // One-pole coefficient exp(-2 pi f / fs): 5 Hz at 48 kHz gives about 0.99935.
      queueFloatChange(offset, &m_state->channel.hpPole,
                       std::exp(-kFxTwoPi * std::fmax(value, kMinPreLowCut) / fs));
      break;
    }
    case kParamOutputLevel:
      m_level = value;
      writeLevel(offset);
      break;
    case kParamEQLowCutoff: case kParamEQMid1Cutoff: case kParamEQMid2Cutoff:
      m_cutoff[EqBand(id)] = value;
      writeBand(EqBand(id), offset);
      break;
    case kParamEQMid1Q: case kParamEQMid2Q:
      m_q[EqBand(id)] = fxOverdriveQ(value);
      writeBand(EqBand(id), offset);
      break;
    case kParamEQLowGain: case kParamEQMid1Gain: case kParamEQMid2Gain:
      m_gainDb[EqBand(id)] = value;
      writeBand(EqBand(id), offset);
      break;
    case kParamDirectMix:
      queueFloatChange(offset, &m_state->channel.directMix, value);
      break;
    default:
      // The speaker switch is stored as all bits for on and 0 for off.
      queueIntChange(offset, &m_state->channel.speakerOn, paramSwitch(v) ? -1 : 0);
      break;
  }
  return v;
}

float CFx006Dsp::getDefaultParam(int id) const {
  if (id == 20) return 10.0f / 27.0f;  // DMod source 10 moves the pedal
  return CFxClassParamsDsp::getDefaultParam(id);
}

void CFx006Dsp::setSampleRate(float fs) {
  CFxDsp::setSampleRate(fs);
  fs = common().sampleRate;
  SFxOverdriveChannel& ch = m_state->channel;
  // The first two sections do not depend on the high-gain switch, so they are written once per
  // rate.
  ch.speaker[0] = fxSpeakerSection(0, false, fs);
  ch.speaker[1] = fxSpeakerSection(1, false, fs);
  // Both voicings are designed ahead, so a change of the high-gain switch only copies
  // coefficients.
  for (int h = 0; h < 2; ++h)
    for (int k = 0; k < 2; ++k) m_speakerVoicing[h][k] = fxSpeakerSection(2 + k, h != 0, fs);
  // Sections 3 and 4, drive and pole too: a restarted instance plays before its next write.
  writeSpeakerVoicing(0);
  writeDrive(0);
  ch.hpPole = std::exp(-kFxTwoPi * std::fmax(m_preLowCut, kMinPreLowCut) / fs);
  writeWahSwitch(0);
  writePedal(0);
  writeLevel(0);
  for (int b = 0; b < kOverdriveEqBands; ++b) writeBand(b, 0);
  ch.wahDistance = fxWahDistance(fs);
}

void CFx006Dsp::reset() {
  CFxDsp::reset();
  // Clears the channel only; the toggle latch and the last switch value stay, so a latched wah
  // survives a reset.
  m_state->channel.clear();
}

void CFx006Dsp::applyModulationNow() {
  CFxDsp::applyModulationNow();
  // reset() clears through m_state, so it has to point at the restarted state by then.
  m_state = restartFxClassState(workBuffer(), Template());
  reset();
}

void CFx006Dsp::attachWorkBuffer(SFxWorkBuffer* buffer) {
  CFxDsp::attachWorkBuffer(buffer);
  // takeDefaults writes the ring mask through m_state, so the pointer has to be renewed before it
  // runs.
  m_state = fxClassState<SState>(workBuffer());
  takeDefaults();
}

}  // namespace audio
