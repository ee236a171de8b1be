#pragma once
// The display's fonts as the panel shows them: every character as the dot columns it lights on
// a display line (bit 7 the top pixel, bit 0 the descender row) from where it is drawn, and the
// columns the text moves on after it. The table is written at build time from the drawings in
// tools/lcdfont/make-lcd-fonts.py, the same drawings the instrument's fonts come from.
#include <cstddef>
#include <cstdint>

namespace hostboard {

struct PanelGlyph {
  uint8_t code;
  uint8_t advance;  // columns to the next character's draw position, before kerning
  uint8_t width;    // columns lit from the draw position: 0 for a blank
  uint8_t columns[8];
};

struct PanelGlyphSet {
  const PanelGlyph* glyphs;  // sorted by code
  size_t count;
};

// Font 1 moves the second character of these pairs by the adjustment.
struct PanelKerningPair {
  uint8_t previous;
  uint8_t current;
  int8_t adjustment;
};

extern const PanelGlyphSet kPanelNormalGlyphs;  // codes 0, 32..127, 160: fonts 1 and 3
extern const PanelGlyphSet kPanelSmallGlyphs;   // codes 32..127, 160..255: font 2
extern const PanelKerningPair* const kPanelFont1Kerning;
extern const size_t kPanelFont1KerningCount;

}  // namespace hostboard
