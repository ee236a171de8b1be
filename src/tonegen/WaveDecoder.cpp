#include "tonegen/WaveDecoder.h"

#include <cstdio>

namespace tonegen {
namespace {

constexpr unsigned kRawMode = 7;
constexpr unsigned kAbsoluteWidth = 16;  // width entry 4: values are absolute, not residuals
constexpr unsigned kAbsoluteEntry = 4;

// MSB-first reader over one block's data; refills a 64-bit window by whole bytes and never
// looks past `end`.
class BitReader {
 public:
  BitReader(const uint8_t* begin, const uint8_t* end) : next_(begin), end_(end) {}

  // Reads n bits (1..24) into value; false when the data holds fewer bits.
  bool read(unsigned n, uint32_t& value) {
    if (bits_ < n) {
      while (bits_ <= 56 && next_ != end_) {
        window_ = (window_ << 8) | *next_++;
        bits_ += 8;
      }
      if (bits_ < n) return false;
    }
    bits_ -= n;
    value = static_cast<uint32_t>(window_ >> bits_) & ((1u << n) - 1);
    return true;
  }

 private:
  const uint8_t* next_;
  const uint8_t* end_;
  uint64_t window_ = 0;
  unsigned bits_ = 0;
};

int32_t signExtend(uint32_t raw, unsigned width) {
  return static_cast<int32_t>(raw) - static_cast<int32_t>((raw & (1u << (width - 1))) << 1);
}

int16_t low16(uint32_t value) { return static_cast<int16_t>(static_cast<uint16_t>(value)); }

// The prediction of `mode` in wrapping 32-bit arithmetic. y1 is the last output as computed,
// y2 and y3 the outputs before it as stored.
uint32_t predict(unsigned mode, uint32_t y1, int16_t y2, int16_t y3) {
  const uint32_t u2 = static_cast<uint32_t>(static_cast<int32_t>(y2));
  const uint32_t u3 = static_cast<uint32_t>(static_cast<int32_t>(y3));
  switch (mode) {
    case 0: return 0;
    case 1: return static_cast<uint32_t>(static_cast<int32_t>(low16(y1)));
    case 2: return 2 * y1 - u2;
    case 3: return 3 * y1 - 3 * u2 + u3;
    default: return y1 + static_cast<uint32_t>(static_cast<int32_t>(y1 - u2) / 2);
  }
}

// Decodes one predictor block's data into count words; false when its bits run out, with
// `produced` the words it wrote.
bool decodePredicted(unsigned mode, const uint8_t* data, const uint8_t* end, int16_t* out,
                     size_t count, size_t& produced) {
  produced = 0;
  if (end - data < 2) return count == 0;
  const unsigned widths[5] = {(data[0] >> 4) + 1u, (data[0] & 15u) + 1u, (data[1] >> 4) + 1u,
                              (data[1] & 15u) + 1u, kAbsoluteWidth};
  BitReader bits(data + 2, end);
  uint32_t unused;
  if (count != 0 && !bits.read(2, unused)) return false;  // the top two bits are not used

  unsigned entry = kAbsoluteEntry;
  unsigned width = kAbsoluteWidth;
  uint32_t y1 = 0;
  int16_t y2 = 0, y3 = 0;
  while (produced < count) {
    uint32_t raw;
    if (!bits.read(width, raw)) return false;
    const bool escape = raw == (1u << (width - 1));
    uint32_t value = 0;
    bool output = !escape;
    if (!escape) {
      const int32_t v = signExtend(raw, width);
      value = width == kAbsoluteWidth ? static_cast<uint32_t>(v)
                                      : predict(mode, y1, y2, y3) + static_cast<uint32_t>(v);
    } else if (width == kAbsoluteWidth) {
      uint32_t more;
      if (!bits.read(1, more)) return false;
      if (more == 0) {
        value = static_cast<uint32_t>(-32768);
        output = true;
      }
    }
    if (output) {
      y3 = y2;
      y2 = low16(y1);
      y1 = value;
      out[produced++] = low16(value);
      continue;
    }
    uint32_t k;  // width change: two bits choose among the four other entries
    if (!bits.read(2, k)) return false;
    entry = k < entry ? k : k + 1;
    width = widths[entry];
  }
  return true;
}

}  // namespace

WaveDecodeResult decodeWaveMemory(const uint8_t* in, size_t size, int16_t* out, size_t total) {
  WaveDecodeResult result;
  size_t pos = 0;
  while (result.wordsProduced < total) {
    result.blockOffset = pos;
    const size_t left = size - pos;
    if (left == 0) {
      result.status = WaveDecodeStatus::StreamEnds;
      return result;
    }
    if (left < 2) {
      result.status = WaveDecodeStatus::CutHeader;
      return result;
    }
    const unsigned mode = in[pos] >> 5;
    const size_t count = (static_cast<size_t>(in[pos] & 0x1F) << 8) | in[pos + 1];
    if (count > total - result.wordsProduced) {
      result.status = WaveDecodeStatus::CountOverrun;
      return result;
    }
    int16_t* dest = out + result.wordsProduced;
    if (mode == kRawMode) {
      if (left - 2 < 2 * count) {
        result.status = WaveDecodeStatus::LengthOverrun;
        return result;
      }
      const uint8_t* word = in + pos + 2;
      for (size_t i = 0; i < count; ++i, word += 2)
        dest[i] = low16((static_cast<uint32_t>(word[0]) << 8) | word[1]);
      pos += 2 + 2 * count;
    } else {
      if (left < 4) {
        result.status = WaveDecodeStatus::CutHeader;
        return result;
      }
      const size_t length = (static_cast<size_t>(in[pos + 2]) << 8) | in[pos + 3];
      if (left - 4 < length) {
        result.status = WaveDecodeStatus::LengthOverrun;
        return result;
      }
      const uint8_t* data = in + pos + 4;
      size_t produced;
      if (!decodePredicted(mode, data, data + length, dest, count, produced)) {
        result.wordsProduced += produced;
        result.status = WaveDecodeStatus::DataEndsEarly;
        return result;
      }
      pos += 4 + length;
    }
    result.wordsProduced += count;
  }
  return result;
}

std::string describe(const WaveDecodeResult& result, size_t total) {
  const char* what = nullptr;
  switch (result.status) {
    case WaveDecodeStatus::Ok: return "";
    case WaveDecodeStatus::CutHeader: what = "block header is cut off"; break;
    case WaveDecodeStatus::LengthOverrun: what = "block runs past the compressed data"; break;
    case WaveDecodeStatus::CountOverrun: what = "block count overruns the decoded size"; break;
    case WaveDecodeStatus::DataEndsEarly: what = "block data ends before its count"; break;
    case WaveDecodeStatus::StreamEnds: what = "compressed data ends early"; break;
  }
  char text[160];
  std::snprintf(text, sizeof text, "wave memory: %s at byte %zu, %zu of %zu words decoded", what,
                result.blockOffset, result.wordsProduced, total);
  return text;
}

}  // namespace tonegen
