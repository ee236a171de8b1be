#!/usr/bin/env python3
"""Writes src/ui/core/LcdFonts.cpp: the display's two bitmap fonts, drawn here as pixel rows.

normal: codes 0, 32..127 and 160; 5x7 capitals (bits 7..1 of a column), descenders of
        g j p q y one row lower (bit 0). small: codes 32..127 and 160..255; 3x5 capitals
        (bits 5..1), accents above in bits 7..6, cedillas below in bit 0.
Each glyph is trimmed to its inked columns: advance = width + 1, space 3 (normal) or 2 (small).
   tools/lcdfont/make-lcd-fonts.py > src/ui/core/LcdFonts.cpp
With --panel OUTPUT it writes the host board's own table instead, which the build makes: each
glyph as the dot columns it lights on a display line, so the panel side reads the lines from
the drawings and never from the instrument's renderer.
"""
import os
import sys

# The 5x7 set as five column bytes per glyph, bit 0 the top row.
NORMAL_COLUMNS = {
    '!': "00 00 5F 00 00", '"': "00 07 00 07 00", '#': "14 7F 14 7F 14", '$': "24 2A 7F 2A 12",
    '%': "23 13 08 64 62", '&': "36 49 55 22 50", "'": "00 05 03 00 00", '(': "00 1C 22 41 00",
    ')': "00 41 22 1C 00", '*': "14 08 3E 08 14", '+': "08 08 3E 08 08", ',': "00 50 30 00 00",
    '-': "08 08 08 08 08", '.': "00 60 60 00 00", '/': "20 10 08 04 02", '0': "3E 51 49 45 3E",
    '1': "00 42 7F 40 00", '2': "42 61 51 49 46", '3': "21 41 45 4B 31", '4': "18 14 12 7F 10",
    '5': "27 45 45 45 39", '6': "3C 4A 49 49 30", '7': "01 71 09 05 03", '8': "36 49 49 49 36",
    '9': "06 49 49 29 1E", ':': "00 36 36 00 00", ';': "00 56 36 00 00", '<': "08 14 22 41 00",
    '=': "14 14 14 14 14", '>': "00 41 22 14 08", '?': "02 01 51 09 06", '@': "32 49 79 41 3E",
    'A': "7E 11 11 11 7E", 'B': "7F 49 49 49 36", 'C': "3E 41 41 41 22", 'D': "7F 41 41 22 1C",
    'E': "7F 49 49 49 41", 'F': "7F 09 09 01 01", 'G': "3E 41 41 51 32", 'H': "7F 08 08 08 7F",
    'I': "00 41 7F 41 00", 'J': "20 40 41 3F 01", 'K': "7F 08 14 22 41", 'L': "7F 40 40 40 40",
    'M': "7F 02 04 02 7F", 'N': "7F 04 08 10 7F", 'O': "3E 41 41 41 3E", 'P': "7F 09 09 09 06",
    'Q': "3E 41 51 21 5E", 'R': "7F 09 19 29 46", 'S': "46 49 49 49 31", 'T': "01 01 7F 01 01",
    'U': "3F 40 40 40 3F", 'V': "1F 20 40 20 1F", 'W': "7F 20 18 20 7F", 'X': "63 14 08 14 63",
    'Y': "03 04 78 04 03", 'Z': "61 51 49 45 43", '[': "00 7F 41 41 00", '\\': "02 04 08 10 20",
    ']': "00 41 41 7F 00", '^': "04 02 01 02 04", '_': "40 40 40 40 40", '`': "00 01 02 04 00",
    'a': "20 54 54 54 78", 'b': "7F 48 44 44 38", 'c': "38 44 44 44 20", 'd': "38 44 44 48 7F",
    'e': "38 54 54 54 18", 'f': "08 7E 09 01 02", 'h': "7F 08 04 04 78", 'i': "00 44 7D 40 00",
    'k': "7F 10 28 44 00", 'l': "00 41 7F 40 00", 'm': "7C 04 18 04 78", 'n': "7C 08 04 04 78",
    'o': "38 44 44 44 38", 'r': "7C 08 04 04 08", 's': "48 54 54 54 20", 't': "04 3F 44 40 20",
    'u': "3C 40 40 20 7C", 'v': "1C 20 40 20 1C", 'w': "3C 40 30 40 3C", 'x': "44 28 10 28 44",
    'z': "44 64 54 4C 44", '{': "00 08 36 41 00", '|': "00 00 7F 00 00", '}': "00 41 36 08 00",
    '~': "08 04 08 10 08", '\x7f': "7F 41 41 41 7F",
}

