/*
 * Builds a byte image by appending to one vector, low byte first, and reads words and double words
 * back from such an image. A length not yet known is written as a placeholder at the current
 * Size() and filled in with PatchDWord once the rest stands.
 */
#include "stylefix/ByteWriter.h"

#include <stdexcept>

namespace stylefix {

void CByteWriter::PutWord(uint16_t wValue) {
  PutByte(static_cast<uint8_t>(wValue & 0xFF));
  PutByte(static_cast<uint8_t>(wValue >> 8));
}

void CByteWriter::PutDWord(uint32_t dwValue) {
  for (unsigned uShift = 0; uShift < 32; uShift += 8) {
    PutByte(static_cast<uint8_t>((dwValue >> uShift) & 0xFF));
  }
}

void CByteWriter::PutBytes(const std::vector<uint8_t>& abyBytes) {
  m_abyData.insert(m_abyData.end(), abyBytes.begin(), abyBytes.end());
}

void CByteWriter::PutZeros(uint32_t dwCount) { m_abyData.insert(m_abyData.end(), dwCount, 0); }

void CByteWriter::Align4() {
  while (m_abyData.size() % 4 != 0) {
    PutByte(0);
  }
}

void CByteWriter::PatchDWord(uint32_t dwOffset, uint32_t dwValue) {
  // Subtracting after the first test avoids dwOffset + 4, which would wrap to 2 for 0xFFFFFFFE and
  // pass.
  if (dwOffset > Size() || Size() - dwOffset < 4) {
    throw std::out_of_range("CByteWriter::PatchDWord - offset outside the image");
  }
  for (unsigned u = 0; u < 4; ++u) {
    m_abyData[dwOffset + u] = static_cast<uint8_t>((dwValue >> (8 * u)) & 0xFF);
  }
}

uint16_t GetWord(const std::vector<uint8_t>& abyData, uint32_t dwOffset) {
  if (dwOffset > abyData.size() || abyData.size() - dwOffset < 2) {
    throw std::out_of_range("GetWord - offset outside the image");
  }
  return static_cast<uint16_t>(abyData[dwOffset] | (abyData[dwOffset + 1] << 8));
}

uint32_t GetDWord(const std::vector<uint8_t>& abyData, uint32_t dwOffset) {
  if (dwOffset > abyData.size() || abyData.size() - dwOffset < 4) {
    throw std::out_of_range("GetDWord - offset outside the image");
  }
  uint32_t dwValue = 0;
  for (unsigned u = 0; u < 4; ++u) {
    // Widening before the shift keeps a top byte of 0x80 or more out of the sign bit of int.
    dwValue |= static_cast<uint32_t>(abyData[dwOffset + u]) << (8 * u);
  }
  return dwValue;
}

}  // namespace stylefix
