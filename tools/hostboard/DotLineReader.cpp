#include "hostboard/DotLineReader.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "hostboard/PanelGlyphs.h"

namespace hostboard {
namespace {

constexpr int kNone = -1;            // no character before the first
constexpr int kMostCut = 7;          // columns of a character that the left edge may hide
constexpr long kMostPlacements = 200000;  // a search that long is no text

struct Font {
  int number;
  const PanelGlyphSet& set;
  bool kerned;
};

// One character placed on the line: drawn from column at, after that many blanks.
struct Placed {
  const PanelGlyph* glyph;
  int at;
  int blanks;
};

// A depth-first search over the characters that fit, left to right; columns left of the next
// character's draw position must be lit exactly, since no later character reaches back there.
class Reader {
 public:
  Reader(const Font& rkFont, const uint8_t* pbyLine, int nColumns)
      : m_rkFont(rkFont), m_pbyLine(pbyLine), m_nColumns(nColumns), m_vLit(size_t(nColumns), 0) {
    for (size_t i = 0; i < rkFont.set.count; ++i) {
      const PanelGlyph& g = rkFont.set.glyphs[i];
      if (g.code == ' ') m_nBlankAdvance = g.advance;
      if (g.width == 0) continue;
      // Of characters drawn alike the lowest code stands for all.
      const bool bTwin = std::any_of(m_vCandidates.begin(), m_vCandidates.end(), [&](const PanelGlyph* p) {
        return p->width == g.width && p->advance == g.advance && !std::memcmp(p->columns, g.columns, g.width);
      });
      if (!bTwin) m_vCandidates.push_back(&g);
    }
    // The widest first: a wide character is not read as two narrow ones.
    std::stable_sort(m_vCandidates.begin(), m_vCandidates.end(),
                     [](const PanelGlyph* a, const PanelGlyph* b) { return a->width > b->width; });
  }

  bool read(int nFirstLit) {
    std::vector<int> vStarts{nFirstLit};
    if (nFirstLit == 0)
      for (int at = -1; at >= -kMostCut; --at) vStarts.push_back(at);
    for (int at : vStarts)
      for (const bool bCut : {false, true})
        for (const PanelGlyph* g : m_vCandidates)
          if (at + g->width > 0 && (at + g->width > m_nColumns) == bCut && tryPlace(g, at, 0, kNone)) return true;
    return false;
  }

  const std::vector<Placed>& placed() const { return m_vPlaced; }
  int cutCount() const {
    int n = 0;
    for (const Placed& p : m_vPlaced) n += p.at < 0 || p.at + p.glyph->width > m_nColumns;
    return n;
  }
  const std::vector<const PanelGlyph*>& candidates() const { return m_vCandidates; }

 private:
  int kerning(int nPrevious, int nCurrent) const {
    if (!m_rkFont.kerned || nPrevious == kNone) return 0;
    for (size_t i = 0; i < kPanelFont1KerningCount; ++i)
      if (kPanelFont1Kerning[i].previous == nPrevious && kPanelFont1Kerning[i].current == nCurrent)
        return kPanelFont1Kerning[i].adjustment;
    return 0;
  }
  bool visible(int x) const { return x >= 0 && x < m_nColumns; }
  bool fits(const PanelGlyph& g, int at) const {
    for (int c = 0; c < g.width; ++c)
      if (visible(at + c) && (g.columns[c] & ~m_pbyLine[at + c])) return false;
    return true;
  }
  int firstUnlit(int from) const {
    for (int x = std::max(from, 0); x < m_nColumns; ++x)
      if (m_vLit[size_t(x)] != m_pbyLine[x]) return x;
    return m_nColumns;
  }

  // Places g at column at and reads on from there; undone when that leads nowhere.
  bool tryPlace(const PanelGlyph* g, int at, int nBlanks, int nPrevious) {
    if (++m_nPlacements > kMostPlacements || !fits(*g, at)) return false;
    uint8_t abySaved[8];
    for (int c = 0; c < g->width; ++c)
      if (visible(at + c)) abySaved[c] = m_vLit[size_t(at + c)], m_vLit[size_t(at + c)] |= g->columns[c];
    m_vPlaced.push_back({g, at, nBlanks});
    if (readOn(nPrevious)) return true;
    m_vPlaced.pop_back();
    for (int c = 0; c < g->width; ++c)
      if (visible(at + c)) m_vLit[size_t(at + c)] = abySaved[c];
    return false;
  }

  // The last placed character is drawn and every column left of it is exact.
  bool readOn(int nPrevious) {
    const Placed tLast = m_vPlaced.back();
    const uint32_t uKey = uint32_t(tLast.at + kMostCut + 1) | uint32_t(tLast.glyph->code) << 8 | uint32_t(nPrevious + 1) << 16;
    if (m_oDeadEnds.count(uKey)) return false;
    const int nUnlit = firstUnlit(tLast.at);
    if (nUnlit >= m_nColumns) return true;
    int nCursor = tLast.at + tLast.glyph->advance;
    int nBefore = tLast.glyph->code;
    for (int nBlanks = 0; nCursor - 2 <= nUnlit && m_nPlacements <= kMostPlacements; ++nBlanks) {
      if (nBlanks > 0) {
        nCursor += m_nBlankAdvance + kerning(nBefore, ' ');
        nBefore = ' ';
      }
      // Whole characters before those the right edge cuts.
      for (const bool bCut : {false, true})
        for (const PanelGlyph* g : m_vCandidates) {
          const int at = nCursor + kerning(nBefore, g->code);
          // The first unlit column must be this character's: nothing later reaches back to it.
          if (at > nUnlit || (at + g->width > m_nColumns) != bCut) continue;
          if (tryPlace(g, at, nBlanks, nBefore == ' ' ? ' ' : tLast.glyph->code)) return true;
        }
    }
    m_oDeadEnds.insert(uKey);
    return false;
  }

