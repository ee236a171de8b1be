#pragma once
// The files of the host board's sound card: RIFF/WAVE, plain PCM (format tag 1), two
// channels, 44100 Hz, 32-bit words, a 44-byte header. The program's samples are S24_LE, 24
// bits in the low three bytes of a 32-bit word; the file holds each word rotated left by 8
// bits, so the sample sits in the upper three bytes (a player reads the right level) and the
// word's top byte, the sign extension of normal audio, in the lowest (a test reads back exactly
// what the program wrote, the diagnosis's byte-lane pattern included). The header's sizes are
// kept right while the file grows, so a file cut off at any moment reads.
// Shared by the plugin (tools/alsa-sink), the host board kit and the tests.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace sinkwave {

constexpr uint32_t kRate = 44100;
constexpr uint32_t kChannels = 2;
constexpr uint32_t kFrameBytes = 8;    // two 32-bit words
constexpr uint32_t kHeaderBytes = 44;  // RIFF, fmt and data chunk heads
constexpr uint32_t kRiffSizeAt = 4;    // the RIFF size: 36 + the data size
constexpr uint32_t kDataSizeAt = 40;   // the data chunk's size
// The largest data a file holds: its sizes are 32-bit.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFu - 36u - 0xFFFFu;

inline uint32_t fileWord(uint32_t programWord) { return programWord << 8 | programWord >> 24; }
inline uint32_t programWord(uint32_t fileWord) { return fileWord >> 8 | fileWord << 24; }
// The 24-bit sample of a file word, sign extended.
inline int32_t sample(uint32_t fileWord) { return int32_t(fileWord) >> 8; }

inline void putLe(uint8_t* at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = uint8_t(value >> (8 * i));
}
inline uint32_t getLe(const uint8_t* at, int bytes) {
  uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= uint32_t(at[i]) << (8 * i);
  return value;
}

// The header of a file holding dataBytes of frames.
inline std::array<uint8_t, kHeaderBytes> header(uint32_t dataBytes) {
  std::array<uint8_t, kHeaderBytes> h{};
  std::memcpy(&h[0], "RIFF", 4);
  putLe(&h[kRiffSizeAt], 36 + dataBytes, 4);
  std::memcpy(&h[8], "WAVEfmt ", 8);
  putLe(&h[16], 16, 4);  // the fmt chunk's size
  putLe(&h[20], 1, 2);   // PCM
  putLe(&h[22], kChannels, 2);
  putLe(&h[24], kRate, 4);
  putLe(&h[28], kRate * kFrameBytes, 4);
  putLe(&h[32], kFrameBytes, 2);
  putLe(&h[34], 32, 2);
  std::memcpy(&h[36], "data", 4);
  putLe(&h[kDataSizeAt], dataBytes, 4);
  return h;
}

// What a PCM WAV file's header says; ok is false for anything else (another format tag, no
// data chunk, a cut-off header).
struct SFormat {
  bool ok = false;
  uint32_t channels = 0, rate = 0, bits = 0;
  uint64_t dataOffset = 0, dataBytes = 0;  // the data bytes as the header gives them
};

// Walks the chunks of the first bytes of a file (the data chunk must start within them).
inline SFormat parse(const uint8_t* bytes, size_t size) {
  SFormat f;
  if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) return f;
  bool fmt = false;
  for (size_t at = 12; at + 8 <= size;) {
    const uint32_t length = getLe(bytes + at + 4, 4);
    if (std::memcmp(bytes + at, "fmt ", 4) == 0) {
      if (length < 16 || at + 8 + 16 > size || getLe(bytes + at + 8, 2) != 1) return f;
      f.channels = getLe(bytes + at + 10, 2);
      f.rate = getLe(bytes + at + 12, 4);
      f.bits = getLe(bytes + at + 22, 2);
      fmt = true;
    } else if (std::memcmp(bytes + at, "data", 4) == 0) {
      f.dataOffset = at + 8;
      f.dataBytes = length;
      f.ok = fmt && f.channels > 0 && (f.bits == 16 || f.bits == 24 || f.bits == 32);
      return f;
    }
    at += 8 + uint64_t(length) + (length & 1);
  }
  return f;
}

// The frames a sound-card file holds now: the header's count, or fewer when the file is
// shorter (read while it grows); 0 for a file that is missing or no sound-card file.
inline uint64_t framesIn(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  uint8_t head[kHeaderBytes];
  struct stat st{};
  const bool read = ::pread(fd, head, sizeof head, 0) == ssize_t(sizeof head) && ::fstat(fd, &st) == 0;
  ::close(fd);
  if (!read) return 0;
  const SFormat f = parse(head, sizeof head);
  if (!f.ok || f.bits != 32 || f.channels != kChannels || f.dataOffset != kHeaderBytes) return 0;
  const uint64_t present = uint64_t(st.st_size) > kHeaderBytes ? uint64_t(st.st_size) - kHeaderBytes : 0;
  return (f.dataBytes < present ? f.dataBytes : present) / kFrameBytes;
}

// The file words of the frames from fromFrame on, L then R.
inline std::vector<uint32_t> readWords(const std::string& path, uint64_t fromFrame = 0) {
  std::vector<uint32_t> words;
  const uint64_t frames = framesIn(path);
  if (frames <= fromFrame) return words;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return words;
  std::vector<uint8_t> bytes(size_t(frames - fromFrame) * kFrameBytes);
  size_t got = 0;  // a read may give less than asked
  for (ssize_t n; got < bytes.size(); got += size_t(n)) {
    n = ::pread(fd, bytes.data() + got, bytes.size() - got, off_t(kHeaderBytes + fromFrame * kFrameBytes + got));
    if (n <= 0) break;
  }
  ::close(fd);
  const size_t whole = got / kFrameBytes * kChannels;
  words.resize(whole);
  for (size_t i = 0; i < whole; ++i) words[i] = getLe(&bytes[4 * i], 4);
  return words;
}

// A sound-card file of the program's words (the capture file a test gives the program).
inline bool writeFile(const std::string& path, const std::vector<int32_t>& programWords) {
  const size_t frames = programWords.size() / kChannels;
  std::vector<uint8_t> bytes(kHeaderBytes + frames * kFrameBytes);
  const auto h = header(uint32_t(frames * kFrameBytes));
  std::memcpy(bytes.data(), h.data(), h.size());
  for (size_t i = 0; i < frames * kChannels; ++i) putLe(&bytes[kHeaderBytes + 4 * i], fileWord(uint32_t(programWords[i])), 4);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool ok = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
  return ::close(fd) == 0 && ok;
}

}  // namespace sinkwave
