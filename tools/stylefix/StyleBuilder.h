// Readable description of a style resource and its encoder. A style is built from
// decoders (one pattern stream each, in the decoder pool), chord variations (a control
// track and the patterns that play decoders, in the chord-variation pool) and the header
// (per-track words and the 15 style elements, which name their chord variations by handle).
// Build() checks the description and writes the resource bytes; the layout it reports
// lets tests find and damage single fields.
#pragma once

#include "stylefix/PatternStream.h"
#include "stylefix/StyleFormat.h"

#include <array>
#include <cstdint>
#include <vector>

namespace stylefix {

// The kinds of style track, each a pattern player class paired with its decoder class.
enum class EPatKind {
  Drum,    // CPatMappedInstr with a CDecProp2 decoder
  Bass,    // CPatBass with a CDecPropChord decoder
  Accomp,  // CPatAccomp with a CDecPropChord decoder
  Guitar,  // CPatGuitar with a CDecGtrAdvancer decoder
};

uint16_t PatternClassOf(EPatKind eKind);
uint16_t DecoderClassOf(EPatKind eKind);

// A chord word: root and bass pitch class 0-11, chord type 0-23, tension bits 0-5.
uint32_t MakeChord(uint8_t byRoot, uint8_t byType, uint8_t byBass, uint8_t byTension = 0);

struct SDecoderDesc {
  uint16_t wClassId = clsDecProp2;  // clsDecProp, clsDecProp2, clsDecPropChord or clsDecGtrAdvancer
  CPatternStream oStream{0};
  uint32_t dwReferenceChord = kNoChord;  // chord decoders only
  uint8_t byScriptTableId = 0;           // guitar decoders only
};

struct SPatternDesc {
  uint16_t wClassId = clsPatAccomp;
  uint8_t byTrack = trkAccomp1;  // logical style track 0-7
  uint16_t hDecoder = kNoHandle;
};

struct SChoVarDesc {
  CPatternStream oControl{0};  // meta events only; its length is the chord variation's
  std::vector<SPatternDesc> atPatterns;
};

struct STrackPreset {
  uint8_t byExpression = 100;
  uint8_t byBankMsb = 0;
  uint8_t byBankLsb = 0;
  uint8_t byProgram = 0;
};

struct SKeyRange {
  uint8_t byLow = 0;
  uint8_t byHigh = 127;
};

// One style element; the defaults are those of an element in a default header.
struct SElementDesc {
  uint8_t byType = elemUndefined;  // set by CStyleBuilder::Element
  uint8_t byNumerator = 4;
  uint8_t byDenomExp = 2;
  std::array<uint8_t, kNumChordTypes> abyChordTable{};  // chord type -> chord-variation slot 0-5
  std::array<uint32_t, kNumTracks> adwNTT{};
  std::array<uint32_t, kNumTracks> adwNTTMode{};
  std::array<SKeyRange, kNumTracks> atKeyRange{};
  std::array<STrackPreset, kNumTracks> atTrackPreset{};
  std::array<uint16_t, kNumChoVarSlots> ahChoVar{kNoHandle, kNoHandle, kNoHandle,
                                                 kNoHandle, kNoHandle, kNoHandle};
  uint32_t dwChangeMode = 0;
  std::array<int8_t, kNumTracks> acVelocityOffset{};
  std::array<uint8_t, kNumTracks> abyTimingSpread{};
  std::array<int8_t, kNumTracks> acCapo{};
  std::array<uint32_t, kNumTracks> adwStringRangeFirst{};
  std::array<uint32_t, kNumTracks> adwStringRangeSecond{4, 4, 4, 4, 4, 4, 4, 4};
};

struct SHeaderDesc {
  std::array<uint32_t, kNumTracks> adwGlueNotesMode{};
  std::array<uint8_t, kNumTracks> abyTensionEnable{};
  std::array<uint8_t, kNumTracks> abyDrumRemapEnable{};
  std::array<uint32_t, kNumTracks> adwTransposeEnable{4, 4, 4, 4, 4, 4, 4, 4};
};

// Where the parts of a serialised object pool lie (offsets from the resource start).
struct SPoolLayout {
  uint32_t dwClassId = 0;     // the pool's class id
  uint32_t dwBlockSize = 0;   // the 32-bit block size N
  uint32_t dwBlock = 0;       // first byte of the object block
  uint32_t dwCount = 0;       // the 32-bit object count
  uint32_t dwOffsetTable = 0; // first 32-bit offset
  std::vector<uint32_t> adwObjects;  // class id of each object
  uint32_t dwEnd = 0;         // just after the offset table
};

struct SDecoderLayout {
  uint32_t dwClassId = 0;
  uint32_t dwDataLength = 0;  // N of the stream (for a guitar decoder: of its embedded decoder)
  uint32_t dwStream = 0;      // first stream byte
  uint32_t dwStreamSize = 0;
};

struct SChoVarLayout {
  uint32_t dwClassId = 0;
  SDecoderLayout tControl;
  uint32_t dwPatternCount = 0;         // the count byte
  std::vector<uint32_t> adwPatterns;   // class id of each pattern
};

struct SStyleLayout {
  uint32_t dwSize = 0;
  SPoolLayout tDecoderPool;
  std::vector<SDecoderLayout> atDecoders;
  SPoolLayout tChoVarPool;
  std::vector<SChoVarLayout> atChoVars;
};

class CStyleBuilder {
 public:
  SHeaderDesc& Header() { return m_tHeader; }
  // Makes element e present (its type byte becomes e) and returns it for editing.
  SElementDesc& Element(EStyElem eElem);
  // Makes element e absent again, as in a default header (its chord variations stay in the pool).
  void RemoveElement(EStyElem eElem);
  const SElementDesc& ElementAt(unsigned uElem) const { return m_atElements.at(uElem); }

  uint16_t AddDecoder(SDecoderDesc tDecoder);
  uint16_t AddChoVar(SChoVarDesc tChoVar);
  SChoVarDesc& ChoVar(uint16_t hChoVar) { return m_atChoVars.at(hChoVar); }
  const SDecoderDesc& Decoder(uint16_t hDecoder) const { return m_atDecoders.at(hDecoder); }
  const SChoVarDesc& ChoVarAt(uint16_t hChoVar) const { return m_atChoVars.at(hChoVar); }
  uint16_t DecoderCount() const { return static_cast<uint16_t>(m_atDecoders.size()); }
  uint16_t ChoVarCount() const { return static_cast<uint16_t>(m_atChoVars.size()); }

  // Convenience: adds a decoder of the kind's class for the stream and a pattern that plays
  // it on the track to the chord variation; returns the decoder handle.
  uint16_t AddPattern(SChoVarDesc& rtChoVar, EPatKind eKind, uint8_t byTrack, CPatternStream oStream,
                      uint32_t dwReferenceChord = kNoChord, uint8_t byScriptTableId = 0);

  // Checks the description (std::invalid_argument names what is wrong) and writes the resource.
  std::vector<uint8_t> Build(SStyleLayout* ptLayout = nullptr) const;

  // A control track that starts patterns 0..n-1 at tick 0 and ends at dwLength.
  static CPatternStream StartAllControlTrack(uint32_t dwLength, unsigned uNumPatterns);

 private:
  void Validate() const;

  SHeaderDesc m_tHeader;
  std::array<SElementDesc, kNumElements> m_atElements{};
  std::vector<SDecoderDesc> m_atDecoders;
  std::vector<SChoVarDesc> m_atChoVars;
};

}  // namespace stylefix
