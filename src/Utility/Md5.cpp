// MD5 after RFC 1321: 64-byte blocks, four rounds of sixteen steps over the chaining values.
#include "Utility/Md5.h"

#include <cstring>

namespace {

inline uint32_t RotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// The round functions of section 3.4.
inline uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); }
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z) { return (x & z) | (y & ~z); }
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }

template <uint32_t (*Fn)(uint32_t, uint32_t, uint32_t)>
inline void Step(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t t) {
  a = b + RotateLeft(a + Fn(b, c, d) + x + t, s);
}

// The message words of a block are little-endian whatever the processor's order.
inline uint32_t LoadLittle(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void Transform(Md5Context& rt, const uint8_t* pbyBlock) {
  uint32_t* x = rt.work;
  for (int i = 0; i < 16; ++i) x[i] = LoadLittle(pbyBlock + 4 * i);
  uint32_t a = rt.state[0], b = rt.state[1], c = rt.state[2], d = rt.state[3];

  Step<F>(a, b, c, d, x[0], 7, 0xd76aa478);
  Step<F>(d, a, b, c, x[1], 12, 0xe8c7b756);
  Step<F>(c, d, a, b, x[2], 17, 0x242070db);
  Step<F>(b, c, d, a, x[3], 22, 0xc1bdceee);
  Step<F>(a, b, c, d, x[4], 7, 0xf57c0faf);
  Step<F>(d, a, b, c, x[5], 12, 0x4787c62a);
  Step<F>(c, d, a, b, x[6], 17, 0xa8304613);
  Step<F>(b, c, d, a, x[7], 22, 0xfd469501);
  Step<F>(a, b, c, d, x[8], 7, 0x698098d8);
  Step<F>(d, a, b, c, x[9], 12, 0x8b44f7af);
  Step<F>(c, d, a, b, x[10], 17, 0xffff5bb1);
  Step<F>(b, c, d, a, x[11], 22, 0x895cd7be);
  Step<F>(a, b, c, d, x[12], 7, 0x6b901122);
  Step<F>(d, a, b, c, x[13], 12, 0xfd987193);
  Step<F>(c, d, a, b, x[14], 17, 0xa679438e);
  Step<F>(b, c, d, a, x[15], 22, 0x49b40821);

  Step<G>(a, b, c, d, x[1], 5, 0xf61e2562);
  Step<G>(d, a, b, c, x[6], 9, 0xc040b340);
  Step<G>(c, d, a, b, x[11], 14, 0x265e5a51);
  Step<G>(b, c, d, a, x[0], 20, 0xe9b6c7aa);
  Step<G>(a, b, c, d, x[5], 5, 0xd62f105d);
  Step<G>(d, a, b, c, x[10], 9, 0x02441453);
  Step<G>(c, d, a, b, x[15], 14, 0xd8a1e681);
  Step<G>(b, c, d, a, x[4], 20, 0xe7d3fbc8);
  Step<G>(a, b, c, d, x[9], 5, 0x21e1cde6);
  Step<G>(d, a, b, c, x[14], 9, 0xc33707d6);
  Step<G>(c, d, a, b, x[3], 14, 0xf4d50d87);
  Step<G>(b, c, d, a, x[8], 20, 0x455a14ed);
  Step<G>(a, b, c, d, x[13], 5, 0xa9e3e905);
  Step<G>(d, a, b, c, x[2], 9, 0xfcefa3f8);
  Step<G>(c, d, a, b, x[7], 14, 0x676f02d9);
  Step<G>(b, c, d, a, x[12], 20, 0x8d2a4c8a);

  Step<H>(a, b, c, d, x[5], 4, 0xfffa3942);
  Step<H>(d, a, b, c, x[8], 11, 0x8771f681);
  Step<H>(c, d, a, b, x[11], 16, 0x6d9d6122);
  Step<H>(b, c, d, a, x[14], 23, 0xfde5380c);
  Step<H>(a, b, c, d, x[1], 4, 0xa4beea44);
  Step<H>(d, a, b, c, x[4], 11, 0x4bdecfa9);
  Step<H>(c, d, a, b, x[7], 16, 0xf6bb4b60);
  Step<H>(b, c, d, a, x[10], 23, 0xbebfbc70);
  Step<H>(a, b, c, d, x[13], 4, 0x289b7ec6);
  Step<H>(d, a, b, c, x[0], 11, 0xeaa127fa);
  Step<H>(c, d, a, b, x[3], 16, 0xd4ef3085);
  Step<H>(b, c, d, a, x[6], 23, 0x04881d05);
  Step<H>(a, b, c, d, x[9], 4, 0xd9d4d039);
  Step<H>(d, a, b, c, x[12], 11, 0xe6db99e5);
  Step<H>(c, d, a, b, x[15], 16, 0x1fa27cf8);
  Step<H>(b, c, d, a, x[2], 23, 0xc4ac5665);

  Step<I>(a, b, c, d, x[0], 6, 0xf4292244);
  Step<I>(d, a, b, c, x[7], 10, 0x432aff97);
  Step<I>(c, d, a, b, x[14], 15, 0xab9423a7);
  Step<I>(b, c, d, a, x[5], 21, 0xfc93a039);
  Step<I>(a, b, c, d, x[12], 6, 0x655b59c3);
  Step<I>(d, a, b, c, x[3], 10, 0x8f0ccc92);
  Step<I>(c, d, a, b, x[10], 15, 0xffeff47d);
  Step<I>(b, c, d, a, x[1], 21, 0x85845dd1);
  Step<I>(a, b, c, d, x[8], 6, 0x6fa87e4f);
  Step<I>(d, a, b, c, x[15], 10, 0xfe2ce6e0);
  Step<I>(c, d, a, b, x[6], 15, 0xa3014314);
  Step<I>(b, c, d, a, x[13], 21, 0x4e0811a1);
  Step<I>(a, b, c, d, x[4], 6, 0xf7537e82);
  Step<I>(d, a, b, c, x[11], 10, 0xbd3af235);
  Step<I>(c, d, a, b, x[2], 15, 0x2ad7d2bb);
  Step<I>(b, c, d, a, x[9], 21, 0xeb86d391);

  rt.state[0] += a;
  rt.state[1] += b;
  rt.state[2] += c;
  rt.state[3] += d;
}

}  // namespace

