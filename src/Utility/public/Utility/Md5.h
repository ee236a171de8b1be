#pragma once
// The MD5 digest of RFC 1321 with an incremental interface: md5Init, any number of md5Update
// (any byte count, 0 included), one md5Final. Used for the update files and the main-board
// test's preset file check.
#include <cstdint>
#include <string>

struct Md5Context {
  uint32_t count[2];   // bytes digested so far, low and high word
  uint32_t state[4];   // the chaining values A, B, C, D
  uint8_t buffer[64];  // the bytes of the incomplete block
  uint32_t work[16];   // the block transform's words
};

void md5Init(Md5Context& rtContext);
void md5Update(Md5Context& rtContext, const void* pvBytes, uint32_t uCount);
// Pads the message and writes the 16-byte digest (the first byte is the low byte of A).
void md5Final(uint8_t abyDigest[16], Md5Context& rtContext);

// The digest as 32 lower-case hexadecimal digits.
std::string md5HexDigest(const uint8_t abyDigest[16]);
