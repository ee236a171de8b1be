#pragma once
// WAV and AIFF files through libsndfile: 44.1 kHz, one or two channels (mono is played on
// both), read as 32-bit integers and kept at 24 bits.
#include <sndfile.h>

#include "audio/player/AudioFilePlayer.h"

namespace helper {
namespace audioFilePlayer {

class WavPlayer final : public Player {
 public:
  WavPlayer() = default;
  ~WavPlayer() override;
  int open(const char* path) override;
  void close() override;
  int64_t tell() override;
  int64_t seek(int64_t frames, int whence) override;
  int read(audio::StereoBlock block, int frames) override;

 private:
  int32_t m_samples[2 * audio::kPeriodFrames];
  SF_INFO m_fileInfo{};
  SNDFILE* m_file = nullptr;
};

}  // namespace audioFilePlayer
}  // namespace helper
