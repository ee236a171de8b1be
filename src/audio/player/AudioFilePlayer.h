#pragma once
// The audio-file players: 44.1 kHz files (MP3 through mpg123, WAV and AIFF through libsndfile)
// delivered in blocks of 24-bit stereo frames. Nothing is resampled: other rates are refused.
// A player is used by one thread at a time (the audio-file feeder, AudioFileFeeder.h).
#include <cstdint>

#include "audio/StereoBlock.h"

namespace helper {
namespace audioFilePlayer {

constexpr int kRejected = -22;  // open: unreadable, or a format the player does not play
constexpr int32_t kFileRate = 44100;

struct StreamInfo {
  int32_t sampleRate = 0;
  int32_t channels = 0;
  int32_t bytesPerSample = 0;
  int32_t samplesPerFrame = 0;  // MP3 only
};

class Player {
 public:
  virtual ~Player() = default;
  virtual int open(const char* path) = 0;
  virtual void close() = 0;
  // Frames from the start of the file.
  virtual int64_t tell() = 0;
  // whence 0 from the start, 1 from the current position; the new position in frames (the
  // position as it is once the end was read, until enableSeek).
  virtual int64_t seek(int64_t frames, int whence) = 0;
  int getSampleRate() const { return m_info.sampleRate; }
  int getChannels() const { return m_info.channels; }
  // Up to `frames` (at most 64) frames into the block; frames not decoded are silence. The
  // frames delivered; 0 at the end of the file (or after a decoding error, which it reports).
  virtual int read(audio::StereoBlock block, int frames) = 0;
  void enableSeek() { m_end = false; }

 protected:
  StreamInfo m_info;
  bool m_end = false;   // the end was read: seek only reports the position
  bool m_open = false;  // cleared at the end: read delivers nothing
};

}  // namespace audioFilePlayer
}  // namespace helper
