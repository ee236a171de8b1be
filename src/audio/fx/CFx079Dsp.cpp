/*
 * Joins an overdrive and an amp simulator in a switchable order and processes them in blocks
 * rather than sample by sample. The drive settings and the amp type are kept in the object;
 * writeStages converts them into coefficients and a voicing in the work buffer, which is what
 * process reads. The drive's output level is the exception and arrives through a lane with one
 * value per frame. Construction wipes the state first and derives afterwards, since the wipe
 * covers the coefficients too.
 */
#include "audio/fx/CFx079Dsp.h"

#include <cstring>

namespace audio {
namespace {

const SFxParamRange kRanges[] = {
    {0.0f, 1.0f, 0.0f},       {1.0f, 100.0f, 50.0f},      {0.0f, 50.0f, 10.0f},
    {20.0f, 1000.0f, 100.0f}, {-18.0f, 18.0f, 12.0f},     {20.0f, 10000.0f, 3400.0f},
    {0.0f, 60.0f, 5.0f},      {-18.0f, 18.0f, 3.0f},      {20.0f, 13000.0f, 11000.0f},
    {0.0f, 60.0f, 35.0f},     {-18.0f, 18.0f, -13.0f},    {0.0f, 2.0f, 0.0f},
    {0.0f, 1.0f, 0.0f},
};

// Byte 14 packs three parameters: 0xC0 for the amp type, 0x20 for the routing and 0x1F for a
// modulation source. The amp type's scale of 1/2 turns codes 0, 1 and 2 into 0, 0.5 and 1,
// spanning its range of 0 to 2. New fields must not overlap these masks.
const SFxConvRow kRows[] = {
    {kConvByte, 0, 0xFE, 1, 0, 0, 1.0f / 100.0f, 1, "kParamCmnDryWet"},
    {kConvWord, 0, 0x01F8, 3, 32, 18, 1.0f / 36.0f, 36, "kParamEQLowGain"},
    {kConvWord, 1, 0x07E0, 5, 0, 0, 1.0f / 49.0f, 35, "kParamEQLowCutoff"},
    {kConvWord, 2, 0x1F80, 7, 0, 0, 1.0f / 50.0f, 34, "kParamOutputLevel"},
    {kConvByte, 3, 0x7F, 0, 0, 1, 1.0f / 99.0f, 33, "kParamDrive"},
    {kConvByte, 4, 0xFC, 2, 32, 18, 1.0f / 36.0f, 39, "kParamEQMid1Gain"},
    {kConvWord, 4, 0x03C0, 6, 0, 0, 1.0f / 15.0f, 38, "kParamEQMid1Q"},
    {kConvByte, 5, 0x3F, 0, 0, 1, 1.0f / 63.0f, 37, "kParamEQMid1Cutoff"},
    {kConvByte, 6, 0xFC, 2, 32, 18, 1.0f / 36.0f, 42, "kParamEQMid2Gain"},
    {kConvWord, 6, 0x03C0, 6, 0, 0, 1.0f / 15.0f, 41, "kParamEQMid2Q"},
    {kConvByte, 7, 0x3F, 0, 0, 0, 1.0f / 55.0f, 40, "kParamEQMid2Cutoff"},
    {kConvByte, 12, 0x1F, 0, 0, 0, 1.0f / 28.0f, 16, "kParamCmnDMod0Source(ODlvl)"},
    {kConvByte, 13, 0xFE, 1, 64, 50, 1.0f / 100.0f, 17, "kParamCmnDMod0Amount(ODlvl)"},
    {kConvFlag, 13, 0x01, 0, 0, 0, 1.0f, 32, "kParamHiGainOn"},
    {kConvByte, 14, 0xC0, 6, 0, 0, 1.0f / 2.0f, 43, "kParamAmpType"},
    {kConvFlag, 14, 0x20, 0, 0, 0, 1.0f, 44, "kParamRouting"},
    {kConvByte, 14, 0x1F, 0, 0, 0, 1.0f / 28.0f, 4, "kParamCmnDryWetDModSource"},
    {kConvByte, 15, 0xFF, 0, 128, 100, 1.0f / 200.0f, 5, "kParamCmnDryWetDModAmount"},
};

constexpr int kLevelLane = 1;

}  // namespace

CFx079Dsp::CFx079Dsp(SFxWorkBuffer* buffer, uint32_t queueSets)
    : CFxChainDsp(buffer, queueSets, kRanges, kParamLast - kParamClassFirst + 1,
                  fxConvTable(kRows)) {
  useDriveLevel(m_drive, kLevelLane);
  restartState();
  deriveAll();
}

void CFx079Dsp::restartState() { std::memset(&st(), 0, sizeof(SState)); }

void CFx079Dsp::writeStages(int offset) {
  SState& s = st();
  CFxWriteSet set(*this);
  m_drive.write(set, s.drive, fs());
  // The whole voicing goes into the state together with the drive coefficients and the flag, so
  // the audio code never looks at m_ampType.
  set.addStruct(&s.voicing, fxAmpVoicing(m_ampType));
  set.add(&s.ampFirst, paramSwitch(normalised(kParamRouting)) ? kChainFlagOn : 0);
  set.queue(offset);
}

void CFx079Dsp::deriveAll() {
  writeStages(0);
  writeDriveLevel(0);
}

float CFx079Dsp::setClassParam(int id, int offset, float v) {
  const float x = value(id);
  if (id == kParamOutputLevel) {
    m_drive.set(id - kParamHiGainOn, x);
    writeDriveLevel(offset);
    return v;
  }
  // The routing id is above kParamAmpType and matches neither branch; writeStages picks it up from
  // the stored value. Drive ids become indices 0 to 10, for example kParamEQMid2Gain 42 - 32 = 10.
  if (id == kParamAmpType) m_ampType = fxAmpType(x);
  else if (id < kParamAmpType) m_drive.set(id - kParamHiGainOn, x);
  writeStages(offset);
  if (id == kParamHiGainOn || id == kParamRouting) return paramSwitch(v) ? 1.0f : 0.0f;
  return v;
}

void CFx079Dsp::process(const float* const* inputs, const SFxStereoOut* outputs, int frames,
                        int index) {
  SState& s = st();
  runChainBlocks(inputs[index], outputs[index], frames,
                 [&](const float* x, float* y, const SFxLaneFrames& lanes, int first, int n) {
                   float g[kFxChunkFrames];
                   // Lane values are indexed by frame from the start of the lanes, hence first +
                   // i, while g starts at zero for this block. With first = 64, g[0] comes from
                   // lane frame 64. The block length n must not exceed kFxChunkFrames, the size of
                   // g.
                   for (int i = 0; i < n; ++i) g[i] = lanes.classLanes[first + i][kLevelLane];
                   fxChainSeriesBlock(
                       s.ampFirst != 0, x, y, n, s.ampOut, s.driveOut,
                       [&](float* v, int m) {
                         s.amp.runBlock(s.voicing, v, m);
                         // The gain of four is part of the amp stage, so it applies in both
                         // routings, before the distortion or at the end of the chain.
                         for (int i = 0; i < m; ++i) v[i] *= 4.0f;
                       },
                       [&](float* v, int m) { s.drive.runBlock(v, g, m); });
                 });
}

void CFx079Dsp::reset() {
  CFxDsp::reset();
  SState& s = st();
  s.drive.clear();
  // Only the amp's running state is replaced. The voicing and ampFirst are kept, so the effect can
  // go on without a new writeStages.
  s.amp = SFxAmpChannel{};
  s.driveOut = s.ampOut = 0.0f;
}

}  // namespace audio
