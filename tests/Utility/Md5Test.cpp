/*
 * Checks the MD5 code against published digests, against itself with the input cut into pieces,
 * and, where libmd is built in, against that library on megabytes of random data. The Digest
 * helpers run the whole sequence of init, updates, final and hex text, so a test only chooses the
 * bytes and the piece size.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Utility/Md5.h"

#ifdef M52600_HAVE_LIBMD
#include <md5.h>
#endif

namespace {

// uPiece must not be zero, or the loop would never advance. The last piece is the remainder: 65
// bytes in pieces of 64 go in as 64 and 1.
std::string Digest(const void* pv, size_t uCount, size_t uPiece) {
  Md5Context t;
  md5Init(t);
  const uint8_t* pby = static_cast<const uint8_t*>(pv);
  for (size_t u = 0; u < uCount; u += uPiece) md5Update(t, pby + u, uint32_t(std::min(uPiece, uCount - u)));
  uint8_t aby[16];
  md5Final(aby, t);
  return md5HexDigest(aby);
}

std::string Digest(const std::string& s) { return Digest(s.data(), s.size(), s.size() ? s.size() : 1); }

}  // namespace

TEST(Md5Test, TheTestSuiteOfTheRfc) {
  const std::pair<const char*, const char*> kaCases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& rk : kaCases) EXPECT_EQ(rk.second, Digest(rk.first)) << '"' << rk.first << '"';
}

TEST(Md5Test, PiecesOfAnySizeGiveTheDigestOfOneUpdate) {
  // Lengths around the block and the padding boundaries (55, 56, 64), and several blocks.
  std::mt19937 oRandom(7);
  // The padding needs one marker byte and 8 length bytes: 55 + 1 + 8 fills a block of 64 exactly,
  // while 56 spills into a second.
  for (size_t uLength : {0u, 1u, 55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 128u, 1000u, 4099u}) {
    std::vector<uint8_t> v(uLength);
    for (uint8_t& rby : v) rby = uint8_t(oRandom());
    const std::string sWhole = Digest(v.data(), v.size(), v.size() ? v.size() : 1);
    for (size_t uPiece : {1u, 63u, 64u, 65u}) EXPECT_EQ(sWhole, Digest(v.data(), v.size(), uPiece)) << uLength << " in " << uPiece;
  }
  // Zero-byte updates change nothing.
  Md5Context t;
  md5Init(t);
  md5Update(t, "ab", 2);
  md5Update(t, nullptr, 0);
  md5Update(t, "c", 1);
  uint8_t aby[16];
  md5Final(aby, t);
  EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", md5HexDigest(aby));
}

#ifdef M52600_HAVE_LIBMD
TEST(Md5Test, RandomMegabytesEqualLibmd) {
  std::mt19937 oRandom(2026);
  for (size_t uLength : {size_t(1) << 20, (size_t(3) << 20) + 37}) {
    std::vector<uint8_t> v(uLength);
    for (uint8_t& rby : v) rby = uint8_t(oRandom() >> 13);
    MD5_CTX tReference;
    MD5Init(&tReference);
    MD5Update(&tReference, v.data(), v.size());
    uint8_t abyReference[16];
    MD5Final(abyReference, &tReference);
    EXPECT_EQ(md5HexDigest(abyReference), Digest(v.data(), v.size(), 4096)) << uLength;
    // 4096 is a multiple of the 64-byte block, so those pieces stay aligned; 61 is not, so here
    // pieces straddle block ends.
    EXPECT_EQ(md5HexDigest(abyReference), Digest(v.data(), v.size(), 61)) << uLength;
  }
}
#endif
