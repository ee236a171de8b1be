/*
 * Turns 16-bit words into raw blocks or into predictor blocks, which store how far a word lies
 * from a forecast made from up to three earlier words. A predictor block starts from a zeroed
 * state, estimates its residuals first and then writes codes bit by bit, changing width through
 * escape codes where that is needed or pays. Forecast, residual and state update must follow the
 * decoder's arithmetic step for step, since one deviation would alter the words after it.
 */
#include "soundfix/WaveEncoder.h"

#include <algorithm>
#include <stdexcept>

#include "soundfix/Bytes.h"

namespace soundfix {
namespace {

constexpr unsigned kAbsolute = 16;
constexpr unsigned kAbsoluteEntry = 4;
constexpr size_t kLookahead = 32;  // words a step down to a narrower width must hold

// Packs codes high bit first, so put(5, 3) on an empty writer gives 0xA0; unused low bits of the
// last byte stay 0.
class BitWriter {
 public:
  void put(uint32_t value, unsigned bits) {
    for (unsigned i = bits; i-- > 0;) {
      if (used_ % 8 == 0) out_.push_back(0);
      if ((value >> i) & 1) out_.back() |= static_cast<uint8_t>(0x80 >> (used_ % 8));
      ++used_;
    }
  }
  std::vector<uint8_t> take() { return std::move(out_); }

 private:
  std::vector<uint8_t> out_;
  size_t used_ = 0;
};

// Width 1 holds only residual 0 and width 8 holds -127 to 127.
bool fits(int32_t residual, unsigned width) {
  if (width >= kAbsolute) return true;
  const int32_t half = 1 << (width - 1);
  return residual > -half && residual < half;  // -half is the escape code
}

int32_t asSigned16(uint32_t value) {
  const uint32_t low = value & 0xFFFF;
  return low >= 0x8000 ? static_cast<int32_t>(low) - 0x10000 : static_cast<int32_t>(low);
}

// The decoder's prediction, computed here on its own: y1 as computed, y2 and y3 as stored.
uint32_t prediction(unsigned mode, uint32_t y1, int32_t y2, int32_t y3) {
  const uint32_t u2 = static_cast<uint32_t>(y2), u3 = static_cast<uint32_t>(y3);
  if (mode == 0) return 0;
  if (mode == 1) return static_cast<uint32_t>(asSigned16(y1));
  // With y1 = 10, y2 = 7 and y3 = 5, mode 2 gives 13, mode 3 gives 14 and the halved slope at the
  // end gives 11.
  if (mode == 2) return y1 + y1 - u2;
  if (mode == 3) return y1 * 3u - u2 * 3u + u3;
  const uint32_t diff = y1 - u2;
  // Rebuilds a negative difference without an out-of-range cast: for -3, ~diff is 2 and -2 - 1
  // gives -3. The halving then truncates toward zero, to -1.
  const int32_t signedDiff = diff >= 0x80000000u ? -static_cast<int32_t>(~diff) - 1
                                                 : static_cast<int32_t>(diff);
  return y1 + static_cast<uint32_t>(signedDiff / 2);
}

// The residuals of the words as the decoder meets them when every word is coded as a
// residual (an absolute word may leave a predictor state 65536 apart: a guide, not the code).
std::vector<int32_t> likelyResiduals(unsigned mode, const int16_t* words, size_t count) {
  std::vector<int32_t> residuals(count);
  uint32_t y1 = 0;
  int32_t y2 = 0, y3 = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t predicted = prediction(mode, y1, y2, y3);
    residuals[i] = asSigned16(static_cast<uint32_t>(words[i]) - predicted);
    y3 = y2;
    y2 = asSigned16(y1);
    y1 = predicted + static_cast<uint32_t>(residuals[i]);
  }
  return residuals;
}

}  // namespace

void WaveEncoder::raw(const std::vector<int16_t>& words, size_t maxBlock) {
  for (size_t at = 0; at < words.size(); at += maxBlock) {
    const size_t count = std::min(maxBlock, words.size() - at);
    // 0xE0 puts mode 7 in the top three bits and leaves five for the count's high part: 300 words
    // give 0xE1 0x2C. maxBlock must therefore lie from 1 to 8191.
    bytes_.push_back(static_cast<uint8_t>(0xE0 | (count >> 8)));
    bytes_.push_back(static_cast<uint8_t>(count & 0xFF));
    for (size_t i = 0; i < count; ++i) {
      const uint16_t word = static_cast<uint16_t>(words[at + i]);
      bytes_.push_back(static_cast<uint8_t>(word >> 8));
      bytes_.push_back(static_cast<uint8_t>(word & 0xFF));
    }
    ++stats_.rawBlocks;
    words_ += count;
  }
}

void WaveEncoder::predicted(unsigned mode, const std::vector<int16_t>& words,
                            std::array<uint8_t, 4> widths, size_t maxBlock) {
  if (mode > 6) throw std::invalid_argument("predictor mode above 6");
  for (uint8_t width : widths)
    if (width < 1 || width > 16) throw std::invalid_argument("code width outside 1-16");
  for (size_t at = 0; at < words.size(); at += maxBlock)
    predictedBlock(mode, words.data() + at, std::min(maxBlock, words.size() - at), widths);
}

