// A one-sample player of a drum layer, apart from the 64 voices: the metronome click plays its
// drum samples with it. Positions are in 16-bit words with a 13-bit fraction; the caller sets
// the increments (from CToneGenerator::probeKey) and the gain. A player never reads outside
// its sample: set-up refuses a layer whose sample is missing or unusable.
#pragma once

#include <cstdint>

#include "tonegen/SoundData.h"

namespace tonegen {

struct STgSamplePlayer {
  uint16_t sampleHeader = 0;
  uint8_t userData = 0;
  uint8_t alternativeStart = 0;
  uint8_t reverseFlag = 0;
  int32_t increment = 0, incrementAfterLoop = 0;  // 1/8192 sample per output sample
  float level = 0.0f;
  int32_t endMark = -1;  // -1: ended (or never set up)
  const int16_t* wave = nullptr;
  int32_t fraction = 0;
  uint8_t direction = 0;  // 1 reverse
  uint8_t loop = 0;
  int32_t start = 0, position = 0, loopStart = 0, end = 0;
  uint8_t looped = 0;
  float gain = 0.0f;

  // Back to its start position, playing.
  void restart();
};

// Fills the player from a 12-byte drum layer of the sound data's tables: true when the layer's
// drum sample exists and can be played (forward, or in reverse when the layer asks for it);
// otherwise the player stays silent.
bool tgSetupSamplePlayer(const SoundData& sound, const uint8_t* layer, STgSamplePlayer& player);
// The player's next output sample (0 once it has ended), interpolated and times its gain.
int32_t tgSamplePlayerStep(STgSamplePlayer& player);

// The current player of the single-sample reader (one thread: the audio thread).
void tgSetSamplePlayer(STgSamplePlayer* player);
void tgSamplePlayerNext(int32_t* out);

}  // namespace tonegen
