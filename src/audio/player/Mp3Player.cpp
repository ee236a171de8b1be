/*
 * Decodes an MP3 into stereo blocks at 24-bit scale. After a successful open, read pulls 16-bit
 * pairs into m_buffer and widens them into the caller's block. A read that yields no frame clears
 * m_open and sets m_end but keeps the handle, so tell still answers while seek no longer moves;
 * close frees it.
 */
#include "audio/player/Mp3Player.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace helper {
namespace audioFilePlayer {
namespace {

void initLibrary() {
  // mpg123's set-up is process-wide, so it runs once however many players are opened or from which
  // threads.
  static std::once_flag once;
  std::call_once(once, [] { mpg123_init(); });
}

}  // namespace

Mp3Player::~Mp3Player() { close(); }

int Mp3Player::open(const char* path) {
  close();
  initLibrary();
  int err = MPG123_OK;
  m_handle = mpg123_new(nullptr, &err);
  if (!m_handle) return kRejected;
  // No decoder chatter on the terminal; a mono stream is decoded onto both channels.
  mpg123_param(m_handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_FORCE_STEREO, 0);
  long rate = 0;
  int channels = 0, encoding = 0;
  // The file's own rate is tested first; then the accepted output formats are cleared and only
  // 44.1 kHz 16-bit stereo is put back, so read can count on 4 bytes per frame.
  if (mpg123_open(m_handle, path) != MPG123_OK || mpg123_getformat(m_handle, &rate, &channels, &encoding) != MPG123_OK ||
      rate != kFileRate || mpg123_format_none(m_handle) != MPG123_OK ||
      mpg123_format(m_handle, kFileRate, MPG123_STEREO, MPG123_ENC_SIGNED_16) != MPG123_OK ||
      mpg123_getformat(m_handle, &rate, &channels, &encoding) != MPG123_OK || channels != 2) {
    close();
    return kRejected;
  }
  if (mpg123_seek_frame(m_handle, 0, SEEK_SET) < 0) {
    close();
    return kRejected;
  }
  m_info.sampleRate = int32_t(rate);
  m_info.channels = channels;
  m_info.bytesPerSample = 2;
  m_info.samplesPerFrame = mpg123_spf(m_handle);
  if (m_info.samplesPerFrame <= 0) {
    close();
    return kRejected;
  }
  m_open = true;
  m_end = false;
  return 0;
}

void Mp3Player::close() {
  if (m_handle) {
    mpg123_close(m_handle);
    mpg123_delete(m_handle);
    m_handle = nullptr;
  }
  m_open = false;
}

int64_t Mp3Player::tell() {
  if (!m_handle) return 0;
  const off_t frame = mpg123_tellframe(m_handle);
  // With 1152 samples per MPEG frame, frame 10 gives 11520.
  return frame < 0 ? 0 : int64_t(frame) * m_info.samplesPerFrame;
}

int64_t Mp3Player::seek(int64_t frames, int whence) {
  if (!m_handle || m_end) return tell();
  const off_t at = mpg123_seek(m_handle, off_t(frames), whence == 1 ? SEEK_CUR : SEEK_SET);
  return at < 0 ? tell() : int64_t(at);
}

int Mp3Player::read(audio::StereoBlock block, int frames) {
  if (!m_open) return 0;
  if (frames > audio::kPeriodFrames) frames = audio::kPeriodFrames;
  const size_t wanted = size_t(frames) * 2 * sizeof(int16_t);
  size_t have = 0;
  bool ended = false;
  // A format notice may carry no bytes, so it retries; 16 attempts bound the work of one call.
  for (int attempt = 0; have < wanted && attempt < 16; ++attempt) {
    size_t done = 0;
    const int ret = mpg123_read(m_handle, reinterpret_cast<unsigned char*>(m_buffer) + have, wanted - have, &done);
    have += done;
    if (ret == MPG123_OK || ret == MPG123_NEW_FORMAT || ret == MPG123_NEED_MORE) {
      if (done == 0 && ret != MPG123_NEW_FORMAT) break;  // nothing more for now
      continue;
    }
    if (ret != MPG123_DONE)
      std::printf("[Audio] MP3 decoding failed: %s\n", mpg123_plain_strerror(ret));
    ended = true;
    break;
  }
  const int decoded = int(have / (2 * sizeof(int16_t)));
  // Frames decoded before the end are still delivered; the end is flagged by a later call that
  // gets none.
  if (decoded == 0 && (ended || have == 0)) {
    m_open = false;
    m_end = true;
    return 0;
  }
  for (int i = 0; i < decoded; ++i) {
    // 16 bits to the 24-bit range: -32768 becomes -8388608.
    block.left[i] = int32_t(m_buffer[2 * i]) * 256;
    block.right[i] = int32_t(m_buffer[2 * i + 1]) * 256;
  }
  for (int i = decoded; i < frames; ++i) block.left[i] = block.right[i] = 0;
  return decoded;
}

}  // namespace audioFilePlayer
}  // namespace helper