# Descenders: eight rows, the last below the baseline.
NORMAL_DESCENDERS = {
    'g': ["", "", ".####", "#...#", "#...#", ".####", "....#", "####."],
    'j': ["", "...#.", "", "..##.", "...#.", "...#.", "#..#.", ".##.."],
    'p': ["", "", "####.", "#...#", "#...#", "####.", "#....", "#...."],
    'q': ["", "", ".####", "#...#", "#...#", ".####", "....#", "....#"],
    'y': ["", "", "#...#", "#...#", "#...#", ".####", "....#", ".###."],
}

SMALL_ROWS = """
! .#. .#. .#. ... .#.
" #.# #.# ... ... ...
# #.# ### #.# ### #.#
$ .## ##. .#. .## ##.
% #.. ..# .#. #.. ..#
& .#. #.# .#. #.# .##
' .#. .#. ... ... ...
( ..# .#. .#. .#. ..#
) #.. .#. .#. .#. #..
* ... #.# .#. #.# ...
+ ... .#. ### .#. ...
, ... ... ... .#. #..
- ... ... ### ... ...
. ... ... ... ... .#.
/ ..# ..# .#. #.. #..
0 .#. #.# #.# #.# .#.
1 .#. ##. .#. .#. ###
2 ##. ..# .#. #.. ###
3 ##. ..# .#. ..# ##.
4 #.# #.# ### ..# ..#
5 ### #.. ##. ..# ##.
6 .## #.. ### #.# ###
7 ### ..# .#. .#. .#.
8 ### #.# ### #.# ###
9 ### #.# ### ..# ##.
: ... .#. ... .#. ...
; ... .#. ... .#. #..
< ..# .#. #.. .#. ..#
= ... ### ... ### ...
> #.. .#. ..# .#. #..
? ##. ..# .#. ... .#.
@ .#. #.# ### #.. .##
A .#. #.# ### #.# #.#
B ##. #.# ##. #.# ##.
C .## #.. #.. #.. .##
D ##. #.# #.# #.# ##.
E ### #.. ##. #.. ###
F ### #.. ##. #.. #..
G .## #.. #.# #.# .##
H #.# #.# ### #.# #.#
I ### .#. .#. .#. ###
J ..# ..# ..# #.# .#.
K #.# #.# ##. #.# #.#
L #.. #.. #.. #.. ###
M #.# ### ### #.# #.#
N ##. #.# #.# #.# #.#
O .#. #.# #.# #.# .#.
P ##. #.# ##. #.. #..
Q .#. #.# #.# ##. .##
R ##. #.# ##. #.# #.#
S .## #.. .#. ..# ##.
T ### .#. .#. .#. .#.
U #.# #.# #.# #.# ###
V #.# #.# #.# #.# .#.
W #.# #.# ### ### #.#
X #.# #.# .#. #.# #.#
Y #.# #.# .#. .#. .#.
Z ### ..# .#. #.. ###
[ ##. #.. #.. #.. ##.
\\ #.. #.. .#. ..# ..#
] .## ..# ..# ..# .##
^ .#. #.# ... ... ...
_ ... ... ... ... ###
` #.. .#. ... ... ...
a ... .## #.# #.# .##
b #.. ##. #.# #.# ##.
c ... .## #.. #.. .##
d ..# .## #.# #.# .##
e ... .#. ### #.. .##
f ..# .#. ### .#. .#.
g ... .## #.# .## ##.
h #.. ##. #.# #.# #.#
i .#. ... .#. .#. .#.
j ..# ... ..# #.# .#.
k #.. #.# ##. ##. #.#
l ##. .#. .#. .#. ###
m ... ### ### #.# #.#
n ... ##. #.# #.# #.#
o ... .#. #.# #.# .#.
p ... ##. #.# ##. #..
q ... .## #.# .## ..#
r ... .## #.. #.. #..
s ... .## ##. ..# ##.
t .#. ### .#. .#. ..#
u ... #.# #.# #.# .##
v ... #.# #.# #.# .#.
w ... #.# #.# ### ###
x ... #.# .#. .#. #.#
y ... #.# #.# .#. #..
z ... ### ..# #.. ###
{ ..# .#. ##. .#. ..#
| .#. .#. .#. .#. .#.
} #.. .#. .## .#. #..
~ ... ##. ..# ... ...
\x7f ### #.# #.# #.# ###
\xa1 .#. ... .#. .#. .#.
\xa2 .#. .## #.. .## .#.
\xa3 .## .#. ### .#. ###
\xa4 #.# .#. #.# .#. #.#
\xa5 #.# .#. ### .#. .#.
\xa6 .#. .#. ... .#. .#.
\xa7 .## .#. #.# .#. ##.
\xa8 #.# ... ... ... ...
\xa9 ### #.# #.. #.# ###
\xaa ##. .## ### ... ###
\xab ... .## ##. .## ...
\xac ... ### ..# ... ...
\xad ... ... ##. ... ...
\xae ### ##. #.# ... ...
\xaf ### ... ... ... ...
\xb0 .#. #.# .#. ... ...
\xb1 .#. ### .#. ... ###
\xb2 ##. .#. ##. ... ...
\xb3 ##. .#. ##. ... ...
\xb4 ..# .#. ... ... ...
\xb5 ... #.# #.# ### #..
\xb6 ### ### .## .## .##
\xb7 ... ... .#. ... ...
\xb8 ... ... ... .#. ##.
\xb9 .#. ##. .#. ... ...
\xba .#. #.# .#. ... ###
\xbb ... ##. .## ##. ...
\xbc #.. #.. ..# .## ..#
\xbd #.. #.. .## ..# .##
\xbe ##. ##. ..# .## ..#
\xbf .#. ... .#. #.. .##
\xc6 .## ##. ### ##. ###
\xd0 ##. #.# ### #.# ##.
\xd7 ... #.# .#. #.# ...
\xd8 .## #.# ### #.# ##.
\xde #.. ##. #.# ##. #..
\xdf .#. #.# ##. #.# ##.
\xe6 ... ### .## ##. .##
\xf0 .## .## #.# #.# .#.
\xf7 .#. ... ### ... .#.
\xf8 ... .## ### #.# ##.
\xfe #.. ##. #.# ##. #..
"""

