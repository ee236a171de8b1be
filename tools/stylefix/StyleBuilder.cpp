/*
 * Checks a style description and serialises it into one run of bytes: class id, header with its
 * elements, decoder pool, chord-variation pool. Elements name chord variations and patterns name
 * decoders by index into two vectors that only grow, so a handle keeps its meaning once given out.
 * Build runs Validate before writing anything, and the writing helpers rely on it for their
 * narrowing casts. They all append to one CByteWriter whose size is the current offset, so the
 * order of the calls is the format itself. The same offsets are noted in the layout structures
 * along the way.
 */
#include "stylefix/StyleBuilder.h"

#include "stylefix/ByteWriter.h"

#include <stdexcept>
#include <string>

namespace stylefix {

namespace {

// Faults in the caller's description end here as std::invalid_argument, while CheckFit throws
// std::logic_error when the encoder disagrees with its own size constants.
void Require(bool bCondition, const std::string& rkText) {
  if (!bCondition) {
    throw std::invalid_argument("CStyleBuilder::Build - " + rkText);
  }
}

std::string Numbered(const char* pkszWhat, unsigned uIndex) {
  return std::string(pkszWhat) + " " + std::to_string(uIndex);
}

bool IsChordDecoder(uint16_t wClassId) { return wClassId == clsDecPropChord; }

// A chord word holds the type in bits 24-31, the bass in 16-19, the root in 8-11 and the tension
// in 0-5. kNoChord is accepted before the fields are looked at, so it need not satisfy their
// ranges.
bool IsValidChord(uint32_t dwChord) {
  if (dwChord == kNoChord) {
    return true;
  }
  const uint32_t dwTension = dwChord & 0x3F;
  const uint32_t dwRoot = (dwChord >> 8) & 0xF;
  const uint32_t dwBass = (dwChord >> 16) & 0xF;
  const uint32_t dwType = dwChord >> 24;
  // The gaps between the fields must be clear. 0x00001700 would read as root 7, but bit 12 is set,
  // so the word is refused.
  const uint32_t dwZeroBits = dwChord & 0x00F0F0C0u;
  // A tension below 48 means bits 4 and 5 are not both set: 0x2F passes, 0x30 does not.
  return dwZeroBits == 0 && dwTension < 48 && dwRoot < 12 && dwBass < 12 &&
         dwType < kNumChordTypes;
}

void CheckFit(const CByteWriter& rkWriter, uint32_t dwStart, uint32_t dwSize, const char* pkszWhat) {
  if (rkWriter.Size() - dwStart != dwSize) {
    throw std::logic_error(std::string("CStyleBuilder::Build - ") + pkszWhat + " size mismatch");
  }
}

// Fields go out one by one, without regard to how the compiler lays out SElementDesc. A field
// added or moved here changes the format for each element, absent ones included, since those are
// written with their defaults.
void WriteElement(CByteWriter& rWriter, const SElementDesc& rkElem) {
  const uint32_t dwStart = rWriter.Size();
  rWriter.PutByte(rkElem.byType);
  rWriter.PutByte(rkElem.byNumerator);
  rWriter.PutByte(rkElem.byDenomExp);
  for (uint8_t byIndex : rkElem.abyChordTable) rWriter.PutByte(byIndex);
  // The three leading bytes and the 24 table entries make 27, so this byte brings the NTT words to
  // offset 28, a multiple of four.
  rWriter.PutByte(0);
  for (uint32_t dwNTT : rkElem.adwNTT) rWriter.PutDWord(dwNTT);
  for (uint32_t dwMode : rkElem.adwNTTMode) rWriter.PutDWord(dwMode);
  for (const SKeyRange& rkRange : rkElem.atKeyRange) {
    rWriter.PutByte(rkRange.byLow);
    rWriter.PutByte(rkRange.byHigh);
  }
  for (const STrackPreset& rkPreset : rkElem.atTrackPreset) {
    rWriter.PutByte(rkPreset.byExpression);
    rWriter.PutByte(rkPreset.byBankMsb);
    rWriter.PutByte(rkPreset.byBankLsb);
    rWriter.PutByte(rkPreset.byProgram);
  }
  for (uint16_t hChoVar : rkElem.ahChoVar) rWriter.PutWord(hChoVar);
  rWriter.PutDWord(rkElem.dwChangeMode);
  // Negative offsets are stored in two's complement, so -3 becomes 0xFD.
  for (int8_t cOffset : rkElem.acVelocityOffset) rWriter.PutByte(static_cast<uint8_t>(cOffset));
  for (uint8_t bySpread : rkElem.abyTimingSpread) rWriter.PutByte(bySpread);
  for (int8_t cCapo : rkElem.acCapo) rWriter.PutByte(static_cast<uint8_t>(cCapo));
  for (uint32_t dwFirst : rkElem.adwStringRangeFirst) rWriter.PutDWord(dwFirst);
  for (uint32_t dwSecond : rkElem.adwStringRangeSecond) rWriter.PutDWord(dwSecond);
  rWriter.PutZeros(16);  // reserved and padding
  // With 8 tracks, 6 slots and 24 chord types the fields take 244 bytes and the zeros 16, 260 in
  // all.
  CheckFit(rWriter, dwStart, kElementSize, "element");
}

void WriteHeader(CByteWriter& rWriter, const SHeaderDesc& rkHeader,
                 const std::array<SElementDesc, kNumElements>& rkatElements) {
  const uint32_t dwStart = rWriter.Size();
  for (uint32_t dwMode : rkHeader.adwGlueNotesMode) rWriter.PutDWord(dwMode);
  for (uint8_t byEnable : rkHeader.abyTensionEnable) rWriter.PutByte(byEnable);
  for (uint8_t byEnable : rkHeader.abyDrumRemapEnable) rWriter.PutByte(byEnable);
  for (uint32_t dwEnable : rkHeader.adwTransposeEnable) rWriter.PutDWord(dwEnable);
  // Elements carry no index of their own position, so all of them are written, present or not, to
  // keep each at a fixed offset.
  for (const SElementDesc& rkElem : rkatElements) WriteElement(rWriter, rkElem);
  CheckFit(rWriter, dwStart, kHeaderSize, "header");
}

// Class id and body of a stream decoder (CDecProp, CDecProp2, CDecPropChord); the caller
// has aligned the writer.
SDecoderLayout WriteStreamDecoder(CByteWriter& rWriter, uint16_t wClassId,
                                  const CPatternStream& rkStream, uint32_t dwReferenceChord) {
  SDecoderLayout tLayout;
  tLayout.dwClassId = rWriter.Size();
  rWriter.PutWord(wClassId);
  // The stream is encoded before anything more is written because its byte count has to stand in
  // front of it.
  const std::vector<uint8_t> abyStream = rkStream.Encode();
  tLayout.dwDataLength = rWriter.Size();
  rWriter.PutDWord(static_cast<uint32_t>(abyStream.size()));
  // This is the pattern's length in ticks, independent of the byte count above.
  rWriter.PutDWord(rkStream.Length());
  tLayout.dwStream = rWriter.Size();
  tLayout.dwStreamSize = static_cast<uint32_t>(abyStream.size());
  rWriter.PutBytes(abyStream);
  // A guitar decoder gets its chord here too, because WriteDecoder passes the class of the
  // embedded decoder and not its own.
  if (IsChordDecoder(wClassId)) {
    rWriter.PutDWord(dwReferenceChord);  // directly after the stream, no fill
  }
  return tLayout;
}

// A guitar decoder is a wrapper: its own class id, fill, a whole chord decoder, then the script
// table id. The other classes are plain stream decoders.
SDecoderLayout WriteDecoder(CByteWriter& rWriter, const SDecoderDesc& rkDecoder) {
  if (rkDecoder.wClassId != clsDecGtrAdvancer) {
    return WriteStreamDecoder(rWriter, rkDecoder.wClassId, rkDecoder.oStream,
                              rkDecoder.dwReferenceChord);
  }
  const uint32_t dwClassId = rWriter.Size();
  rWriter.PutWord(clsDecGtrAdvancer);
  rWriter.Align4();  // the embedded decoder is a complete serialised object
  SDecoderLayout tLayout =
      WriteStreamDecoder(rWriter, clsDecPropChord, rkDecoder.oStream, rkDecoder.dwReferenceChord);
  rWriter.PutByte(rkDecoder.byScriptTableId);
  // The layout came back describing the embedded decoder. Only the class id is moved to the
  // wrapper, so that it matches the object offset recorded by the pool; length and stream still
  // point inside.
  tLayout.dwClassId = dwClassId;
  return tLayout;
}

// Writes the class id, the control track as an embedded decoder, the pattern count and then the
// patterns, which hold handles and not the decoders themselves.
SChoVarLayout WriteChoVar(CByteWriter& rWriter, const SChoVarDesc& rkChoVar) {
  SChoVarLayout tLayout;
  tLayout.dwClassId = rWriter.Size();
  rWriter.PutWord(clsVariator);
  rWriter.Align4();
  tLayout.tControl = WriteStreamDecoder(rWriter, clsDecProp, rkChoVar.oControl, kNoChord);
  tLayout.dwPatternCount = rWriter.Size();
  // Validate allows at most 63 patterns, so the count fits its byte.
  rWriter.PutByte(static_cast<uint8_t>(rkChoVar.atPatterns.size()));
  for (const SPatternDesc& rkPattern : rkChoVar.atPatterns) {
    // A pattern takes five bytes, so three bytes of fill follow it before the next: class ids at
    // 100, 108, 116. The last one gets no fill here.
    rWriter.Align4();
    tLayout.adwPatterns.push_back(rWriter.Size());
    rWriter.PutWord(rkPattern.wClassId);
    rWriter.PutByte(rkPattern.byTrack);
    rWriter.PutWord(rkPattern.hDecoder);
  }
  return tLayout;
}

// A serialised object pool: class id, block size N, the object block (each object aligned
// on the address), the count, fill, and the offset table. Each offset points at the
// object's class id, past its alignment fill, so that seeking there and aligning again
// does not move.
template <typename TWriteObject>
SPoolLayout WritePool(CByteWriter& rWriter, uint32_t dwCount, TWriteObject fWriteObject) {
  SPoolLayout tLayout;
  rWriter.Align4();
  tLayout.dwClassId = rWriter.Size();
  rWriter.PutWord(clsSerializedObjPool);
  tLayout.dwBlockSize = rWriter.Size();
  // The block size is not known until the objects are written, so a zero holds its place and is
  // patched below.
  rWriter.PutDWord(0);
  // The block starts right after the size, six bytes past an aligned class id, so the first object
  // needs two bytes of fill. With the class id at 100 the size is at 102, the block at 106 and the
  // first object at 108, which gives it offset 2.
  tLayout.dwBlock = rWriter.Size();
  for (uint32_t dwIndex = 0; dwIndex < dwCount; ++dwIndex) {
    rWriter.Align4();
    tLayout.adwObjects.push_back(rWriter.Size());
    fWriteObject(dwIndex);
  }
  // N counts the fill in front of the objects but none after the last one. An empty pool has N 0,
  // count 0 and an empty offset table.
  rWriter.PatchDWord(tLayout.dwBlockSize, rWriter.Size() - tLayout.dwBlock);
  tLayout.dwCount = rWriter.Size();
  rWriter.PutDWord(dwCount);
  rWriter.Align4();
  tLayout.dwOffsetTable = rWriter.Size();
  for (uint32_t dwObject : tLayout.adwObjects) rWriter.PutDWord(dwObject - tLayout.dwBlock);
  tLayout.dwEnd = rWriter.Size();
  return tLayout;
}

}  // namespace

uint16_t PatternClassOf(EPatKind eKind) {
  switch (eKind) {
    case EPatKind::Drum: return clsPatMappedInstr;
    case EPatKind::Bass: return clsPatBass;
    case EPatKind::Accomp: return clsPatAccomp;
    case EPatKind::Guitar: return clsPatGuitar;
  }
  // Reached only by a value cast to EPatKind from outside its enumerators.
  throw std::invalid_argument("PatternClassOf - unknown pattern kind");
}

// Must agree with PatternClassOf, since Validate checks the pairing: bass and accompaniment need
// the decoder that stores a reference chord, guitar needs its own.
uint16_t DecoderClassOf(EPatKind eKind) {
  switch (eKind) {
    case EPatKind::Drum: return clsDecProp2;
    case EPatKind::Bass:
    case EPatKind::Accomp: return clsDecPropChord;
    case EPatKind::Guitar: return clsDecGtrAdvancer;
  }
  throw std::invalid_argument("DecoderClassOf - unknown pattern kind");
}

// Packs the fields in the layout IsValidChord reads: root 7, type 2, bass 11 and no tension give
// 0x020B0700.
uint32_t MakeChord(uint8_t byRoot, uint8_t byType, uint8_t byBass, uint8_t byTension) {
  const uint32_t dwChord = (static_cast<uint32_t>(byType) << 24) |
                           (static_cast<uint32_t>(byBass & 0xF) << 16) |
                           (static_cast<uint32_t>(byRoot & 0xF) << 8) | (byTension & 0x3Fu);
  // The raw arguments are tested as well because the masks hide an overflow: root 16 would be
  // packed as 0 and pass IsValidChord. The type is not masked, so the check of the word covers it.
  if (byRoot > 11 || byBass > 11 || byTension >= 48 || !IsValidChord(dwChord)) {
    throw std::invalid_argument("MakeChord - root, bass, type or tension out of range");
  }
  return dwChord;
}

// Asking for an element is enough to make it present, so use ElementAt just to look. A second call
// keeps earlier edits and sets only the type again.
SElementDesc& CStyleBuilder::Element(EStyElem eElem) {
  if (eElem >= kNumElements) {
    throw std::invalid_argument("CStyleBuilder::Element - no such element");
  }
  m_atElements[eElem].byType = eElem;
  return m_atElements[eElem];
}

void CStyleBuilder::RemoveElement(EStyElem eElem) {
  // Element supplies the range check and marks the element present for a moment; the assignment
  // then resets the type along with all other fields.
  Element(eElem) = SElementDesc{};
}

uint16_t CStyleBuilder::AddDecoder(SDecoderDesc tDecoder) {
  // Stopping at this size keeps kNoHandle from ever being given out as a real handle.
  if (m_atDecoders.size() >= kNoHandle) {
    throw std::invalid_argument("CStyleBuilder::AddDecoder - decoder pool full");
  }
  m_atDecoders.push_back(std::move(tDecoder));
  return static_cast<uint16_t>(m_atDecoders.size() - 1);
}

// Growing the vector can move its contents, so a reference taken from ChoVar must be fetched again
// after this call.
uint16_t CStyleBuilder::AddChoVar(SChoVarDesc tChoVar) {
  if (m_atChoVars.size() >= kNoHandle) {
    throw std::invalid_argument("CStyleBuilder::AddChoVar - chord-variation pool full");
  }
  m_atChoVars.push_back(std::move(tChoVar));
  return static_cast<uint16_t>(m_atChoVars.size() - 1);
}

// Only the decoder goes into a pool here. The pattern is added to the caller's chord variation,
// which still has to be passed to AddChoVar unless it came from ChoVar. Track and chord are not
// checked until Build.
uint16_t CStyleBuilder::AddPattern(SChoVarDesc& rtChoVar, EPatKind eKind, uint8_t byTrack,
                                   CPatternStream oStream, uint32_t dwReferenceChord,
                                   uint8_t byScriptTableId) {
  SDecoderDesc tDecoder;
  tDecoder.wClassId = DecoderClassOf(eKind);
  tDecoder.oStream = std::move(oStream);
  tDecoder.dwReferenceChord = dwReferenceChord;
  tDecoder.byScriptTableId = byScriptTableId;
  const uint16_t hDecoder = AddDecoder(std::move(tDecoder));
  rtChoVar.atPatterns.push_back(SPatternDesc{PatternClassOf(eKind), byTrack, hDecoder});
  return hDecoder;
}

// Pattern numbers are positions in atPatterns, so the variation must end up with at least
// uNumPatterns patterns or Validate refuses the control track.
CPatternStream CStyleBuilder::StartAllControlTrack(uint32_t dwLength, unsigned uNumPatterns) {
  CPatternStream oControl(dwLength);
  for (unsigned uPattern = 0; uPattern < uNumPatterns; ++uPattern) {
    oControl.StartPattern(0, static_cast<uint8_t>(uPattern));
  }
  return oControl;
}

// Stops at the first fault. Decoders come first, then chord variations, then elements, each group
// being referred to by the next.
void CStyleBuilder::Validate() const {
  for (unsigned uDec = 0; uDec < m_atDecoders.size(); ++uDec) {
    const SDecoderDesc& rkDec = m_atDecoders[uDec];
    const std::string kName = Numbered("decoder", uDec);
    const uint16_t wClass = rkDec.wClassId;
    Require(wClass == clsDecProp || wClass == clsDecProp2 || wClass == clsDecPropChord ||
                wClass == clsDecGtrAdvancer,
            kName + ": not a decoder class");
    // A decoder description whose stream was never set has length 0 and is caught here.
    Require(rkDec.oStream.Length() > 0, kName + ": pattern length 0");
    const bool bHasChord = wClass == clsDecPropChord || wClass == clsDecGtrAdvancer;
    // WriteStreamDecoder would drop such a chord without a word, so it is refused instead.
    Require(bHasChord || rkDec.dwReferenceChord == kNoChord,
            kName + ": reference chord on a decoder that stores none");
    Require(IsValidChord(rkDec.dwReferenceChord), kName + ": reference chord out of range");
    Require(wClass == clsDecGtrAdvancer || rkDec.byScriptTableId == 0,
            kName + ": script table id on a decoder that stores none");
  }
  for (unsigned uCv = 0; uCv < m_atChoVars.size(); ++uCv) {
    const SChoVarDesc& rkCv = m_atChoVars[uCv];
    const std::string kName = Numbered("chord variation", uCv);
    Require(rkCv.oControl.Length() > 0, kName + ": length 0");
    Require(rkCv.oControl.HoldsOnlyMeta(), kName + ": control track holds non-meta events");
    Require(rkCv.atPatterns.size() <= kMaxPatterns, kName + ": more than 63 patterns");
    for (const SExpectedList& rkList : rkCv.oControl.ExpectedLists()) {
      for (const SExpectedEvent& rkEvent : rkList.aEvents) {
        // Only start and pause events of the engine's own meta type carry a pattern number, in
        // their second data byte; other events pass unchecked. The test for empty data must come
        // before the first byte is read.
        const bool bPatternEvent = rkEvent.byMetaType == kMetaEngine && !rkEvent.abyData.empty() &&
                                   (rkEvent.abyData[0] == kEngineMetaStartPattern ||
                                    rkEvent.abyData[0] == kEngineMetaPausePattern);
        if (bPatternEvent) {
          Require(rkEvent.abyData.size() >= 2 && rkEvent.abyData[1] < rkCv.atPatterns.size(),
                  kName + ": control track names a pattern it does not hold");
        }
      }
    }
    for (unsigned uPat = 0; uPat < rkCv.atPatterns.size(); ++uPat) {
      const SPatternDesc& rkPat = rkCv.atPatterns[uPat];
      const std::string kPatName = kName + ", " + Numbered("pattern", uPat);
      Require(rkPat.byTrack < kNumTracks, kPatName + ": track above 7");
      // Require throws, so the lookup below never indexes outside the pool.
      Require(rkPat.hDecoder < m_atDecoders.size(), kPatName + ": decoder handle outside the pool");
      const uint16_t wDec = m_atDecoders[rkPat.hDecoder].wClassId;
      switch (rkPat.wClassId) {
        case clsPatMappedInstr:
          // Looser than AddPattern, which always pairs drums with clsDecProp2: any decoder class
          // but the guitar one is accepted.
          Require(wDec != clsDecGtrAdvancer, kPatName + ": drum pattern on a guitar decoder");
          break;
        case clsPatBass:
        case clsPatAccomp:
          Require(wDec == clsDecPropChord, kPatName + ": needs a decoder with a reference chord");
          break;
        case clsPatGuitar:
          Require(wDec == clsDecGtrAdvancer, kPatName + ": guitar pattern needs a guitar decoder");
          break;
        default:
          Require(false, kPatName + ": not a pattern class");
      }
    }
  }
  bool bAnyElement = false;
  for (unsigned uElem = 0; uElem < kNumElements; ++uElem) {
    const SElementDesc& rkElem = m_atElements[uElem];
    const std::string kName = Numbered("element", uElem);
    // Absent elements are skipped, so their fields are written without being checked.
    if (rkElem.byType == elemUndefined) {
      continue;
    }
    bAnyElement = true;
    // The type can be changed through the reference Element returns, so it is compared with the
    // index again.
    Require(rkElem.byType == uElem, kName + ": type differs from its index");
    Require(rkElem.byNumerator >= 1, kName + ": numerator 0");
    Require(rkElem.byDenomExp <= 10, kName + ": denominator exponent above 10");
    for (uint16_t hChoVar : rkElem.ahChoVar) {
      Require(hChoVar == kNoHandle || hChoVar < m_atChoVars.size(),
              kName + ": chord-variation handle outside the pool");
    }
    // Every chord type must lead to a filled slot. The table defaults to zeros, so filling slot 0
    // alone is enough for a simple element. The range test comes first because the entry indexes
    // ahChoVar.
    for (uint8_t bySlot : rkElem.abyChordTable) {
      Require(bySlot < kNumChoVarSlots, kName + ": chord-table entry above 5");
      Require(rkElem.ahChoVar[bySlot] != kNoHandle, kName + ": chord table selects an empty slot");
    }
    for (unsigned uTrk = 0; uTrk < kNumTracks; ++uTrk) {
      Require(rkElem.adwNTT[uTrk] < 4, kName + ": NTT table above 3");
      Require(rkElem.adwNTTMode[uTrk] <= 1, kName + ": NTT mode above 1");
      Require(rkElem.atKeyRange[uTrk].byLow <= rkElem.atKeyRange[uTrk].byHigh &&
                  rkElem.atKeyRange[uTrk].byHigh < 0x80,
              kName + ": key range not within 0-127");
    }
  }
  Require(bAnyElement, "no element present");
}

// Changes nothing in the builder, so it can be called again after further edits.
std::vector<uint8_t> CStyleBuilder::Build(SStyleLayout* ptLayout) const {
  Validate();
  CByteWriter oWriter;
  SStyleLayout tLayout;
  oWriter.PutWord(clsStyle);
  oWriter.PutZeros(2);  // the reader aligns to 4 before the header
  WriteHeader(oWriter, m_tHeader, m_atElements);
  tLayout.tDecoderPool = WritePool(oWriter, static_cast<uint32_t>(m_atDecoders.size()),
                                   [&](uint32_t dwIndex) {
                                     // Objects are written in index order, so entry i here belongs
                                     // to handle i and to adwObjects[i] of the pool.
                                     tLayout.atDecoders.push_back(
                                         WriteDecoder(oWriter, m_atDecoders[dwIndex]));
                                   });
  tLayout.tChoVarPool = WritePool(oWriter, static_cast<uint32_t>(m_atChoVars.size()),
                                  [&](uint32_t dwIndex) {
                                    tLayout.atChoVars.push_back(
                                        WriteChoVar(oWriter, m_atChoVars[dwIndex]));
                                  });
  tLayout.dwSize = oWriter.Size();
  // The layout is handed over only after all writing has succeeded, so an exception leaves the
  // caller's copy as it was.
  if (ptLayout != nullptr) {
    *ptLayout = std::move(tLayout);
  }
  return oWriter.Release();
}

}  // namespace stylefix
