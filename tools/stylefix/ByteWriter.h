// Growable little-endian byte image. Every multi-byte value is stored byte by byte, so the
// image is the same whatever the host's word size or byte order.
#pragma once

#include <cstdint>
#include <vector>

namespace stylefix {

class CByteWriter {
 public:
  void PutByte(uint8_t byValue) { m_abyData.push_back(byValue); }
  void PutWord(uint16_t wValue);
  void PutDWord(uint32_t dwValue);
  void PutBytes(const std::vector<uint8_t>& abyBytes);
  void PutZeros(uint32_t dwCount);

  // Pads with zero bytes up to the next multiple of 4. Offsets count from the start of the
  // image, which is placed on a 4-byte boundary in memory, so this is the address
  // alignment the reader applies before every serialised object.
  void Align4();

  void PatchDWord(uint32_t dwOffset, uint32_t dwValue);

  uint32_t Size() const { return static_cast<uint32_t>(m_abyData.size()); }
  const std::vector<uint8_t>& Data() const { return m_abyData; }
  std::vector<uint8_t> Release() { return std::move(m_abyData); }

 private:
  std::vector<uint8_t> m_abyData;
};

// Little-endian reads for tests and callers that inspect an image.
uint16_t GetWord(const std::vector<uint8_t>& abyData, uint32_t dwOffset);
uint32_t GetDWord(const std::vector<uint8_t>& abyData, uint32_t dwOffset);

}  // namespace stylefix
