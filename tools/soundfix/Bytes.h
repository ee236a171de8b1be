// Growable byte image with explicit byte order: every multi-byte field is written byte by
// byte, so the same bytes come out on any host.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace soundfix {

class Bytes {
 public:
  void u8(uint8_t value) { data_.push_back(value); }
  void le16(uint16_t value) { u8(value & 0xFF); u8(value >> 8); }
  void le32(uint32_t value) { le16(value & 0xFFFF); le16(value >> 16); }
  void be16(uint16_t value) { u8(value >> 8); u8(value & 0xFF); }
  void be32(uint32_t value) { be16(value >> 16); be16(value & 0xFFFF); }
  void tag(const char* fourChars) { for (int i = 0; i < 4; ++i) u8(static_cast<uint8_t>(fourChars[i])); }
  void append(const std::vector<uint8_t>& bytes) { data_.insert(data_.end(), bytes.begin(), bytes.end()); }
  void zeros(size_t count) { data_.insert(data_.end(), count, 0); }
  // The text in a field of `width` bytes, cut or padded with `pad`.
  void text(const std::string& value, size_t width, uint8_t pad);

  void patchLe32(size_t offset, uint32_t value);
  void patchBe32(size_t offset, uint32_t value);

  size_t size() const { return data_.size(); }
  const std::vector<uint8_t>& data() const { return data_; }
  std::vector<uint8_t> release() { return std::move(data_); }

 private:
  std::vector<uint8_t> data_;
};

// A chunk: 4-character tag, little-endian length including the 8-byte header, payload.
std::vector<uint8_t> chunk(const char* tag, const std::vector<uint8_t>& payload);

}  // namespace soundfix
