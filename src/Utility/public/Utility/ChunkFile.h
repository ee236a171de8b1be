#pragma once
// The reader of the instrument's chunk files: a flat run of chunks, each a 4-character tag, a
// 32-bit little-endian length that counts the 8-byte header, then the payload. Presets, chord
// variations, effect variations, sound data and update files all read through it.
//
// Usual order: open, findChunk, enterChunk, read as often as needed, then findChunk or
// findNextChunk for the next chunk. One thread at a time; no lock.
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>

class ChunkFile {
 public:
  static constexpr std::uint32_t kHeaderSize = 8;
  static constexpr int kCopyBlockSize = 8192;

  enum State : std::uint8_t {
    State_Closed = 0,
    State_Open = 1,        // no chunk selected, positioned at the start of the file
    State_ChunkFound = 2,  // positioned on the found chunk's tag
    State_InChunk = 3,     // positioned on its payload
    State_Reading = 4,
  };

  ChunkFile();
  // Opens the path for reading; state() tells whether it opened.
  explicit ChunkFile(const char* path);
  ~ChunkFile();
  ChunkFile(const ChunkFile&) = delete;
  ChunkFile& operator=(const ChunkFile&) = delete;

  // Closes a file already open, then opens the path: 0, or -2 when it cannot be opened (no
  // file is open then).
  int open(const char* path);
  void close();

  // Searches from the start of the file for the first chunk with this tag (up to four
  // characters, short tags padded with spaces as they are stored: "ms  "). Found: state 2 on
  // the chunk's tag. Not found: state 1 at the start of the file, chunkLength() 0. A chunk
  // whose length is below its header ends the search as not found and is reported with the
  // file and its offset. Does nothing when no file is open.
  bool findChunk(const char* tag);
  // The same, starting after the chunk last found (at the start before any was found).
  bool findNextChunk(const char* tag);
  // In state 2 steps past the header onto the payload (state 3); otherwise does nothing.
  void enterChunk();

  // In state 3 or 4: reads up to n bytes of the entered chunk's payload, never past its end
  // (nor past the end of the file), and returns how many were read (0 at its end); state 4.
  // Otherwise, or for a negative n, reads nothing and returns -1.
  int read(void* buffer, int n);
  // As read, but bounded only by the end of the file: for the readers that take everything
  // from a payload to the end of the file (update files, whole-file digests).
  int readPastChunk(void* buffer, int n);

  // Saves the reading position, the state and the chunk last found; popPosition returns to
  // the last one saved and drops it (nothing when the stack is empty). Both need an open file.
  void pushPosition();
  void popPosition();

  // Copies everything from the current position to the end of the file into path, in blocks
  // of 8192 bytes (nothing when no chunk was entered). A regular file is replaced atomically:
  // written beside it, flushed to the medium, then renamed over it. 0 on success; 2 when the
  // output cannot be created or a read, write, flush or close fails, with a message, and then
  // no partial output is left behind.
  int copyToFile(const char* path);

  State state() const { return m_state; }
  bool isOpen() const { return m_file != nullptr; }
  const std::string& path() const { return m_path; }
  // The chunk last found: its length with the header, its payload's length and its offset in
  // the file; all 0 when the last search found nothing.
  std::uint32_t chunkLength() const { return m_chunkLength; }
  std::uint32_t payloadLength() const { return m_chunkLength ? m_chunkLength - kHeaderSize : 0; }
  std::int64_t chunkPosition() const { return m_chunkPosition; }
  // The reading position in the file.
  std::int64_t position() const { return m_position; }
  // What read can still return: the rest of the entered chunk that the file holds; 0 when no
  // chunk is entered.
  std::int64_t remaining() const;

 private:
  struct SavedPosition {
    std::int64_t position;
    State state;
    std::int64_t chunkPosition;
    std::uint32_t chunkLength;
    std::int64_t resumeAt;
  };

  bool search(const char* tag, std::int64_t from);
  bool seek(std::int64_t position);
  int readUpTo(void* buffer, int n, std::int64_t end);

  std::FILE* m_file = nullptr;
  std::string m_path;
  State m_state = State_Closed;
  std::int64_t m_position = 0;
  std::int64_t m_fileSize = 0;
  std::int64_t m_chunkPosition = 0;
  std::uint32_t m_chunkLength = 0;
  // Where findNextChunk starts: just after the chunk last found.
  std::int64_t m_resumeAt = 0;
  std::deque<SavedPosition> m_saved;
};