ACCENTS = {'grave': ["#..", ".#."], 'acute': ["..#", ".#."], 'circ': [".#.", "#.#"],
           'tilde': [".##", "##."], 'diaer': ["#.#", "..."], 'ring': [".#.", ".#."]}
# Latin-1 letters built from a base glyph and an accent above (or a cedilla below).
COMPOSED = {
    0xC0: ('A', 'grave'), 0xC1: ('A', 'acute'), 0xC2: ('A', 'circ'), 0xC3: ('A', 'tilde'),
    0xC4: ('A', 'diaer'), 0xC5: ('A', 'ring'), 0xC7: ('C', 'cedilla'), 0xC8: ('E', 'grave'),
    0xC9: ('E', 'acute'), 0xCA: ('E', 'circ'), 0xCB: ('E', 'diaer'), 0xCC: ('I', 'grave'),
    0xCD: ('I', 'acute'), 0xCE: ('I', 'circ'), 0xCF: ('I', 'diaer'), 0xD1: ('N', 'tilde'),
    0xD2: ('O', 'grave'), 0xD3: ('O', 'acute'), 0xD4: ('O', 'circ'), 0xD5: ('O', 'tilde'),
    0xD6: ('O', 'diaer'), 0xD9: ('U', 'grave'), 0xDA: ('U', 'acute'), 0xDB: ('U', 'circ'),
    0xDC: ('U', 'diaer'), 0xDD: ('Y', 'acute'),
    0xE0: ('a', 'grave'), 0xE1: ('a', 'acute'), 0xE2: ('a', 'circ'), 0xE3: ('a', 'tilde'),
    0xE4: ('a', 'diaer'), 0xE5: ('a', 'ring'), 0xE7: ('c', 'cedilla'), 0xE8: ('e', 'grave'),
    0xE9: ('e', 'acute'), 0xEA: ('e', 'circ'), 0xEB: ('e', 'diaer'), 0xEC: ('i', 'grave'),
    0xED: ('i', 'acute'), 0xEE: ('i', 'circ'), 0xEF: ('i', 'diaer'), 0xF1: ('n', 'tilde'),
    0xF2: ('o', 'grave'), 0xF3: ('o', 'acute'), 0xF4: ('o', 'circ'), 0xF5: ('o', 'tilde'),
    0xF6: ('o', 'diaer'), 0xF9: ('u', 'grave'), 0xFA: ('u', 'acute'), 0xFB: ('u', 'circ'),
    0xFC: ('u', 'diaer'), 0xFD: ('y', 'acute'), 0xFF: ('y', 'diaer'),
}


