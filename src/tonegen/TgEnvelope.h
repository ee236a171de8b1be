// The envelope engine that the pitch, filter and amplitude envelopes share: a level moves
// from a start value toward an end value by a 16-bit phase that grows by a rate each
// control period. Rising segments are linear; falling segments approach their end along a
// square-law curve and finish when close enough.
#pragma once

#include <cstdint>

namespace tonegen {

// What an envelope's connections add when a segment is set up: the two level connections'
// values (source × depth × 667 >> 14, before the segment's enable and invert bits) and the
// rate modulation e, the index of the exponential factor table (128: none).
struct STgEnvelopeModulation {
  int32_t level[2] = {0, 0};
  int32_t rate = 128;
};

struct STgEnvelope {
  int32_t level = 0;     // current value, signed 16-bit range
  int32_t from = 0, to = 0;
  int32_t phase = 0;     // 0..65536
  int32_t rate = 0;      // per control period
  int32_t stage = 0;     // meaning given by the envelope's owner
  bool rising = true;
  bool done = true;      // segment finished

  void startSegment(int32_t endLevel, int32_t segmentRate) {
    from = level;
    to = endLevel;
    rising = to > from;
    rate = segmentRate < 1 ? 1 : segmentRate;
    phase = 0;
    done = from == to;
  }

  // One control period; true when the segment has just finished. The rate (1..0xFFFF, set
  // by the segment) × the scale (at most 256) and the rest of the phase squared fit 32 bits;
  // a level difference (within ±0xFFFE) × a phase does not.
  bool advance(int32_t rateScale256 = 256) {
    if (done) return false;
    phase += rate * rateScale256 >> 8;
    if (phase < 1) phase = 1;
    if (phase >= 65536) {
      level = to;
      done = true;
      return true;
    }
    if (rising) {
      level = from + static_cast<int32_t>((int64_t{to - from} * phase) >> 16);
    } else {
      const uint32_t rest = static_cast<uint32_t>(65536 - phase);  // 1..65535
      level = to + static_cast<int32_t>((int64_t{from - to} * static_cast<int32_t>(rest * rest >> 16)) >> 16);
      const int32_t threshold = to != 0 ? 1024 : 64;
      if (level - to < threshold) {
        level = to;
        done = true;
        return true;
      }
    }
    return false;
  }
};

}  // namespace tonegen