void WaveEncoder::predictedBlock(unsigned mode, const int16_t* words, size_t count,
                                 const std::array<uint8_t, 4>& widths) {
  const unsigned table[5] = {widths[0], widths[1], widths[2], widths[3], kAbsolute};
  const std::vector<int32_t> likely = likelyResiduals(mode, words, count);
  BitWriter bits;
  bits.put(0, 2);  // the stream starts at the third bit
  unsigned entry = kAbsoluteEntry;
  uint32_t y1 = 0;
  int32_t y2 = 0, y3 = 0;
  for (size_t i = 0; i < count; ++i) {
    const int32_t word = words[i];
    const uint32_t predicted = prediction(mode, y1, y2, y3);
    // Only the low 16 bits of the difference count: predicted 40000 and word -30000 give -4464,
    // and 40000 - 4464 = 35536 has the low bits of -30000 again.
    const int32_t residual = asSigned16(static_cast<uint32_t>(word) - predicted);
    unsigned best = entry;
    // At the absolute width a residual that differs from the word also comes here, so a narrower
    // entry that holds it is taken without the lookahead.
    if (!fits(residual, table[entry]) || (table[entry] == kAbsolute && residual != word)) {
      // The narrowest other entry that holds the residual (absolute widths hold every word);
      // stay when the current entry is as good.
      for (unsigned e = 0; e < 5; ++e)
        if (e != entry && fits(residual, table[e]) && (best == entry || table[e] < table[best]))
          best = e;
      if (fits(residual, table[entry]) && table[best] >= table[entry]) best = entry;
    } else {
      // A narrower entry that holds this residual and, likely, the next words' pays for
      // its escape: a fading sound steps down to narrower codes.
      const size_t ahead = std::min(kLookahead, count - i);
      // The escape costs the current width, two bits of entry index and, at 16 bits, one marker
      // bit. Going from 16 to 8 costs 19 bits and saves 8 per word, so at least 3 words must be
      // left, this one included.
      const unsigned escape = table[entry] + 2 + (table[entry] == kAbsolute ? 1 : 0);
      for (unsigned e = 0; e < 5; ++e) {
        if (table[e] >= table[best] || !fits(residual, table[e]) || (table[entry] - table[e]) * ahead <= escape)
          continue;
        bool all = true;
        for (size_t j = i + 1; j < i + ahead && all; ++j) all = fits(likely[j], table[e]);
        if (all) best = e;
      }
    }
    if (best != entry) {
      const unsigned width = table[entry];
      bits.put(1u << (width - 1), width);  // the escape code of the current width
      if (width == kAbsolute) {
        bits.put(1, 1);
        ++stats_.absoluteChanges;
      } else {
        ++stats_.widthChanges;
      }
      // Two bits name one of the four entries other than the current one, so indices above it
      // shift down: from entry 2, entry 3 is written as 2 and entry 4 as 3.
      bits.put(best < entry ? best : best - 1, 2);
      entry = best;
    }
    const unsigned width = table[entry];
    uint32_t value;
    if (width == kAbsolute) {
      if (word == -32768) {
        bits.put(0x8000, 16);
        bits.put(0, 1);
        ++stats_.minimumWords;
      } else {
        bits.put(static_cast<uint16_t>(word), 16);
      }
      value = static_cast<uint32_t>(word);
    } else {
      bits.put(static_cast<uint32_t>(residual) & ((1u << width) - 1), width);
      value = predicted + static_cast<uint32_t>(residual);
    }
    // The history shifts oldest first; y2 takes y1's stored 16-bit form, while y1 keeps all 32
    // bits for the next forecast.
    y3 = y2;
    y2 = asSigned16(y1);
    y1 = value;
  }
  std::vector<uint8_t> code = bits.take();
  const size_t length = 2 + code.size();
  if (length > 0xFFFF) throw std::length_error("predictor block longer than 65535 bytes");
  bytes_.push_back(static_cast<uint8_t>((mode << 5) | (count >> 8)));
  bytes_.push_back(static_cast<uint8_t>(count & 0xFF));
  bytes_.push_back(static_cast<uint8_t>(length >> 8));
  bytes_.push_back(static_cast<uint8_t>(length & 0xFF));
  // Widths 1-16 are stored less one to fit four bits: 4, 6, 8 and 12 become 0x35 0x7B. The
  // absolute entry is implied.
  bytes_.push_back(static_cast<uint8_t>(((table[0] - 1) << 4) | (table[1] - 1)));
  bytes_.push_back(static_cast<uint8_t>(((table[2] - 1) << 4) | (table[3] - 1)));
  bytes_.insert(bytes_.end(), code.begin(), code.end());
  ++stats_.predictorBlocks;
  words_ += count;
}

std::vector<uint8_t> waveMemoryPayload(const WaveEncoder& encoder) {
  Bytes out;
  out.le32(0);
  out.le32(static_cast<uint32_t>(encoder.words() * 2));
  out.append(encoder.bytes());
  return out.release();
}

}  // namespace soundfix
