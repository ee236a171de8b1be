#pragma once
// MP3 files through mpg123: 44.1 kHz only, decoded as signed 16-bit stereo (a mono stream is
// spread to both channels by the decoder).
#include <mpg123.h>

#include "audio/player/AudioFilePlayer.h"

namespace helper {
namespace audioFilePlayer {

class Mp3Player final : public Player {
 public:
  Mp3Player() = default;
  ~Mp3Player() override;
  int open(const char* path) override;
  void close() override;
  // Whole MPEG frames: the decoder's frame × samples per frame.
  int64_t tell() override;
  // Exact to the frame.
  int64_t seek(int64_t frames, int whence) override;
  int read(audio::StereoBlock block, int frames) override;

 private:
  mpg123_handle* m_handle = nullptr;
  int16_t m_buffer[2 * audio::kPeriodFrames];
};

}  // namespace audioFilePlayer
}  // namespace helper
