/*
 * Turns text into column bytes in two stages. Glyphs are looked up by binary search and drawn,
 * with kerning, into a 128-column work buffer; then alignment picks which of its columns are
 * copied and where they land. Text wider than the destination is thus cropped according to its
 * alignment instead of being wrapped.
 */
#include "ui/core/LcdTextRenderer.h"

#include <cstring>

namespace {

// Searches the half-open range from uLow to uHigh, so the set must stay sorted by code.
const LcdGlyph* FindGlyph(const LcdGlyphSet& rkSet, uint8_t byCode) {
  size_t uLow = 0;
  size_t uHigh = rkSet.count;
  while (uLow < uHigh) {
    const size_t uMid = (uLow + uHigh) / 2;
    const uint8_t byMid = rkSet.glyphs[uMid].code;
    if (byMid == byCode) return &rkSet.glyphs[uMid];
    if (byMid < byCode)
      uLow = uMid + 1;
    else
      uHigh = uMid;
  }
  return nullptr;
}

int Kerning(const LcdKerningPair* pkPairs, size_t uPairs, uint8_t byPrevious, uint8_t byCurrent) {
  for (size_t i = 0; i < uPairs; ++i)
    if (pkPairs[i].previous == byPrevious && pkPairs[i].current == byCurrent) return pkPairs[i].adjustment;
  return 0;
}

void Draw(const LcdGlyph& rkGlyph, int nLeft, uint8_t* pbyWork) {
  // Bits 0..advance of each row, never past the row byte's 8 bits.
  const int nLastBit = rkGlyph.advance < 8 ? rkGlyph.advance : 7;
  for (int r = 0; r < rkGlyph.height && r < 8; ++r) {
    const uint8_t byRow = rkGlyph.bitmap[r];
    // Rows count down from the top: height 6 without offset fills bits 6 to 1, leaving bit 0 for
    // lowered glyphs. Rows outside the byte are dropped.
    const int nPixelBit = rkGlyph.height - r + rkGlyph.yOffset;
    if (nPixelBit < 0 || nPixelBit > 7) continue;
    for (int b = 0; b <= nLastBit; ++b) {
      if (!(byRow & (0x80 >> b))) continue;
      const int x = nLeft + rkGlyph.xOffset + b;
      // ORed in because kerning can make neighbouring glyphs overlap.
      if (x >= 0 && x < api::lcd::kWorkColumns) pbyWork[x] |= uint8_t(1u << nPixelBit);
    }
  }
}

}  // namespace

namespace api {
namespace lcd {

int renderText(const char* text, uint8_t* destination, int length, int font, int align) {
  uint8_t abyWork[kWorkColumns];
  std::memset(abyWork, 0, sizeof abyWork);
  const LcdGlyphSet& rkSet = font == 2 ? lcdSmallGlyphs() : lcdNormalGlyphs();
  size_t uPairs = 0;
  const LcdKerningPair* pkPairs = font == 1 ? lcdFont1Kerning(uPairs) : nullptr;
  if (!text || !text[0] || !destination || length <= 0) return 0;
  const unsigned char* pbyText = reinterpret_cast<const unsigned char*>(text);

  int nCursor = 0;
  for (size_t i = 0; pbyText[i]; ++i) {
    const uint8_t c = pbyText[i];
    const LcdGlyph* pkGlyph = FindGlyph(rkSet, c);
    if (!pkGlyph) continue;
    const int k = i > 0 ? Kerning(pkPairs, uPairs, pbyText[i - 1], c) : 0;
    Draw(*pkGlyph, nCursor + k, abyWork);
    nCursor += pkGlyph->advance + k;
    const uint8_t n = pbyText[i + 1];
    if (n) {
      const LcdGlyph* pkNext = FindGlyph(rkSet, n);
      const int nNext = pkNext ? pkNext->advance + Kerning(pkPairs, uPairs, c, n) : 0;
      // Stops before a glyph that would not fit, so the text ends on a whole character.
      if (nCursor + nNext >= kWorkColumns) break;
    }
  }
  const int nWidth = nCursor < 0 ? 0 : (nCursor > kWorkColumns ? kWorkColumns : nCursor);

  // The source columns of the work buffer and where they land.
  int nFrom = 0;
  int nTo = 0;
  int nCount = length;
  if (align == 1 || align == 2) {
    // With 65 columns, a centred width of 20 starts at column 22. A width of 80 gives -7, so
    // copying starts at work column 7 instead and both ends are cropped.
    const int a = align == 1 ? (length - nWidth) / 2 : length - nWidth;
    if (a > 0) {
      nTo = a;
      nCount = nWidth;
    } else {
      nFrom = -a;
    }
  }
  // Never past the work buffer nor the destination.
  if (nTo + nCount > length) nCount = length - nTo;
  if (nFrom + nCount > kWorkColumns) nCount = kWorkColumns - nFrom;
  if (nCount > 0) std::memcpy(destination + nTo, abyWork + nFrom, size_t(nCount));
  return nWidth;
}

}  // namespace lcd
}  // namespace api
