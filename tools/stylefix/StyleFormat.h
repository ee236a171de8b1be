// Stored layout of a style resource, as the fixture builder writes it. Kept apart from
// the engine's own headers on purpose: the fixtures are an independent encoding of the
// format, so a misreading in the engine shows up as a test failure instead of being
// copied into the data.
#pragma once

#include <cstdint>

namespace stylefix {

// Class ids of the serialised objects a style resource holds.
enum EClassId : uint16_t {
  clsDecProp = 0,          // control-track decoder of a chord variation
  clsDecPropChord = 1,     // pattern decoder with a reference chord
  clsPatMappedInstr = 3,   // drum / percussion pattern player
  clsPatBass = 4,
  clsPatAccomp = 5,
  clsVariator = 6,         // chord variation
  clsStyle = 8,
  clsDecProp2 = 9,         // pattern decoder without a reference chord
  clsSerializedObjPool = 10,
  clsPatGuitar = 14,
  clsDecGtrAdvancer = 15,  // guitar decoder: an embedded clsDecPropChord object + script table id
};

// Style elements, indexed as in the header's element array.
enum EStyElem : uint8_t {
  elemVariation1 = 0, elemVariation2, elemVariation3, elemVariation4,
  elemIntro1 = 4, elemIntro2,
  elemFill1 = 6, elemFill2,
  elemEnding1 = 8, elemEnding2,
  elemBreak = 10,
  elemCountIn = 11,
  elemEnding3 = 12,
  elemFill3 = 13, elemFill4,
  elemUndefined = 0xFF,
};
constexpr unsigned kNumElements = 15;

// The eight style tracks, in the order of every per-track array.
enum EStyTrack : uint8_t {
  trkDrum = 0, trkPercussion, trkBass, trkAccomp1, trkAccomp2, trkAccomp3, trkAccomp4, trkAccomp5,
};
constexpr unsigned kNumTracks = 8;

constexpr unsigned kNumChordTypes = 24;
constexpr unsigned kNumChoVarSlots = 6;
constexpr unsigned kMaxPatterns = 63;
constexpr uint16_t kNoHandle = 0xFFFF;
constexpr uint32_t kNoChord = 0xFF000000u;

// Offsets inside the resource and its 3980-byte header.
constexpr uint32_t kResHeaderOffset = 4;  // after the 2-byte class id and 2 bytes of fill
constexpr uint32_t kHeaderSize = 3980;
constexpr uint32_t kElementSize = 260;

namespace hdr {
constexpr uint32_t kGlueNotesMode = 0;     // 8 x 32-bit
constexpr uint32_t kTensionEnable = 32;    // 8 x 8-bit
constexpr uint32_t kDrumRemapEnable = 40;  // 8 x 8-bit
constexpr uint32_t kTransposeEnable = 48;  // 8 x 32-bit
constexpr uint32_t kElements = 80;         // 15 x 260
}  // namespace hdr

namespace elem {
constexpr uint32_t kType = 0;
constexpr uint32_t kNumerator = 1;
constexpr uint32_t kDenomExp = 2;
constexpr uint32_t kChordTable = 3;          // 24 x 8-bit
constexpr uint32_t kNTT = 28;                // 8 x 32-bit
constexpr uint32_t kNTTMode = 60;            // 8 x 32-bit
constexpr uint32_t kKeyRange = 92;           // 8 x {low, high}
constexpr uint32_t kTrackPreset = 108;       // 8 x {expression, bank MSB, bank LSB, program}
constexpr uint32_t kChoVar = 140;            // 6 x 16-bit handle
constexpr uint32_t kChangeMode = 152;        // 32-bit
constexpr uint32_t kVelocityOffset = 156;    // 8 x signed 8-bit
constexpr uint32_t kTimingSpread = 164;      // 8 x 8-bit
constexpr uint32_t kCapo = 172;              // 8 x signed 8-bit
constexpr uint32_t kStringRangeFirst = 180;  // 8 x 32-bit
constexpr uint32_t kStringRangeSecond = 212; // 8 x 32-bit
constexpr uint32_t kReserved = 244;          // 15 bytes + 1 byte padding, written 0
}  // namespace elem

// Absolute offset of element e's first byte in a resource.
constexpr uint32_t ElementOffset(unsigned e) {
  return kResHeaderOffset + hdr::kElements + kElementSize * e;
}

// Pattern event stream.
namespace pack {
constexpr uint8_t kTrackFollows = 0x40;  // header bit 6
constexpr uint8_t kCodeMask = 0x1F;
constexpr uint8_t kEndFlag = 0x80;       // delta-byte marker, and end-of-pack flag on last bytes
}  // namespace pack

enum EPackCode : uint8_t {
  codeNoteOff = 0, codeNoteOn = 1, codeKeyPressure = 2, codeCtrlChange = 3, codePrgChange = 4,
  codeChnPressure = 5, codePitchBend = 6, codeNote = 7, codeModeMsg = 8, codeMeta = 9,
  codeSysEx = 10, codeSoundOff = 12, codeSoundOn = 13, codeSound = 14,
  codeExtension = 30, codeStopMark = 31,
};

enum ESysExPack : uint8_t { sxWholeMsg = 0, sxStartMsg = 1, sxContMsg = 2, sxEndMsg = 3 };

constexpr uint8_t kMetaEndOfTrack = 0x2F;
constexpr uint8_t kMetaTempo = 0x51;
constexpr uint8_t kMetaEngine = 0x7E;  // engine meta: first data byte selects what it means
constexpr uint8_t kEngineMetaEnd = 1;
constexpr uint8_t kEngineMetaLevel = 2;
constexpr uint8_t kEngineMetaStartPattern = 3;
constexpr uint8_t kEngineMetaPausePattern = 4;

constexpr uint32_t kMaxPlainDuration = 0x1FFF;           // 8191 ticks, stored as is
constexpr uint32_t kMaxScaledDuration = 0x1FFF * 16;     // 131056 ticks, stored in steps of 16
constexpr uint32_t kMaxPackLength = 0x3FFF;              // meta / SysEx payload: two 7-bit groups

constexpr uint32_t kTicksPerQuarter = 384;
constexpr uint32_t MeasureTicks(unsigned numerator, unsigned denomExp) {
  return numerator * (1536u >> denomExp);
}

}  // namespace stylefix