def rows_from_columns(text):
    columns = [int(c, 16) for c in text.split()]
    return ["".join("#" if columns[c] >> r & 1 else "." for c in range(5)) for r in range(7)]


def glyph(code, rows, y_offset, space_advance):
    """(code, advance, bitmap bytes, width, height, x offset, y offset) trimmed to its ink."""
    inked = [c for row in rows for c in range(len(row)) if row[c] == "#"]
    if not inked:
        return (code, space_advance, [0] * 8, 0, 0, 0, 0)
    left, right = min(inked), max(inked)
    width = right - left + 1
    bitmap = []
    for row in rows:
        byte = 0
        for c in range(left, right + 1):
            if c < len(row) and row[c] == "#":
                byte |= 0x80 >> (c - left)
        bitmap.append(byte)
    bitmap += [0] * (8 - len(bitmap))
    return (code, width + 1, bitmap, width, len(rows), 0, y_offset)


def normal_set():
    glyphs = [glyph(0, [], 0, 0), glyph(32, [], 0, 3)]
    for code in range(33, 128):
        ch = chr(code)
        if ch in NORMAL_DESCENDERS:
            glyphs.append(glyph(code, NORMAL_DESCENDERS[ch], -1, 3))
        else:
            glyphs.append(glyph(code, rows_from_columns(NORMAL_COLUMNS[ch]), 0, 3))
    glyphs.append(glyph(160, [], 0, 3))
    return glyphs


def small_rows():
    table = {}
    for line in SMALL_ROWS.strip("\n").split("\n"):
        key, *rows = line.split(" ")
        code = ord(key)
        table[code] = rows
    return table


def small_set():
    table = small_rows()
    glyphs = [glyph(32, [], 0, 2)]
    for code in list(range(33, 128)) + list(range(160, 256)):
        if code == 160:
            glyphs.append(glyph(160, [], 0, 2))
        elif code in COMPOSED:
            base, accent = COMPOSED[code]
            rows = table[ord(base)]
            if accent == 'cedilla':
                glyphs.append(glyph(code, rows + [".#."], -1, 2))
            else:
                body = rows[1:] if rows[0] == "..." else rows  # lowercase: drop the empty top row
                lifted = ACCENTS[accent] + body
                glyphs.append(glyph(code, lifted, len(rows) - len(body), 2))
        else:
            glyphs.append(glyph(code, table[code], 0, 2))
    return glyphs


def emit(name, glyphs):
    out = []
    out.append("const uint8_t k%sBitmaps[][8] = {" % name)
    for g in glyphs:
        out.append("    {%s},  // %d" % (", ".join("0x%02X" % b for b in g[2]), g[0]))
    out.append("};")
    out.append("const LcdGlyph k%sGlyphs[] = {" % name)
    for i, g in enumerate(glyphs):
        out.append("    {%d, %d, k%sBitmaps[%d], %d, %d, %d, %d}," % (g[0], g[1], name, i, g[3], g[4], g[5], g[6]))
    out.append("};")
    return "\n".join(out)


