// The encoder's bytes at the stored offsets, read back by hand (not by the instrument's
// readers).
#include <gtest/gtest.h>

#include "presetfix/DemoPresets.h"

namespace {

using namespace presetfix;

uint32_t Le32(const std::vector<uint8_t>& v, size_t u) {
  // Each byte is widened before its shift: as a plain int, a top byte of 128 or more would not
  // fit.
  return uint32_t(v[u]) | uint32_t(v[u + 1]) << 8 | uint32_t(v[u + 2]) << 16 | uint32_t(v[u + 3]) << 24;
}
// Stops at the first zero byte, or takes all n characters when the text fills its field and find
// gives npos.
std::string Text(const std::vector<uint8_t>& v, size_t u, size_t n) {
  std::string s(reinterpret_cast<const char*>(&v[u]), n);
  return s.substr(0, s.find('\0'));
}

TEST(PresetFiles, AStylePerformanceHasItsFieldsAtTheirOffsets) {
  SStylePerformance t = MakePerformance(2, 5, 133);
  t.tracks[3].flags = 1u << 26;
  t.tracks[3].volume = 77;
  t.pxs[2].tracks[1].reverbSend = 99;
  t.pxs[1].ensembleParts = {{1, 0, 1}};
  const std::vector<uint8_t> v = t.Encode();
  ASSERT_EQ(1472u, v.size());
  EXPECT_EQ(2, v[30]);
  EXPECT_EQ(5, v[31]);
  EXPECT_EQ(133, v[33]);
  EXPECT_EQ(1u << 26, Le32(v, 128 + 3 * 37));
  EXPECT_EQ(77, v[128 + 3 * 37 + 12]);
  EXPECT_EQ(50, v[128 + 3 * 37 + 13]);                // Acc1's pan, left of the centre
  EXPECT_EQ(64, v[128 + 2 * 37 + 13]);                // the bass's, the centre
  EXPECT_EQ(127, v[128 + 0 * 37 + 16]);               // the kit's first drum group level
  EXPECT_EQ(64, v[424 + 113 + 13]);                   // Lower's pan
  EXPECT_EQ(2, v[424 + 2 * 261]);                     // PXS number
  EXPECT_EQ(99, v[424 + 2 * 261 + 113 + 37 + 27]);    // Upper1's reverb send
  // The values 1, 0, 1 show that the parts take every other byte: packed together, the third would
  // land on byte 14, where a zero is expected.
  EXPECT_EQ(1, v[424 + 261 + 12]);
  EXPECT_EQ(0, v[424 + 261 + 14]);
  EXPECT_EQ(1, v[424 + 261 + 16]);
}

TEST(PresetFiles, ChunksCountTheirHeaderAndMusicStyleNamesComeInBlocksOf32) {
  const std::vector<uint8_t> vStyles = MakeStylePerformanceFile(2, 2).Encode();
  EXPECT_EQ("stpf", Text(vStyles, 0, 4));
  EXPECT_EQ(8u + 2 * 1472, Le32(vStyles, 4));
  const size_t uPxsn = 8 + 2 * 1472;
  EXPECT_EQ("pxsn", Text(vStyles, uPxsn, 4));
  EXPECT_EQ(12u + 2 * 16, Le32(vStyles, uPxsn + 4));
  EXPECT_EQ("Style PXS 002", Text(vStyles, uPxsn + 12 + 16, 16));

  // Twenty styles fill one block and start a second: index 16 lands in slot 32, after the 16
  // skipped names. The chunk ends after 40 names, so the data chunk starts at 8 + 960 = 968.
  const std::vector<uint8_t> vMusic = MakeMusicStyleFile(20, 2).Encode();
  EXPECT_EQ(8u + 20 * 48, Le32(vMusic, 4));
  EXPECT_EQ("Music Style 016", Text(vMusic, 8 + 15 * 24, 24));
  EXPECT_EQ("~Music Style 001", Text(vMusic, 8 + 16 * 24, 24));
  EXPECT_EQ("Music Style 017", Text(vMusic, 8 + 32 * 24, 24));
  EXPECT_EQ("data", Text(vMusic, 8 + 40 * 24, 4));

  const std::vector<uint8_t> vSets = MakeKeyboardSetFile(3).Encode();
  EXPECT_EQ(8u + 3 * 24, Le32(vSets, 4));
  // The second chunk starts at 8 + 72 = 80, and its length sits four bytes in, at 84.
  EXPECT_EQ(8u + 3 * 689, Le32(vSets, 8 + 3 * 24 + 4));
}

}  // namespace