  const Font& m_rkFont;
  const uint8_t* m_pbyLine;
  int m_nColumns;
  std::vector<uint8_t> m_vLit;  // what the placed characters light
  std::vector<const PanelGlyph*> m_vCandidates;
  std::vector<Placed> m_vPlaced;
  std::unordered_set<uint32_t> m_oDeadEnds;
  int m_nBlankAdvance = 3;
  long m_nPlacements = 0;
};

// A character cut by an edge counts only when no other character, whole or cut, shows the
// same remains.
bool uncut(const Placed& p, int nColumns, const std::vector<const PanelGlyph*>& rkCandidates) {
  const PanelGlyph& g = *p.glyph;
  const bool bLeftCut = p.at < 0, bRightCut = p.at + g.width > nColumns;
  if (!bLeftCut && !bRightCut) return true;
  if (bLeftCut && bRightCut) return false;
  const int nShown = bLeftCut ? p.at + g.width : nColumns - p.at;
  const uint8_t* pbyShown = bLeftCut ? g.columns + (g.width - nShown) : g.columns;
  for (const PanelGlyph* o : rkCandidates) {
    if (o == &g || o->width < nShown) continue;
    const uint8_t* pbyOther = bLeftCut ? o->columns + (o->width - nShown) : o->columns;
    if (!std::memcmp(pbyOther, pbyShown, size_t(nShown))) return false;
  }
  return true;
}

void appendUtf8(std::string& rs, int nCode) {
  if (nCode == 0x7F) {
    rs += "\u25A1";  // the font draws DEL as a box
  } else if (nCode < 0x80) {
    rs += char(nCode);
  } else {
    rs += char(0xC0 | nCode >> 6);
    rs += char(0x80 | (nCode & 0x3F));
  }
}

bool isLetter(int nCode) { return (nCode | 0x20) >= 'a' && (nCode | 0x20) <= 'z'; }

std::string textOf(const std::vector<Placed>& rkPlaced, int nColumns, const std::vector<const PanelGlyph*>& rkCandidates,
                   bool bSmall) {
  std::vector<int> vCodes;  // -1 for a blank
  for (const Placed& p : rkPlaced) {
    if (!uncut(p, nColumns, rkCandidates)) continue;
    if (!vCodes.empty()) vCodes.insert(vCodes.end(), size_t(p.blanks), -1);
    vCodes.push_back(p.glyph->code);
  }
  // The small font draws the digit 0 and the letter O alike: beside a letter it is the letter.
  for (size_t i = 0; bSmall && i < vCodes.size(); ++i)
    if (vCodes[i] == '0' && ((i > 0 && isLetter(vCodes[i - 1])) || (i + 1 < vCodes.size() && isLetter(vCodes[i + 1]))))
      vCodes[i] = 'O';
  std::string s;
  for (int c : vCodes) appendUtf8(s, c < 0 ? ' ' : c);
  return s;
}

}  // namespace

DotLineText readDotLine(const uint8_t* pbyColumns, size_t uCount) {
  DotLineText tOut;
  const int nColumns = int(std::min<size_t>(uCount, 128));
  int nFirstLit = 0;
  while (nFirstLit < nColumns && !pbyColumns[nFirstLit]) ++nFirstLit;
  if (nFirstLit == nColumns) {
    tOut.isText = true;
    return tOut;
  }
  // The font that reads the line with the fewest characters cut by its edges.
  const Font akFonts[] = {{1, kPanelNormalGlyphs, true}, {3, kPanelNormalGlyphs, false}, {2, kPanelSmallGlyphs, false}};
  int nFewestCut = INT_MAX;
  for (const Font& rkFont : akFonts) {
    Reader oReader(rkFont, pbyColumns, nColumns);
    if (!oReader.read(nFirstLit) || oReader.cutCount() >= nFewestCut) continue;
    nFewestCut = oReader.cutCount();
    tOut.isText = true;
    tOut.font = rkFont.number;
    tOut.text = textOf(oReader.placed(), nColumns, oReader.candidates(), rkFont.number == 2);
    if (nFewestCut == 0) break;
  }
  return tOut;
}

std::string dotLinePicture(const uint8_t* pbyColumns, size_t uCount) {
  std::string s;
  for (size_t i = 0; i < uCount; ++i) {
    int nDots = 0;
    for (int b = 0; b < 8; ++b) nDots += pbyColumns[i] >> b & 1;
    s += nDots == 0 ? ' ' : nDots >= 4 ? '#' : '.';
  }
  return s;
}

}  // namespace hostboard