KERNING = [("e", "T", -1), ("f", "f", -1), ("f", "t", -1), ("p", ".", -1), ("r", "f", -1), ("r", ".", -1),
           ("I", "t", -1), ("F", ".", -1), ("P", "o", -1), ("P", ".", -2), ("T", "J", -1), ("T", "L", 1),
           ("T", ".", -1), ("Y", "o", -1), ("'", "s", -1), (" ", "E", 1), (" ", "F", 1)] + \
          [(c, "T", -1) for c in "ABCDEFGHIKLMNOPQRSTUVWXYZ"]


def panel_columns(g):
    """The column bytes a glyph lights from its draw position: bit 7 the top pixel."""
    code, advance, bitmap, width, height, x_offset, y_offset = g
    assert x_offset >= 0 and x_offset + width <= 8
    columns = [0] * (x_offset + width)
    for r in range(height):
        for b in range(8):
            if bitmap[r] >> (7 - b) & 1:
                pixel = height - r + y_offset
                assert 0 <= pixel <= 7 and b < width, "glyph %d leaves the line" % code
                columns[x_offset + b] |= 1 << pixel
    return columns


def emit_panel(name, glyphs):
    out = ["const PanelGlyph k%s[] = {" % name]
    for g in glyphs:
        columns = panel_columns(g)
        out.append("    {%d, %d, %d, {%s}}," % (g[0], g[1], len(columns), ", ".join("0x%02X" % c for c in columns)))
    out.append("};")
    return "\n".join(out)


def write_panel(path):
    normal, small = normal_set(), small_set()
    lines = ["// The display's two fonts as the panel shows them, and the kerning pairs of font 1.",
             "// Written by tools/lcdfont/make-lcd-fonts.py --panel at build time; edit the drawings there.",
             '#include "hostboard/PanelGlyphs.h"', "", "namespace hostboard {", "namespace {",
             emit_panel("Normal", normal), emit_panel("Small", small),
             "const PanelKerningPair kFont1Kerning[] = {"]
    lines += ["    {%d, %d, %d}," % (ord(p), ord(c), a) for p, c, a in KERNING]
    lines += ["};", "}  // namespace", "",
              "const PanelGlyphSet kPanelNormalGlyphs{kNormal, sizeof kNormal / sizeof kNormal[0]};",
              "const PanelGlyphSet kPanelSmallGlyphs{kSmall, sizeof kSmall / sizeof kSmall[0]};",
              "const PanelKerningPair* const kPanelFont1Kerning = kFont1Kerning;",
              "const size_t kPanelFont1KerningCount = sizeof kFont1Kerning / sizeof kFont1Kerning[0];", "",
              "}  // namespace hostboard", ""]
    with open(path + ".tmp", "w") as f:
        f.write("\n".join(lines))
    os.replace(path + ".tmp", path)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--panel":
        write_panel(sys.argv[2])
        return
    normal, small = normal_set(), small_set()
    assert len(normal) == 98 and len(small) == 192 and len(KERNING) == 42
    print("// The display's two bitmap fonts and the kerning pairs of font 1.")
    print("// Written by tools/lcdfont/make-lcd-fonts.py; edit the drawings there.")
    print('#include "ui/core/LcdTextRenderer.h"\n')
    print("namespace {")
    print(emit("Normal", normal))
    print(emit("Small", small))
    print("const LcdKerningPair kFont1Kerning[] = {")
    for p, c, a in KERNING:
        print("    {%d, %d, %d},  // %s%s" % (ord(p), ord(c), a, p if p != " " else "(space)", c))
    print("};")
    print("}  // namespace\n")
    print("const LcdGlyphSet& lcdNormalGlyphs() {")
    print("  static const LcdGlyphSet s_k{kNormalGlyphs, sizeof kNormalGlyphs / sizeof kNormalGlyphs[0], 12};")
    print("  return s_k;\n}\n")
    print("const LcdGlyphSet& lcdSmallGlyphs() {")
    print("  static const LcdGlyphSet s_k{kSmallGlyphs, sizeof kSmallGlyphs / sizeof kSmallGlyphs[0], 6};")
    print("  return s_k;\n}\n")
    print("const LcdKerningPair* lcdFont1Kerning(size_t& count) {")
    print("  count = sizeof kFont1Kerning / sizeof kFont1Kerning[0];")
    print("  return kFont1Kerning;\n}")


main()
