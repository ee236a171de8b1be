// Decoder of the compressed factory wave memory: blocks of raw 16-bit words or of residuals
// of a fixed-order predictor, coded with a bit width the stream switches among five widths.
// The stream is outside input: the decoder never reads past the compressed bytes nor writes
// past the output, and every prediction uses wrapping 32-bit arithmetic, so the host and the
// board decode the same words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tonegen {

enum class WaveDecodeStatus {
  Ok,             // the blocks produced exactly the words asked for
  CutHeader,      // a block header runs past the compressed bytes
  LengthOverrun,  // a block's length (or a raw block's words) runs past the compressed bytes
  CountOverrun,   // a block's count is more than the words still to produce
  DataEndsEarly,  // a predictor block's bits end before its count of words
  StreamEnds,     // the compressed bytes end before the total was produced
};

struct WaveDecodeResult {
  WaveDecodeStatus status = WaveDecodeStatus::Ok;
  size_t wordsProduced = 0;  // words written from the start of the output
  size_t blockOffset = 0;    // byte offset of the block that stopped decoding
};

// Decodes `size` compressed bytes into `total` words at `out`. Decoding stops at the first
// faulty block (a predictor block whose bits end early keeps the words it decoded); the words
// not produced are left as they were (the caller clears them).
WaveDecodeResult decodeWaveMemory(const uint8_t* in, size_t size, int16_t* out, size_t total);

// The diagnostic text of a result that is not Ok ("" for Ok).
std::string describe(const WaveDecodeResult& result, size_t total);

}  // namespace tonegen
