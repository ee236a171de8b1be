/*
 * Writes fixed-width text and whole chunks, and overwrites 32-bit fields already in the image in
 * either byte order.
 */
#include "soundfix/Bytes.h"

namespace soundfix {

void Bytes::text(const std::string& value, size_t width, uint8_t pad) {
  for (size_t i = 0; i < width; ++i) u8(i < value.size() ? static_cast<uint8_t>(value[i]) : pad);
}

// The four bytes must already exist: the index is not checked and data_ does not grow here.
void Bytes::patchLe32(size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) data_[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

void Bytes::patchBe32(size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) data_[offset + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

std::vector<uint8_t> chunk(const char* tag, const std::vector<uint8_t>& payload) {
  Bytes out;
  out.tag(tag);
  out.le32(static_cast<uint32_t>(payload.size() + 8));
  out.append(payload);
  return out.release();
}

}  // namespace soundfix
