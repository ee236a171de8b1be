// The wave-memory decoder: worked vectors, round trips of the fixture encoder's streams in
// every mode, and damaged streams that must stop with a diagnostic and never overrun.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "soundfix/WaveEncoder.h"
#include "tonegen/WaveDecoder.h"

using tonegen::WaveDecodeStatus;

namespace {

// A predictor block assembled by hand: header, the two width bytes, then the codes MSB
// first after two unused bits.
std::vector<uint8_t> handBlock(unsigned mode, unsigned count, uint8_t widths01, uint8_t widths23,
                               const std::vector<std::pair<uint32_t, unsigned>>& codes) {
  std::vector<uint8_t> data = {widths01, widths23};
  size_t bit = 2;
  data.push_back(0);
  for (auto [value, width] : codes)
    for (unsigned i = width; i-- > 0; ++bit) {
      if (bit / 8 + 2 >= data.size()) data.push_back(0);
      if ((value >> i) & 1) data[2 + bit / 8] |= static_cast<uint8_t>(0x80 >> (bit % 8));
    }
  std::vector<uint8_t> block;
  block.reserve(4 + data.size());
  block.push_back(static_cast<uint8_t>(mode << 5 | count >> 8));
  block.push_back(static_cast<uint8_t>(count & 0xFF));
  block.push_back(static_cast<uint8_t>(data.size() >> 8));
  block.push_back(static_cast<uint8_t>(data.size() & 0xFF));
  for (uint8_t byte : data) block.push_back(byte);
  return block;
}

struct Decoded {
  tonegen::WaveDecodeResult result;
  std::vector<int16_t> words;
};

// Decodes from exactly sized heap copies, so that any overrun trips AddressSanitizer.
Decoded decode(const std::vector<uint8_t>& stream, size_t total) {
  std::unique_ptr<uint8_t[]> in(new uint8_t[stream.size()]);
  std::copy(stream.begin(), stream.end(), in.get());
  std::unique_ptr<int16_t[]> out(new int16_t[total]());
  Decoded decoded;
  decoded.result = tonegen::decodeWaveMemory(in.get(), stream.size(), out.get(), total);
  decoded.words.assign(out.get(), out.get() + total);
  return decoded;
}

constexpr uint32_t kEscape16 = 0x8000;

TEST(WaveDecoder, WorkedVectors) {
  struct Case {
    const char* name;
    std::vector<uint8_t> stream;
    std::vector<int16_t> words;
  };
  std::vector<uint8_t> raw = {0xE0, 0x02, 0x12, 0x34, 0x80, 0x00, 0xE0, 0x01, 0x00, 0x07};
  const Case cases[] = {
      // The raw block is 6 bytes long: the next block follows right after it.
      {"raw block", raw, {0x1234, -32768, 7}},
      {"mode 1 after a width change to 4 bits",
       handBlock(1, 4, 0x30, 0x00,
                 {{100, 16}, {kEscape16, 16}, {1, 1}, {0, 2}, {1, 4}, {0xF, 4}, {2, 4}}),
       {100, 101, 100, 102}},
      {"16-bit escape and 0 gives -32768 and keeps the width",
       handBlock(0, 2, 0x30, 0x00, {{kEscape16, 16}, {0, 1}, {5, 16}}), {-32768, 5}},
      {"mode 4 halves toward zero", handBlock(4, 3, 0x30, 0x00,
                                              {{13, 16}, {10, 16}, {kEscape16, 16}, {1, 1},
                                               {0, 2}, {0, 4}}),
       {13, 10, 9}},
      // y1 is the output as computed (45000), not as stored (-20536).
      {"mode 4 predicts from the untruncated output",
       handBlock(4, 4, 0x30, 0x00,
                 {{0, 16}, {30000, 16}, {kEscape16, 16}, {1, 1}, {0, 2}, {0, 4}, {0, 4}}),
       {0, 30000, -20536, -13036}},
      // From width entry 0 the two bits 11 choose entry 4 (they skip the current entry).
      {"narrow escape back to 16 bits",
       handBlock(0, 2, 0x30, 0x00,
                 {{kEscape16, 16}, {1, 1}, {0, 2}, {3, 4}, {0x8, 4}, {3, 2}, {0x1234, 16}}),
       {3, 0x1234}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded decoded = decode(c.stream, c.words.size());
    EXPECT_EQ(decoded.result.status, WaveDecodeStatus::Ok);
    EXPECT_EQ(decoded.words, c.words);
  }
}

std::vector<int16_t> randomWords(size_t count, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<int16_t> words(count);
  for (int16_t& word : words) word = static_cast<int16_t>(random() & 0xFFFF);
  return words;
}

// A waveform with small steps, so that narrow widths carry most of it, and the extremes.
std::vector<int16_t> waveformWords(size_t count) {
  std::vector<int16_t> words(count);
  for (size_t i = 0; i < count; ++i) {
    const double phase = static_cast<double>(i % 400) / 400.0;
    words[i] = static_cast<int16_t>(phase < 0.5 ? -32768 + 262140 * phase : 32767 - 262140 * (phase - 0.5));
  }
  words[count / 2] = -32768;
  words[count / 3] = 32767;
  return words;
}

TEST(WaveDecoder, FixtureStreamsOfEveryModeDecodeBack) {
  soundfix::WaveEncoder encoder;
  std::vector<int16_t> expected;
  auto add = [&](const std::vector<int16_t>& words) {
    expected.insert(expected.end(), words.begin(), words.end());
  };
  const std::array<uint8_t, 4> widthSets[] = {{4, 8, 12, 2}, {1, 16, 6, 3}};
  for (unsigned mode = 0; mode <= 6; ++mode)
    for (const auto& widths : widthSets) {
      const std::vector<int16_t> random = randomWords(3000, mode + 1);
      const std::vector<int16_t> wave = waveformWords(9000);
      encoder.predicted(mode, random, widths);
      add(random);
      encoder.predicted(mode, wave, widths);  // an 8191-word block and a shorter one
      add(wave);
      encoder.predicted(mode, {-32768, 5, -32768}, widths, 1);  // single-word blocks
      add({-32768, 5, -32768});
    }
  const std::vector<int16_t> raw = randomWords(8300, 99);
  encoder.raw(raw);
  add(raw);
  encoder.raw({-32768}, 1);
  add({-32768});

  const soundfix::WaveStats& stats = encoder.stats();
  EXPECT_GT(stats.widthChanges, 0u);
  EXPECT_GT(stats.absoluteChanges, 0u);
  EXPECT_GT(stats.minimumWords, 0u);
  EXPECT_GT(stats.rawBlocks, 2u);

  const Decoded decoded = decode(encoder.bytes(), expected.size());
  EXPECT_EQ(decoded.result.status, WaveDecodeStatus::Ok) << tonegen::describe(decoded.result, expected.size());
  EXPECT_EQ(decoded.words, expected);
}

// A small stream of three blocks (raw, mode 2, mode 5) to damage.
struct SmallStream {
  std::vector<uint8_t> bytes;
  std::vector<int16_t> words;
};

SmallStream smallStream() {
  soundfix::WaveEncoder encoder;
  SmallStream stream;
  const std::vector<int16_t> a = randomWords(5, 7), b = waveformWords(40), c = randomWords(9, 8);
  encoder.raw(a);
  encoder.predicted(2, b, {3, 5, 9, 12});
  encoder.predicted(5, c, {3, 5, 9, 12});
  stream.bytes = encoder.bytes();
  for (const auto* part : {&a, &b, &c}) stream.words.insert(stream.words.end(), part->begin(), part->end());
  return stream;
}

TEST(WaveDecoder, CutStreamsStopWithoutOverrun) {
  const SmallStream stream = smallStream();
  for (size_t size = 0; size < stream.bytes.size(); ++size) {
    SCOPED_TRACE(size);
    std::vector<uint8_t> cut(stream.bytes.begin(), stream.bytes.begin() + size);
    const Decoded decoded = decode(cut, stream.words.size());
    EXPECT_NE(decoded.result.status, WaveDecodeStatus::Ok);
    EXPECT_FALSE(tonegen::describe(decoded.result, stream.words.size()).empty());
    EXPECT_LT(decoded.result.wordsProduced, stream.words.size());
    // What was decoded before the cut is right; the words after it are left 0.
    for (size_t i = 0; i < decoded.words.size(); ++i)
      EXPECT_EQ(decoded.words[i], i < decoded.result.wordsProduced ? stream.words[i] : 0) << i;
  }
}

TEST(WaveDecoder, LyingCountsAndLengthsStopWithADiagnostic) {
  const SmallStream stream = smallStream();
  const size_t second = 2 + 2 * 5;  // the mode-2 block follows the 5-word raw block
  struct Case {
    const char* name;
    size_t offset;
    uint8_t value;
    size_t total;
    WaveDecodeStatus status;
  };
  const Case cases[] = {
      {"raw count beyond the total", 1, 200, 54, WaveDecodeStatus::CountOverrun},
      {"raw words beyond the stream", 0, 0xE7, 5000, WaveDecodeStatus::LengthOverrun},
      {"predictor length beyond the stream", second + 2, 0xFF, 54, WaveDecodeStatus::LengthOverrun},
      {"predictor length too short for its count", second + 3, 3, 54, WaveDecodeStatus::DataEndsEarly},
      {"total larger than the blocks", 0, 0xE0, 60, WaveDecodeStatus::StreamEnds},
      {"total smaller than a block", 0, 0xE0, 20, WaveDecodeStatus::CountOverrun},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = stream.bytes;
    bytes[c.offset] = c.value;
    const Decoded decoded = decode(bytes, c.total);
    EXPECT_EQ(decoded.result.status, c.status);
    EXPECT_NE(tonegen::describe(decoded.result, c.total).find("wave memory: "), std::string::npos);
  }
}

}  // namespace
