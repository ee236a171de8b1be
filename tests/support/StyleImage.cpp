/*
 * Encodes a style resource byte by byte, low byte first, into one growing vector whose indices
 * serve as addresses. Build writes a zeroed header with defaults, overwrites the records of the
 * given elements, then appends the decoder pool and the variator pool. The stream helpers make the
 * packs that go into decoder and control streams, and FourElementStyle combines them into a style
 * ready for Build. Handles in that style are positions in its lists, so the order of the pushes
 * matters.
 */
#include "support/StyleImage.h"

#include <cstring>

namespace StyleImage {

namespace {

constexpr uint32_t kdwHeader = 4;
constexpr uint32_t kdwHeaderSize = 3980;
constexpr uint32_t kdwElements = 80;
constexpr uint32_t kdwElementSize = 260;

void Put8(TBytes& rab, uint8_t by) { rab.push_back(by); }
void Put16(TBytes& rab, uint16_t w) {
  rab.push_back(static_cast<uint8_t>(w));
  rab.push_back(static_cast<uint8_t>(w >> 8));
}
void Put32(TBytes& rab, uint32_t dw) {
  for (int n = 0; n < 4; ++n) rab.push_back(static_cast<uint8_t>(dw >> (8 * n)));
}
void Set16(TBytes& rab, uint32_t dwAt, uint16_t w) {
  rab[dwAt] = static_cast<uint8_t>(w);
  rab[dwAt + 1] = static_cast<uint8_t>(w >> 8);
}
void Set32(TBytes& rab, uint32_t dwAt, uint32_t dw) {
  for (int n = 0; n < 4; ++n) rab[dwAt + n] = static_cast<uint8_t>(dw >> (8 * n));
}
// Pads relative to index 0, so the result is aligned in memory only if the image itself starts on
// a 4-byte boundary.
void Align(TBytes& rab) {
  while (rab.size() % 4) rab.push_back(0);
}
// Aligns and writes a class id; answers where the id lies.
uint32_t ClassId(TBytes& rab, uint16_t wId) {
  Align(rab);
  const uint32_t dwAt = static_cast<uint32_t>(rab.size());
  Put16(rab, wId);
  return dwAt;
}

// wAs picks the layout instead of the decoder's own class, because class 15 wraps a class 1 body.
// The stream is not padded: after 5 stream bytes the chord starts at offset 13 of the body.
void PutDecoderBody(TBytes& rab, const SDecoder& rtDec, uint16_t wAs) {
  Put32(rab, static_cast<uint32_t>(rtDec.m_abyStream.size()));
  Put32(rab, rtDec.m_dwLength);
  rab.insert(rab.end(), rtDec.m_abyStream.begin(), rtDec.m_abyStream.end());
  if (wAs == 1) Put32(rab, rtDec.m_dwChord);
}

uint32_t PutDecoder(TBytes& rab, const SDecoder& rtDec) {
  const uint32_t dwAt = ClassId(rab, rtDec.m_wClassId);
  if (rtDec.m_wClassId == 15) {
    // The nested object has its own aligned id, which lies 4 bytes after the outer one.
    ClassId(rab, 1);
    PutDecoderBody(rab, rtDec, 1);
    Put8(rab, rtDec.m_byScriptTable);
  } else {
    PutDecoderBody(rab, rtDec, rtDec.m_wClassId);
  }
  return dwAt;
}

// A pool: class id 10, block size, block, count, fill, offsets. The block's objects are
// written by fnPut at their final addresses, so their alignment is that of the resource.
template <typename TItem, typename TPut>
uint32_t PutPool(TBytes& rab, const std::vector<TItem>& ratItems, TPut fnPut, std::vector<uint32_t>& radwAt) {
  const uint32_t dwPool = ClassId(rab, 10);
  const uint32_t dwSizeAt = static_cast<uint32_t>(rab.size());
  // Holds the place of the block size, which is patched below because the padding between objects
  // is not known yet.
  Put32(rab, 0);
  const uint32_t dwBlock = static_cast<uint32_t>(rab.size());
  std::vector<uint32_t> adwOffsets;
  for (const TItem& rtItem : ratItems) {
    const uint32_t dwAt = fnPut(rab, rtItem);
    radwAt.push_back(dwAt);
    // Offsets count from the block's first byte, which need not be aligned. In Build the first
    // pool's id lies at 3984, its size at 3986 and its block at 3990; the first object aligns to
    // 3992, so its offset is 2.
    adwOffsets.push_back(dwAt - dwBlock);
  }
  // Must come before the count is written, so that the size covers just the objects and the
  // padding in front of them.
  Set32(rab, dwSizeAt, static_cast<uint32_t>(rab.size()) - dwBlock);
  Put32(rab, static_cast<uint32_t>(ratItems.size()));
  Align(rab);
  for (uint32_t dwOffset : adwOffsets) Put32(rab, dwOffset);
  return dwPool;
}

uint32_t PutVariator(TBytes& rab, const SVariator& rtVar) {
  const uint32_t dwAt = ClassId(rab, 6);
  // The control track is stored as a nested class 0 decoder, so no chord follows its stream.
  PutDecoder(rab, SDecoder{0, rtVar.m_dwLength, rtVar.m_abyControl, 0, 0});
  // The count is a single byte, so a variator can hold at most 255 patterns.
  Put8(rab, static_cast<uint8_t>(rtVar.m_atPatterns.size()));
  for (const SPatternRef& rtPat : rtVar.m_atPatterns) {
    ClassId(rab, rtPat.m_wClassId);
    Put8(rab, rtPat.m_byTrack);
    Put16(rab, rtPat.m_hDecoder);
  }
  return dwAt;
}

// Writes in place, so the vector must already have its full header size.
void PutDefaultHeader(TBytes& rab) {
  const uint32_t dwBase = kdwHeader;
  for (int t = 0; t < 8; ++t) Set32(rab, dwBase + 48 + 4 * t, 4);
  // The 15 records end exactly with the header: 80 + 15 * 260 = 3980.
  for (int k = 0; k < 15; ++k) {
    const uint32_t dwElem = dwBase + kdwElements + kdwElementSize * k;
    rab[dwElem] = 0xFF;
    rab[dwElem + 1] = 4;
    rab[dwElem + 2] = 2;
    for (int t = 0; t < 8; ++t) {
      rab[dwElem + 92 + 2 * t] = 0;
      rab[dwElem + 93 + 2 * t] = 127;
      rab[dwElem + 108 + 4 * t] = 100;
      Set32(rab, dwElem + 212 + 4 * t, 4);
    }
    // All six handles start as 0xFFFF; Build replaces only the first one, and only for elements
    // the style has.
    for (int n = 0; n < 6; ++n) Set16(rab, dwElem + 140 + 2 * n, 0xFFFF);
  }
}

}  // namespace

TBytes Build(const SStyle& rtStyle, SLayout* ptLayout) {
  SLayout tLayout;
  TBytes ab;
  Put16(ab, 8);
  Put16(ab, 0);
  ab.resize(kdwHeader + kdwHeaderSize, 0);
  PutDefaultHeader(ab);
  for (const SElement& rtElem : rtStyle.m_atElements) {
    // The type selects the record and must be 0 to 14: type 4 starts at 4 + 80 + 4 * 260 = 1124.
    // If a type is given twice, the later element wins.
    const uint32_t dwElem = kdwHeader + kdwElements + kdwElementSize * rtElem.m_nType;
    ab[dwElem] = static_cast<uint8_t>(rtElem.m_nType);
    ab[dwElem + 1] = rtElem.m_byNumerator;
    ab[dwElem + 2] = rtElem.m_byDenomExponent;
    Set16(ab, dwElem + 140, rtElem.m_hChoVar);
  }
  tLayout.m_dwDecoderPool = PutPool(ab, rtStyle.m_atDecoders, PutDecoder, tLayout.m_adwDecoders);
  tLayout.m_dwChoVarPool = PutPool(ab, rtStyle.m_atVariators, PutVariator, tLayout.m_adwVariators);
  tLayout.m_dwSize = static_cast<uint32_t>(ab.size());
  if (ptLayout) *ptLayout = tLayout;
  return ab;
}

// Writes 7-bit groups, highest first, with bit 7 set in each one, the last included: 384 gives
// 0x83 0x80. Zero gives no bytes at all, so the next pack follows directly.
TBytes Delta(uint32_t dwTicks) {
  TBytes ab;
  if (dwTicks == 0) return ab;
  uint8_t abyGroups[5];
  int n = 0;
  while (dwTicks) {
    abyGroups[n++] = static_cast<uint8_t>(0x80 | (dwTicks & 0x7F));
    dwTicks >>= 7;
  }
  while (n) ab.push_back(abyGroups[--n]);
  return ab;
}

TBytes Concat(std::initializer_list<TBytes> atParts) {
  TBytes ab;
  for (const TBytes& rab : atParts) ab.insert(ab.end(), rab.begin(), rab.end());
  return ab;
}

TBytes EndOfTrack(uint32_t dwDelta) { return Concat({Delta(dwDelta), TBytes{0x09, 0x2F, 0x00, 0x80}}); }

TBytes NoteDur(uint32_t dwDelta, uint8_t byKey, uint8_t byVelocity, uint32_t dwDuration, int nTrackStep) {
  // Above 8191 the duration is kept in units of 16 ticks with bit 13 set, and the remainder is
  // lost: 10008 becomes 0x2000 | 625, split below into 0x44 and 0x71. The quotient must stay below
  // 0x2000, so 131071 is the longest duration that fits.
  const uint32_t dwD = dwDuration > 8191 ? (0x2000 | (dwDuration / 16)) : dwDuration;
  TBytes ab = Delta(dwDelta);
  // A track step of 0 still counts as given; only a negative one selects the short form.
  ab.push_back(nTrackStep < 0 ? 0x07 : 0x47);
  if (nTrackStep >= 0) ab.push_back(static_cast<uint8_t>(nTrackStep));
  return Concat({ab, TBytes{byKey, byVelocity, static_cast<uint8_t>(dwD >> 7), static_cast<uint8_t>(dwD & 0x7F), 0xC0}});
}

SStyle FourElementStyle() {
  SStyle tStyle;
  const uint32_t kdwMeasure = 1536;
  const uint32_t kdwCMajor = 0x00000000;  // type 0, root C, bass C
  const int anTypes[] = {0, 4, 6, 8};
  for (int n = 0; n < 4; ++n) {
    // Each element pushes three decoders, in the order drum, bass, chord, so element 2 owns
    // handles 6, 7 and 8.
    const uint16_t hBase = static_cast<uint16_t>(3 * n);
    // The deltas of each stream add up to one measure, here 384 + 1152 = 1536, to match the
    // decoder's length.
    const TBytes abyDrum = Concat({NoteDur(0, 36, 100, 96, 9), NoteDur(384, 38, 90, 96),
                                   EndOfTrack(kdwMeasure - 384)});
    const TBytes abyBass = Concat({NoteDur(0, static_cast<uint8_t>(36 + n), 100, 768, 2), EndOfTrack(kdwMeasure)});
    const TBytes abyChord = Concat({TBytes{0x41, 0x03, 0x3C, 0x64}, TBytes{0x01, 0x40, 0x64},
                                    Delta(768), TBytes{0x00, 0x3C, 0xC0}, TBytes{0x00, 0x40, 0xC0},
                                    EndOfTrack(kdwMeasure - 768)});
    tStyle.m_atDecoders.push_back(SDecoder{9, kdwMeasure, abyDrum, 0, 0});
    tStyle.m_atDecoders.push_back(SDecoder{1, kdwMeasure, abyBass, kdwCMajor, 0});
    tStyle.m_atDecoders.push_back(SDecoder{1, kdwMeasure, abyChord, kdwCMajor, 0});
    // Control track: level 100, start the three patterns at tick 0, end after one measure.
    const TBytes abyControl = Concat({TBytes{0x09, 0x7E, 0x00, 0x02, 0x02, 0x64},
                                      TBytes{0x09, 0x7E, 0x00, 0x04, 0x03, 0x00, 0x00, 0x00},
                                      TBytes{0x09, 0x7E, 0x00, 0x04, 0x03, 0x01, 0x00, 0x00},
                                      TBytes{0x09, 0x7E, 0x00, 0x04, 0x03, 0x02, 0x00, 0x00},
                                      EndOfTrack(kdwMeasure)});
    tStyle.m_atVariators.push_back(SVariator{kdwMeasure, abyControl,
                                             {SPatternRef{3, 0, hBase}, SPatternRef{4, 2, static_cast<uint16_t>(hBase + 1)},
                                              SPatternRef{5, 3, static_cast<uint16_t>(hBase + 2)}}});
    // Handle n is the variator pushed just above, as each turn adds exactly one.
    tStyle.m_atElements.push_back(SElement{anTypes[n], 4, 2, static_cast<uint16_t>(n)});
  }
  return tStyle;
}

// Rounds up to whole words and adds one, so 5 bytes take 3 words and even an empty image has
// storage behind Data(). Size() still gives the exact byte count.
CAlignedImage::CAlignedImage(const TBytes& rabyBytes)
    : m_adwStore((rabyBytes.size() + 3) / 4 + 1, 0), m_dwSize(static_cast<uint32_t>(rabyBytes.size())) {
  if (!rabyBytes.empty()) std::memcpy(m_adwStore.data(), rabyBytes.data(), rabyBytes.size());
}

}  // namespace StyleImage