void md5Init(Md5Context& rt) {
  rt.count[0] = rt.count[1] = 0;
  rt.state[0] = 0x67452301;
  rt.state[1] = 0xefcdab89;
  rt.state[2] = 0x98badcfe;
  rt.state[3] = 0x10325476;
}

void md5Update(Md5Context& rt, const void* pvBytes, uint32_t uCount) {
  const uint8_t* pby = static_cast<const uint8_t*>(pvBytes);
  const uint32_t uHave = rt.count[0] & 63;
  rt.count[0] += uCount;
  if (rt.count[0] < uCount) ++rt.count[1];  // the low word wrapped
  if (uHave) {
    const uint32_t uFill = 64 - uHave;
    if (uCount < uFill) {
      std::memcpy(rt.buffer + uHave, pby, uCount);
      return;
    }
    std::memcpy(rt.buffer + uHave, pby, uFill);
    Transform(rt, rt.buffer);
    pby += uFill;
    uCount -= uFill;
  }
  for (; uCount >= 64; pby += 64, uCount -= 64) Transform(rt, pby);
  if (uCount) std::memcpy(rt.buffer, pby, uCount);
}

void md5Final(uint8_t abyDigest[16], Md5Context& rt) {
  // The length in bits, taken before the padding is digested.
  const uint32_t uBitsLow = rt.count[0] << 3;
  const uint32_t uBitsHigh = rt.count[1] << 3 | rt.count[0] >> 29;
  uint8_t abyTail[72] = {0x80};
  const uint32_t uHave = rt.count[0] & 63;
  const uint32_t uPad = (uHave < 56 ? 56 : 120) - uHave;
  for (int i = 0; i < 4; ++i) {
    abyTail[uPad + i] = uint8_t(uBitsLow >> (8 * i));
    abyTail[uPad + 4 + i] = uint8_t(uBitsHigh >> (8 * i));
  }
  md5Update(rt, abyTail, uPad + 8);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) abyDigest[4 * i + j] = uint8_t(rt.state[i] >> (8 * j));
  std::memset(&rt, 0, sizeof rt);
}

std::string md5HexDigest(const uint8_t abyDigest[16]) {
  static const char kachHex[] = "0123456789abcdef";
  std::string s(32, '0');
  for (int i = 0; i < 16; ++i) {
    s[2 * i] = kachHex[abyDigest[i] >> 4];
    s[2 * i + 1] = kachHex[abyDigest[i] & 15];
  }
  return s;
}
