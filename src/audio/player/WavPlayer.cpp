/*
 * Reads sound files through libsndfile into stereo blocks of 24-bit samples. read fetches at most
 * one period into m_samples and spreads it over both channels. The first read that gets nothing
 * closes the file, so tell and seek return 0 until another open succeeds.
 */
#include "audio/player/WavPlayer.h"

#include <cstdio>

namespace helper {
namespace audioFilePlayer {

WavPlayer::~WavPlayer() { close(); }

int WavPlayer::open(const char* path) {
  close();
  // libsndfile expects a cleared format field when opening for reading, so nothing of the previous
  // file may remain.
  m_fileInfo = SF_INFO();
  m_file = sf_open(path, SFM_READ, &m_fileInfo);
  if (!m_file) return kRejected;
  const int major = m_fileInfo.format & SF_FORMAT_TYPEMASK;
  if ((major & (SF_FORMAT_WAV | SF_FORMAT_AIFF)) == 0 || m_fileInfo.samplerate != kFileRate ||
      m_fileInfo.channels < 1 || m_fileInfo.channels > 2) {
    close();
    return kRejected;
  }
  m_info.sampleRate = m_fileInfo.samplerate;
  m_info.channels = m_fileInfo.channels;
  m_info.bytesPerSample = 4;
  m_open = true;
  m_end = false;
  return 0;
}

void WavPlayer::close() {
  if (m_file) sf_close(m_file);
  m_file = nullptr;
  m_open = false;
}

int64_t WavPlayer::tell() { return m_file ? int64_t(sf_seek(m_file, 0, SEEK_CUR)) : 0; }

int64_t WavPlayer::seek(int64_t frames, int whence) {
  if (!m_file) return 0;
  if (m_end) return tell();
  const sf_count_t at = sf_seek(m_file, sf_count_t(frames), whence == 1 ? SEEK_CUR : SEEK_SET);
  return at < 0 ? tell() : int64_t(at);
}

int WavPlayer::read(audio::StereoBlock block, int frames) {
  if (!m_open) return 0;
  if (frames > audio::kPeriodFrames) frames = audio::kPeriodFrames;
  const int channels = m_info.channels;
  const sf_count_t got = sf_readf_int(m_file, m_samples, frames);
  // A read error ends playback just like the end of the file.
  if (got <= 0) {
    m_open = false;
    m_end = true;
    close();
    return 0;
  }
  const int n = int(got);
  for (int i = 0; i < n; ++i) {
    block.left[i] = m_samples[channels * i] >> 8;
    // Mono takes index i for both sides; stereo takes 2i and 2i + 1. The shift turns -2147483648
    // into -8388608.
    block.right[i] = m_samples[channels * i + channels - 1] >> 8;
  }
  // The rest of a short last block is silence, not what the previous block left.
  for (int i = n; i < frames; ++i) block.left[i] = block.right[i] = 0;
  return n;
}

}  // namespace audioFilePlayer
}  // namespace helper
