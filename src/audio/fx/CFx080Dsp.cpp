/*
 * Combines an overdrive with a chorus/flanger in either order. Parameter changes go through
 * setClassParam into the drive or chorus settings, and writeStages queues the resulting
 * coefficients together with the routing and polarity flags. process ticks both stages for each
 * sample whichever order is chosen, and passes audio between them through driveOut and chorusOut,
 * which keep their values from one call to the next. The drive level travels separately in a class
 * lane.
 */
#include "audio/fx/CFx080Dsp.h"

#include <cstring>

namespace audio {
namespace {

// One row for each id from 32 to 50, in enum order, because the constructor passes the count but
// no ids. The mid cutoffs start at 300 and 500 here, against 20 in CFx079Dsp.cpp, so the tables
// are not interchangeable.
const SFxParamRange kRanges[] = {
    {0.0f, 1.0f, 0.0f},        {1.0f, 100.0f, 50.0f},      {0.0f, 50.0f, 10.0f},
    {20.0f, 1000.0f, 100.0f},  {-18.0f, 18.0f, 12.0f},     {300.0f, 10000.0f, 3400.0f},
    {0.0f, 60.0f, 5.0f},       {-18.0f, 18.0f, 3.0f},      {500.0f, 13000.0f, 11000.0f},
    {0.0f, 60.0f, 35.0f},      {-18.0f, 18.0f, -13.0f},    {1.0f, 230.0f, 25.0f},
    {0.0f, 1.0f, 0.0f},        {0.0f, 115.0f, 0.0f},       {0.0f, 100.0f, 50.0f},
    {-100.0f, 100.0f, -50.0f}, {-100.0f, 100.0f, 50.0f},   {0.0f, 1.0f, 0.0f},
    {0.0f, 1.0f, 0.0f},
};

// With the lower-numbered byte on top in word rows, the masks use up all the bits of bytes 0 to
// 15, so widening one field means moving others. Feedback and balance are centred on code 64: (64
// - 64 + 50) / 100 = 0.5, which is zero in a range of -100 to 100.
const SFxConvRow kRows[] = {
    {kConvByte, 0, 0xFC, 2, 0, 1, 1.0f / 63.0f, 37, "kParamEQMid1Cutoff"},
    {kConvWord, 0, 0x03F0, 4, 32, 18, 1.0f / 36.0f, 36, "kParamEQLowGain"},
    {kConvWord, 1, 0x0FC0, 6, 0, 0, 1.0f / 49.0f, 35, "kParamEQLowCutoff"},
    {kConvByte, 2, 0x3F, 0, 0, 0, 1.0f / 50.0f, 34, "kParamOutputLevel"},
    {kConvByte, 3, 0xFE, 1, 0, 1, 1.0f / 99.0f, 33, "kParamDrive"},
    {kConvFlag, 3, 0x01, 0, 0, 0, 1.0f, 32, "kParamHiGainOn"},
    {kConvByte, 4, 0xF8, 3, 0, 0, 1.0f / 28.0f, 4, "kParamCmnDryWetDModSource"},
    {kConvWord, 4, 0x07F0, 4, 64, 50, 1.0f / 100.0f, 48, "kParamChoFlngWetDry"},
    {kConvWord, 5, 0x0FE0, 5, 64, 50, 1.0f / 100.0f, 47, "kParamFFeedback"},
    {kConvWord, 6, 0x1FC0, 6, 0, 0, 1.0f / 115.0f, 45, "kParamFDelayTime"},
    {kConvByte, 7, 0x3F, 0, 32, 18, 1.0f / 36.0f, 42, "kParamEQMid2Gain"},
    {kConvByte, 8, 0xFC, 2, 0, 0, 1.0f / 55.0f, 40, "kParamEQMid2Cutoff"},
    {kConvWord, 8, 0x03F0, 4, 32, 18, 1.0f / 36.0f, 39, "kParamEQMid1Gain"},
    {kConvByte, 9, 0x0F, 0, 0, 0, 1.0f / 15.0f, 38, "kParamEQMid1Q"},
    {kConvByte, 10, 0xFE, 1, 0, 0, 1.0f / 100.0f, 1, "kParamCmnDryWet"},
    {kConvFlag, 10, 0x01, 0, 0, 0, 1.0f, 44, "kParamFLFOWaveform"},
    {kConvFlag, 11, 0x80, 0, 0, 0, 1.0f, 50, "kParamRouting"},
    {kConvFlag, 11, 0x40, 0, 0, 0, 1.0f, 49, "kParamFOutputMode"},
    {kConvByte, 11, 0x3F, 0, 0, 0, 1.0f / 50.0f, 46, "kParamFDepth"},
    {kConvByte, 12, 0xFE, 1, 64, 50, 1.0f / 100.0f, 17, "kParamCmnDMod0Amount(ODlvl)"},
    {kConvWord, 12, 0x01F0, 4, 0, 0, 1.0f / 28.0f, 16, "kParamCmnDMod0Source(ODlvl)"},
    {kConvByte, 13, 0x0F, 0, 0, 0, 1.0f / 15.0f, 41, "kParamEQMid2Q"},
    {kConvByte, 14, 0xFF, 0, 0, 1, 1.0f / 229.0f, 43, "kParamFLFOFreq"},
    {kConvByte, 15, 0xFF, 0, 128, 100, 1.0f / 200.0f, 5, "kParamCmnDryWetDModAmount"},
};

constexpr int kLevelLane = 1;

}  // namespace

CFx080Dsp::CFx080Dsp(SFxWorkBuffer* buffer, uint32_t queueSets)
    : CFxChainDsp(buffer, queueSets, kRanges, kParamLast - kParamClassFirst + 1,
                  fxConvTable(kRows)) {
  useDriveLevel(m_drive, kLevelLane);
  restartState();
  deriveAll();
}

void CFx080Dsp::restartState() { std::memset(&st(), 0, sizeof(SState)); }

void CFx080Dsp::writeStages(int offset) {
  SState& s = st();
  CFxWriteSet set(*this);
  m_drive.write(set, s.drive, fs());
  m_chorus.write(set, s.chorus, fs());
  set.add(&s.driveFirst, paramSwitch(normalised(kParamRouting)) ? kChainFlagOn : 0);
  // The flag is the opposite of the switch: with output mode off, its default, the tap is
  // subtracted. Freshly wiped state therefore means no inversion until this write has arrived.
  set.add(&s.invert, paramSwitch(normalised(kParamFOutputMode)) ? 0 : kChainFlagOn);
  set.queue(offset);
}

void CFx080Dsp::deriveAll() {
  writeStages(0);
  writeDriveLevel(0);
}

float CFx080Dsp::setClassParam(int id, int offset, float v) {
  const float x = value(id);
  // Ids up to 42 belong to the drive and 43 to 48 to the chorus, each counted from zero. Output
  // mode and routing match neither and reach the state only through writeStages.
  if (id <= kParamEQMid2Gain) {
    m_drive.set(id - kParamHiGainOn, x);
    if (id == kParamOutputLevel) {
      writeDriveLevel(offset);
      return v;
    }
  } else if (id <= kParamChoFlngWetDry) {
    m_chorus.set(id - kParamFLFOFreq, x);
  }
  writeStages(offset);
  switch (id) {
    case kParamHiGainOn: case kParamFLFOWaveform: case kParamFOutputMode: case kParamRouting:
      return paramSwitch(v) ? 1.0f : 0.0f;
    default: return v;
  }
}

void CFx080Dsp::process(const float* const* inputs, const SFxStereoOut* outputs, int frames,
                        int index) {
  const SFxCommonArea& a = common();
  SState& s = st();
  runChain(inputs[index], outputs[index], frames, [&](float x) {
    const bool driveFirst = s.driveFirst != 0;
    // Both inputs are picked before either output is overwritten, which is what makes the second
    // stage use the previous sample. With driveFirst set, the chorus gets the old driveOut and the
    // drive gets x; otherwise the drive gets the old chorusOut and the chorus gets x.
    const float c = driveFirst ? s.driveOut : x;
    const float o = driveFirst ? x : s.chorusOut;
    s.driveOut = s.drive.tick(o, a.classLanes[kLevelLane]);
    const float t = s.chorus.tap(c);
    s.chorusOut = s.chorus.mix(c, t);
    // The inversion touches only the returned mix: a tap of 0.2 enters as -0.2 here, while
    // chorusOut above was mixed with +0.2. With the drive last, invert has no effect.
    return driveFirst ? s.chorus.mix(c, s.invert != 0 ? -t : t) : s.driveOut;
  });
}

void CFx080Dsp::reset() {
  CFxDsp::reset();
  SState& s = st();
  s.drive.clear();
  s.chorus.clear();
  s.chorusOut = s.driveOut = 0.0f;
}

void CFx080Dsp::advanceCounters(uint32_t frames) {
  SFxChainChorus& c = st().chorus;
  c.ring.writePos += frames;
  // Equals adding the increment once per frame: an increment of 3 over 64 frames moves the phase
  // by 192.
  c.phase += c.increment * frames;
}

}  // namespace audio
