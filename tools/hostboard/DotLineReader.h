#pragma once
// Reads a dot line of the panel's display back as text: finds the characters of the display's
// fonts (hostboard/PanelGlyphs.h) whose dots, laid out as the fonts space them, light exactly
// the line's dots. A character cut by the line's edge counts when what is left of it can be no
// other; leading and trailing blanks do not show.
#include <cstddef>
#include <cstdint>
#include <string>

namespace hostboard {

struct DotLineText {
  bool isText = false;  // false: dots that no text of the fonts lights (a bar, a test picture)
  int font = 0;         // 1 (normal, kerned), 3 (normal), 2 (small); 0 when no text or dark
  std::string text;     // UTF-8; empty for a dark line
};

DotLineText readDotLine(const uint8_t* pbyColumns, size_t uCount);

// The columns as one row of characters: ' ' dark, '#' four or more dots lit, '.' fewer.
std::string dotLinePicture(const uint8_t* pbyColumns, size_t uCount);

}  // namespace hostboard
