#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ui/core/LcdTextRenderer.h"

namespace {
using Columns = std::vector<uint8_t>;

Columns Render(const char* psz, int nFont, int nAlign, int nLength = 65, uint8_t byFill = 0) {
  Columns v(size_t(nLength), byFill);
  api::lcd::renderText(psz, v.data(), nLength, nFont, nAlign);
  return v;
}
int FirstInked(const Columns& v) {
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i]) return int(i);
  return -1;
}
}  // namespace

TEST(LcdTextRendererTest, BothFontsCompleteAndSorted) {
  struct SSet {
    const LcdGlyphSet* m_pkSet;
    std::vector<int> m_vCodes;
    int m_nLineHeight;
  };
  std::vector<int> vNormal = {0};
  std::vector<int> vSmall;
  for (int c = 32; c < 128; ++c) vNormal.push_back(c), vSmall.push_back(c);
  vNormal.push_back(160);
  for (int c = 160; c < 256; ++c) vSmall.push_back(c);
  for (const SSet& rk : {SSet{&lcdNormalGlyphs(), vNormal, 12}, SSet{&lcdSmallGlyphs(), vSmall, 6}}) {
    ASSERT_EQ(rk.m_vCodes.size(), rk.m_pkSet->count);
    EXPECT_EQ(rk.m_nLineHeight, rk.m_pkSet->lineHeight);
    for (size_t i = 0; i < rk.m_pkSet->count; ++i) {
      const LcdGlyph& g = rk.m_pkSet->glyphs[i];
      EXPECT_EQ(rk.m_vCodes[i], g.code);  // every code, ascending
      EXPECT_LE(g.width, 8);
      EXPECT_LE(g.height, 8);
      EXPECT_NE(nullptr, g.bitmap);
      // Printable characters draw something; the blanks draw nothing but move the cursor.
      const bool bBlank = g.code == 0 || g.code == 32 || g.code == 160;
      EXPECT_EQ(bBlank, g.height == 0) << int(g.code);
      if (g.code != 0) {
        EXPECT_GT(g.advance, 0) << int(g.code);
      }
    }
  }
  size_t uPairs = 0;
  lcdFont1Kerning(uPairs);
  EXPECT_EQ(42u, uPairs);
}

TEST(LcdTextRendererTest, EmptyOrNullTextLeavesTheDestinationAsTheCallerLeftIt) {
  for (int nAlign : {0, 1, 2})
    for (const char* psz : {static_cast<const char*>(nullptr), ""}) {
      EXPECT_EQ(Columns(65, 0xAA), Render(psz, 1, nAlign, 65, 0xAA));
    }
}

TEST(LcdTextRendererTest, KerningOfFontOneMovesTheSecondGlyph) {
  // "AT": the T stands one column further left than in font 3 (same glyphs, no pairs).
  const Columns vA = Render("A", 3, 0);
  const Columns vT = Render("T", 3, 0);
  const int nAdvanceA = lcdNormalGlyphs().glyphs['A' - 31].advance;  // codes 0, 32.. in order
  Columns vExpected = vA;
  for (int i = 0; i + nAdvanceA - 1 < 65; ++i) vExpected[size_t(i + nAdvanceA - 1)] |= vT[size_t(i)];
  EXPECT_EQ(vExpected, Render("AT", 1, 0));
  EXPECT_NE(Render("AT", 3, 0), Render("AT", 1, 0));
  // (space)E moves right by one; no pair applies to the first character.
  EXPECT_EQ(FirstInked(Render(" E", 3, 0)) + 1, FirstInked(Render(" E", 1, 0)));
  EXPECT_EQ(Render("T", 3, 0), Render("T", 1, 0));
}

TEST(LcdTextRendererTest, AlignmentCases) {
  // Widths in font 3: H advances 6, . advances 3, I advances 4.
  struct SCase {
    std::string m_sText;
    int m_nWidth;
    int m_nAlign;
    int m_nFirstColumn;
  };
  const SCase kaCases[] = {
      {std::string(10, 'H') + "I", 64, 1, 0},  // (65 - 64) / 2 = 0: the a <= 0 branch
      {std::string(10, 'H') + ".", 63, 1, 1},
      {"H", 6, 1, 29},
      {"H", 6, 2, 59},
      {"H", 6, 0, 0},
  };
  for (const SCase& rk : kaCases) {
    SCOPED_TRACE(rk.m_sText + " align " + std::to_string(rk.m_nAlign));
    Columns v(65, 0);
    EXPECT_EQ(rk.m_nWidth, api::lcd::renderText(rk.m_sText.c_str(), v.data(), 65, 3, rk.m_nAlign));
    EXPECT_EQ(rk.m_nFirstColumn, FirstInked(v));
  }
}

TEST(LcdTextRendererTest, WideTextsShowTheirStartEndOrMiddleAndStopBeforeColumn128) {
  const std::string sWide(15, 'H');  // 90 columns
  const Columns vWhole = Render(sWide.c_str(), 3, 0, 128);
  EXPECT_EQ(Columns(vWhole.begin(), vWhole.begin() + 65), Render(sWide.c_str(), 3, 0));
  EXPECT_EQ(Columns(vWhole.begin() + 25, vWhole.begin() + 90), Render(sWide.c_str(), 3, 2));
  EXPECT_EQ(Columns(vWhole.begin() + 12, vWhole.begin() + 77), Render(sWide.c_str(), 3, 1));  // (65 - 90) / 2 = -12
  // 21 H reach column 126; the 22nd would pass 128 and is not drawn.
  Columns v(128, 0);
  EXPECT_EQ(126, api::lcd::renderText(std::string(30, 'H').c_str(), v.data(), 128, 3, 0));
  EXPECT_EQ(v, Render(std::string(21, 'H').c_str(), 3, 0, 128));
}

TEST(LcdTextRendererTest, CharactersOutsideTheSetAreSkippedAndLatinOneIsFound) {
  EXPECT_EQ(Render("AB", 1, 0), Render("A\xC8" "B", 1, 0));  // 200 is not in the normal set
  EXPECT_NE(Columns(65, 0), Render("\xE9", 2, 0));          // but é is in the small set
  EXPECT_NE(Render("e", 2, 0), Render("\xE9", 2, 0));
  // Small capitals stand in bits 1..5; normal capitals in 1..7, descenders reach bit 0.
  uint8_t byOr = 0;
  for (uint8_t by : Render("EH", 2, 0)) byOr |= by;
  EXPECT_EQ(0x3E, byOr);
  byOr = 0;
  for (uint8_t by : Render("EH", 3, 0)) byOr |= by;
  EXPECT_EQ(0xFE, byOr);
  byOr = 0;
  for (uint8_t by : Render("gjpqy", 3, 0)) byOr |= by;
  EXPECT_EQ(0x01, byOr & 0x01);
}
