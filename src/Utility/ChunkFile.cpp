/*
 * Walks a file of chunks laid end to end, where each header holds a four-byte tag and a
 * little-endian length that counts the header as well. A search stops at the header of its match,
 * enterChunk steps behind that header, and only then do the reads deliver data. read ends at the
 * chunk's end, readPastChunk only at the end of the file, and copyToFile drains the latter into a
 * new file that then takes the target's name. seek and readUpTo keep m_position equal to the
 * stream's offset, which the chunk arithmetic relies on.
 */
#include "Utility/ChunkFile.h"

#include "Utility/FileUtil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

// Data and update files may pass 2 GiB, where a 32-bit offset would seek backwards.
static_assert(sizeof(off_t) == 8, "build with _FILE_OFFSET_BITS=64");

namespace {

// Built byte by byte, so neither the host's byte order nor the alignment of p matters: 10 02 00 00
// gives 0x210.
std::uint32_t readLe32(const unsigned char* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// write(2) until every byte is out; false with errno set otherwise.
bool writeAll(int fd, const unsigned char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= size_t(written);
  }
  return true;
}

std::string folderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes a rename in the folder survive a power cut; file systems that cannot are no failure.
void syncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

ChunkFile::ChunkFile() = default;

ChunkFile::ChunkFile(const char* path) { open(path); }

ChunkFile::~ChunkFile() { close(); }

// The old file is closed first, so a failed open (-2) leaves the object closed.
int ChunkFile::open(const char* path) {
  close();
  if (!path) return -2;
  m_file = std::fopen(path, "rb");
  if (!m_file) return -2;
  struct stat info;
  m_fileSize = ::fstat(fileno(m_file), &info) == 0 ? std::int64_t(info.st_size) : 0;
  m_path = path;
  m_state = State_Open;
  return 0;
}

void ChunkFile::close() {
  if (m_file) std::fclose(m_file);
  m_file = nullptr;
  m_path.clear();
  m_state = State_Closed;
  m_position = m_fileSize = m_chunkPosition = m_resumeAt = 0;
  m_chunkLength = 0;
  m_saved.clear();
}

// Needs an open file. m_position moves only once the stream has.
bool ChunkFile::seek(std::int64_t position) {
  if (fseeko(m_file, off_t(position), SEEK_SET) != 0) return false;
  m_position = position;
  return true;
}

bool ChunkFile::findChunk(const char* tag) {
  if (!m_file) return false;
  return search(tag, 0);
}

// Goes on from the end of the last match, whatever its tag was; a failed search leaves that place
// unchanged.
bool ChunkFile::findNextChunk(const char* tag) {
  if (!m_file) return false;
  return search(tag, m_resumeAt);
}

bool ChunkFile::search(const char* tag, std::int64_t from) {
  unsigned char header[kHeaderSize];
  for (std::int64_t at = from; tag && seek(at);) {
    if (std::fread(header, 1, kHeaderSize, m_file) != kHeaderSize) break;
    const std::uint32_t length = readLe32(header + 4);
    // A length below the header size, zero above all, would stop the walk from moving on past this
    // header.
    if (length < kHeaderSize) {
      std::printf("[ChunkFile] %s: chunk at offset %lld has length %u, below its %u-byte header; search stopped\n",
                  m_path.c_str(), static_cast<long long>(at), unsigned(length), unsigned(kHeaderSize));
      break;
    }
    if (std::strncmp(tag, reinterpret_cast<const char*>(header), 4) == 0) {
      seek(at);
      m_state = State_ChunkFound;
      m_chunkPosition = at;
      m_chunkLength = length;
      m_resumeAt = at + length;
      return true;
    }
    at += length;
  }
  std::clearerr(m_file);
  seek(0);
  m_state = State_Open;
  m_chunkPosition = 0;
  m_chunkLength = 0;
  return false;
}

void ChunkFile::enterChunk() {
  if (m_state != State_ChunkFound) return;
  if (seek(m_chunkPosition + kHeaderSize)) m_state = State_InChunk;
}

// The end is cut to the file size for a chunk that claims more than the file holds: at 100 with
// length 50 in a file of 120 bytes, position 108 leaves 12.
std::int64_t ChunkFile::remaining() const {
  if (m_state != State_InChunk && m_state != State_Reading) return 0;
  const std::int64_t end = std::min(m_chunkPosition + m_chunkLength, m_fileSize);
  return end > m_position ? end - m_position : 0;
}

int ChunkFile::read(void* buffer, int n) { return readUpTo(buffer, n, m_chunkPosition + m_chunkLength); }

int ChunkFile::readPastChunk(void* buffer, int n) {
  return readUpTo(buffer, n, std::numeric_limits<std::int64_t>::max());
}

// -1 means that no chunk was entered or the arguments are bad. A short count is no error: with 12
// bytes of room before end, a request for 512 reads 12.
int ChunkFile::readUpTo(void* buffer, int n, std::int64_t end) {
  if ((m_state != State_InChunk && m_state != State_Reading) || n < 0 || (n > 0 && !buffer)) return -1;
  m_state = State_Reading;
  const std::int64_t room = end > m_position ? end - m_position : 0;
  const size_t wanted = size_t(room < n ? room : n);
  const size_t got = wanted ? std::fread(buffer, 1, wanted, m_file) : 0;
  m_position += std::int64_t(got);
  return int(got);
}

void ChunkFile::pushPosition() {
  if (!m_file) return;
  m_saved.push_back({m_position, m_state, m_chunkPosition, m_chunkLength, m_resumeAt});
}

void ChunkFile::popPosition() {
  if (!m_file || m_saved.empty()) return;
  const SavedPosition saved = m_saved.back();
  // The entry is used up even when the seek fails, in which case the current chunk stays selected.
  m_saved.pop_back();
  std::clearerr(m_file);
  if (!seek(saved.position)) return;
  m_state = saved.state;
  m_chunkPosition = saved.chunkPosition;
  m_chunkLength = saved.chunkLength;
  m_resumeAt = saved.resumeAt;
}

int ChunkFile::copyToFile(const char* path) {
  if (!path || !*path) return 2;
  // A device or other special file cannot be replaced: it is written in place.
  struct stat target;
  const bool inPlace = ::stat(path, &target) == 0 && !S_ISREG(target.st_mode);
  // The temporary file beside the target, under the name every atomic writer gives its own.
  const std::string output = inPlace ? std::string(path) : folderOf(path) + "/" + unfinishedWriteName();
  const int fd = inPlace ? ::open(path, O_WRONLY | O_CLOEXEC)
                         : ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    std::printf("[ChunkFile] cannot create %s: %s\n", path, std::strerror(errno));
    return 2;
  }
  const char* failed = nullptr;
  int error = 0;
  unsigned char block[kCopyBlockSize];
  for (;;) {
    const int got = readPastChunk(block, kCopyBlockSize);
    if (got <= 0) break;
    if (!writeAll(fd, block, size_t(got))) {
      failed = "writing";
      error = errno;
      break;
    }
  }
  // A read error and the end of the file both end the loop with 0, so only the stream's error flag
  // tells them apart.
  if (!failed && m_file && std::ferror(m_file)) {
    failed = "reading the source for";
    error = EIO;
    std::clearerr(m_file);
  }
  // The data must be on disk before the rename, or a power cut could leave the target's name on an
  // incomplete file.
  if (!failed && !inPlace && ::fsync(fd) != 0) {
    failed = "flushing";
    error = errno;
  }
  // close can report a late write error; an earlier failure keeps its own message.
  if (::close(fd) != 0 && !failed) {
    failed = "closing";
    error = errno;
  }
  if (!failed && !inPlace && ::rename(output.c_str(), path) != 0) {
    failed = "renaming the copy onto";
    error = errno;
  }
  if (failed) {
    std::printf("[ChunkFile] %s %s failed: %s\n", failed, path, std::strerror(error));
    if (!inPlace) ::unlink(output.c_str());
    return 2;
  }
  if (!inPlace) syncFolder(folderOf(path));
  return 0;
}
