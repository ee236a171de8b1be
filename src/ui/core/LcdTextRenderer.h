#pragma once
// The text renderer of the display's two dot lines (65 columns of 8 pixels): a text becomes
// column bytes (bit 7 the top pixel) in one of two built-in bitmap fonts, kerned in font 1,
// aligned left, centred or right. Characters are unsigned bytes (Latin-1 160..255 included).
#include <cstddef>
#include <cstdint>

struct LcdGlyph {
  uint8_t code;
  uint8_t advance;         // columns the cursor moves; also the last bitmap column drawn
  const uint8_t* bitmap;   // one byte per row, top row first, bit 7 the leftmost pixel
  uint8_t width;           // bitmap width in pixels (not used for drawing)
  uint8_t height;          // rows, at most 8; 0 for an empty glyph
  int8_t xOffset;          // columns added to the cursor for the bitmap
  int8_t yOffset;          // rows the glyph is raised (negative: lowered)
};

struct LcdGlyphSet {
  const LcdGlyph* glyphs;  // sorted by code
  size_t count;
  uint8_t lineHeight;
};

struct LcdKerningPair {
  uint8_t previous;
  uint8_t current;
  int8_t adjustment;
};

// The two sets: small (font 2) and normal (every other font).
const LcdGlyphSet& lcdSmallGlyphs();
const LcdGlyphSet& lcdNormalGlyphs();
// The pairs of font 1, in table order.
const LcdKerningPair* lcdFont1Kerning(size_t& count);

namespace api {
namespace lcd {

constexpr int kWorkColumns = 128;

// Renders text into the first length bytes of destination (the caller clears it first);
// align 1 centres, 2 right-aligns, anything else left-aligns. A null or empty text renders
// nothing. Returns the text's width in columns.
int renderText(const char* text, uint8_t* destination, int length, int font, int align);

}  // namespace lcd
}  // namespace api
