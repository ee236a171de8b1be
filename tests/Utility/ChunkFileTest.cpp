// The chunk reader: searches over good and damaged files, reads bounded by the chunk, saved
// positions, offsets past 4 GiB, and copies that either land whole or leave nothing behind.
// Fixtures are encoded here, byte by byte, never through the reader.
#include "Utility/ChunkFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Least significant byte first, whatever the host's byte order: 13 becomes 0D 00 00 00.
void appendLe32(Bytes& bytes, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(uint8_t(value >> shift));
}

// One chunk: the tag's four bytes, then the length (header included, or as given), then the payload.
Bytes chunk(const char (&tag)[5], const Bytes& payload, int64_t length = -1) {
  // The parameter type accepts only four-character literals, and the closing zero is not copied.
  // Tags shorter than four must therefore be spelled with their spaces.
  Bytes bytes(tag, tag + 4);
  // By default the length is payload plus the 8 header bytes, so five bytes of payload give 13. A
  // length passed in is written as it stands, which lets a fixture claim 0, 7 or 5000.
  appendLe32(bytes, length < 0 ? uint32_t(payload.size() + 8) : uint32_t(length));
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  return bytes;
}

Bytes join(std::initializer_list<Bytes> parts) {
  Bytes bytes;
  for (const Bytes& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
  return bytes;
}

// A missing file reads as empty, so a test that must tell the two apart also looks at names().
Bytes contents(const std::string& path) {
  Bytes bytes;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return bytes;
  // The result stays an int until it has been compared: as a byte, 0xFF could be confused with
  // EOF.
  for (int c; (c = std::fgetc(file)) != EOF;) bytes.push_back(uint8_t(c));
  std::fclose(file);
  return bytes;
}

class ChunkFileTest : public testing::Test {
 protected:
  ChunkFileTest() {
    char sz[] = "/tmp/m52600-chunkXXXXXX";
    // An empty string marks a folder that could not be made, and TearDown then removes nothing.
    m_dir = mkdtemp(sz) ? sz : "";
  }
  void TearDown() override {
    if (!m_dir.empty()) std::system(("rm -rf '" + m_dir + "'").c_str());
  }
  std::string tempPath(const std::string& name) { return m_dir + "/" + name; }
  // The folder's entries: no temporary file may stay beside a copy.
  std::vector<std::string> names() const {
    std::vector<std::string> v;
    if (DIR* dir = opendir(m_dir.c_str())) {
      while (const dirent* entry = readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) v.push_back(entry->d_name);
      closedir(dir);
    }
    // readdir gives entries in no fixed order; sorting lets the tests compare against a fixed
    // list.
    std::sort(v.begin(), v.end());
    return v;
  }
  std::string write(const Bytes& bytes, const std::string& name = "in.bin") {
    const std::string path = tempPath(name);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // This function returns a value, so the fatal ASSERT macros, which return without one, cannot
    // be used here.
    EXPECT_NE(nullptr, file);
    // The data pointer of an empty vector may be null, so nothing is passed to fwrite; the file is
    // still created, empty.
    if (!bytes.empty()) {
      EXPECT_EQ(bytes.size(), std::fwrite(bytes.data(), 1, bytes.size(), file));
    }
    // Buffered bytes may reach the disk only at the close, so its result counts as part of the
    // write.
    EXPECT_EQ(0, std::fclose(file));
    return path;
  }
  std::string m_dir;
};

// Joined in this order the three fill 34 bytes, and the offsets expected in the tests below follow
// from that.
const Bytes kName = chunk("name", {'P', 'o', 'p'});  // 11 bytes at 0
const Bytes kData = chunk("data", {1, 2, 3, 4, 5});  // 13 bytes at 11
const Bytes kPxsn = chunk("pxsn", {9, 8});           // 10 bytes at 24

TEST_F(ChunkFileTest, SearchesGoodAndDamagedFiles) {
  // A length includes the 8-byte header, so anything smaller is damage: a step of 0 would keep the
  // search on the same chunk for ever. Such a chunk ends the search with a message, even when its
  // tag is the one wanted. A length past the end is no error in itself: the chunk can be found,
  // and a search beyond it simply runs out of file.
  const struct {
    const char* name;
    Bytes file;
    const char* tag;
    int64_t at;  // where the chunk is found, -1 for not found
    uint32_t length;
    const char* says;  // part of the diagnostic, "" for none
  } cases[] = {
      {"skips earlier chunks by their lengths", join({kName, kData, kPxsn}), "pxsn", 24, 10, ""},
      {"first chunk", join({kName, kData, kPxsn}), "name", 0, 11, ""},
      {"absent tag", join({kName, kData, kPxsn}), "head", -1, 0, ""},
      {"short tag stored with its spaces", join({kName, chunk("ms  ", {7})}), "ms  ", 11, 9, ""},
      {"short tag without its spaces", join({kName, chunk("ms  ", {7})}), "ms", -1, 0, ""},
      {"empty file", {}, "name", -1, 0, ""},
      {"header cut after the tag", Bytes{'n', 'a', 'm', 'e', 11, 0}, "name", -1, 0, ""},
      {"length 0", join({kName, chunk("data", {}, 0), kPxsn}), "pxsn", -1, 0, "chunk at offset 11 has length 0"},
      {"length 7", join({kName, chunk("data", {}, 7), kPxsn}), "pxsn", -1, 0, "chunk at offset 11 has length 7"},
      {"length 7 on the searched tag", join({kName, chunk("data", {}, 7)}), "data", -1, 0, "chunk at offset 11 has length 7"},
      {"length past the end", join({kName, chunk("data", {1}, 5000)}), "pxsn", -1, 0, ""},
      {"found chunk running past the end", join({kName, chunk("data", {1}, 5000)}), "data", 11, 5000, ""},
      {"same tag twice finds the first", join({kName, kData, kData}), "data", 11, 13, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = write(c.file);
    ChunkFile file(path.c_str());
    ASSERT_EQ(ChunkFile::State_Open, file.state());
    // Capture covers the search alone, so the comparison with an empty string shows that the
    // search itself printed nothing.
    testing::internal::CaptureStdout();
    const bool found = file.findChunk(c.tag);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(c.at >= 0, found);
    EXPECT_EQ(c.length, file.chunkLength());
    if (found) {
      EXPECT_EQ(ChunkFile::State_ChunkFound, file.state());
      EXPECT_EQ(c.at, file.chunkPosition());
      EXPECT_EQ(c.at, file.position());  // on the chunk's tag
    } else {
      // A failed search leaves no chunk behind: length 0, position back at the start, and entering
      // does nothing, so the read below is refused.
      EXPECT_EQ(ChunkFile::State_Open, file.state());
      EXPECT_EQ(0, file.position());
      file.enterChunk();
      char byte;
      EXPECT_EQ(-1, file.read(&byte, 1));
    }
    if (*c.says) {
      EXPECT_NE(std::string::npos, said.find(path + ": " + c.says)) << said;
    } else {
      EXPECT_EQ("", said);
    }
  }
}

TEST_F(ChunkFileTest, FindNextChunkGoesOnAfterTheChunkLastFound) {
  const Bytes second = chunk("data", {6, 7});
  ChunkFile file(write(join({kName, kData, kPxsn, second})).c_str());
  EXPECT_TRUE(file.findNextChunk("data"));  // nothing found yet: from the start
  EXPECT_EQ(11, file.chunkPosition());
  EXPECT_TRUE(file.findNextChunk("data"));
  // The second "data" begins after 11 + 13 + 10 = 34 bytes, and its length is 8 + 2 = 10.
  EXPECT_EQ(34, file.chunkPosition());
  EXPECT_EQ(10u, file.chunkLength());
  file.enterChunk();
  uint8_t payload[8] = {};
  EXPECT_EQ(2, file.read(payload, sizeof payload));
  EXPECT_EQ(6, payload[0]);
  // The second round shows that a failed search does not wrap round: the state is Open, as on a
  // new file, yet the next call still does not find the first "data" again.
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(file.findNextChunk("data")) << i;
    EXPECT_EQ(ChunkFile::State_Open, file.state());
    EXPECT_EQ(0u, file.chunkLength());
  }
  EXPECT_TRUE(file.findChunk("data"));  // a fresh search starts over
  EXPECT_EQ(11, file.chunkPosition());
  // The tag may change between calls; the search goes on from the "data" at 11, not from the
  // start.
  EXPECT_TRUE(file.findNextChunk("pxsn"));
  EXPECT_EQ(24, file.chunkPosition());
}

TEST_F(ChunkFileTest, ReadStaysInsideTheEnteredChunk) {
  ChunkFile file(write(join({kName, kData, kPxsn})).c_str());
  uint8_t buffer[32] = {};
  EXPECT_EQ(-1, file.read(buffer, 1));  // no chunk entered
  file.enterChunk();                    // no chunk found: nothing
  EXPECT_EQ(ChunkFile::State_Open, file.state());
  ASSERT_TRUE(file.findChunk("data"));
  // Finding leaves the position on the tag, so a read without enterChunk is refused and does not
  // return header bytes.
  EXPECT_EQ(-1, file.read(buffer, 1));  // found, not entered
  file.enterChunk();
  EXPECT_EQ(ChunkFile::State_InChunk, file.state());
  EXPECT_EQ(5u, file.payloadLength());
  EXPECT_EQ(5, file.remaining());
  // A negative count is an error and moves nothing; the next read still starts at the first
  // payload byte.
  EXPECT_EQ(-1, file.read(buffer, -1));
  EXPECT_EQ(2, file.read(buffer, 2));
  EXPECT_EQ(ChunkFile::State_Reading, file.state());
  EXPECT_EQ(3, file.read(buffer + 2, 30));  // asked for more than the chunk holds
  EXPECT_EQ((Bytes{1, 2, 3, 4, 5}), Bytes(buffer, buffer + 5));
  // At the end of the chunk a read gives 0, while -1 is kept for a wrong state or a wrong count.
  EXPECT_EQ(0, file.read(buffer, 30));
  EXPECT_EQ(0, file.remaining());
  // Past the chunk only on request: the following chunk, then the end of the file.
  EXPECT_EQ(10, file.readPastChunk(buffer, 30));
  // The ten bytes are the next chunk as stored, with tag and length in front of its two payload
  // bytes.
  EXPECT_EQ(kPxsn, Bytes(buffer, buffer + 10));
  EXPECT_EQ(0, file.readPastChunk(buffer, 30));
}

TEST_F(ChunkFileTest, CutPayloadReadsWhatTheFileHolds) {
  Bytes cut = join({kName, chunk("data", {1, 2, 3, 4, 5, 6, 7, 8})});
  // Five of the eight payload bytes go, so the file ends at 22 while the payload starts at 19.
  cut.resize(cut.size() - 5);
  ChunkFile file(write(cut).c_str());
  ASSERT_TRUE(file.findChunk("data"));
  EXPECT_EQ(16u, file.chunkLength());  // as the header claims
  file.enterChunk();
  // remaining() is bounded by the file as well as by the header: 22 - 19 = 3, not the 8 the header
  // claims.
  EXPECT_EQ(3, file.remaining());
  uint8_t buffer[8] = {};
  EXPECT_EQ(3, file.read(buffer, 8));
  EXPECT_EQ((Bytes{1, 2, 3}), Bytes(buffer, buffer + 3));
  EXPECT_EQ(0, file.read(buffer, 8));
}

TEST_F(ChunkFileTest, PopPositionReturnsToTheSavedPositionStateAndChunk) {
  ChunkFile file(write(join({kName, kData, kPxsn})).c_str());
  file.popPosition();  // empty stack: nothing
  EXPECT_EQ(ChunkFile::State_Open, file.state());
  ASSERT_TRUE(file.findChunk("data"));
  file.enterChunk();
  uint8_t buffer[8] = {};
  ASSERT_EQ(2, file.read(buffer, 2));
  file.pushPosition();  // inside "data", reading
  ASSERT_TRUE(file.findChunk("name"));
  file.pushPosition();  // on "name"'s tag
  // This failed search resets state, position and length, so the pop that follows has to restore
  // all three.
  EXPECT_FALSE(file.findChunk("none"));
  // Positions come back last in, first out: "name" first, then the place inside "data".
  file.popPosition();
  EXPECT_EQ(ChunkFile::State_ChunkFound, file.state());
  EXPECT_EQ(0, file.position());
  EXPECT_EQ(11u, file.chunkLength());
  file.popPosition();
  EXPECT_EQ(ChunkFile::State_Reading, file.state());
  // The start of "data", its header and the two bytes already read: 21.
  EXPECT_EQ(11 + 8 + 2, file.position());
  EXPECT_EQ(13u, file.chunkLength());
  EXPECT_EQ(3, file.read(buffer, 8));  // the rest of "data", bounded by it again
  EXPECT_EQ((Bytes{3, 4, 5}), Bytes(buffer, buffer + 3));
  // The pop also restored the chunk that a next search starts from: from "data" at 11 it reaches
  // "pxsn" at 24.
  EXPECT_TRUE(file.findNextChunk("pxsn"));
  file.popPosition();  // emptied: nothing
  EXPECT_EQ(24, file.chunkPosition());
}

TEST_F(ChunkFileTest, OpenFailsCleanlyAndReopenStartsOver) {
  // A failed open in the constructor shows only in the state. The calls below must all cope with
  // the closed file.
  ChunkFile none("/nonexistent/TM-62_PCMEC.bin");
  EXPECT_EQ(ChunkFile::State_Closed, none.state());
  EXPECT_FALSE(none.findChunk("data"));
  none.enterChunk();
  none.pushPosition();
  char byte;
  EXPECT_EQ(-1, none.read(&byte, 1));
  EXPECT_EQ(ChunkFile::State_Closed, none.state());

  ChunkFile file;
  EXPECT_EQ(ChunkFile::State_Closed, file.state());
  ASSERT_EQ(0, file.open(write(join({kName, kData})).c_str()));
  ASSERT_TRUE(file.findChunk("data"));
  file.pushPosition();
  // Opening over an open file starts afresh. The second fixture has its own name, as the first
  // file is still open while it is written.
  EXPECT_EQ(0, file.open(write(join({kPxsn}), "other.bin").c_str()));
  EXPECT_EQ(ChunkFile::State_Open, file.state());
  EXPECT_EQ(0u, file.chunkLength());
  file.popPosition();  // the other file's positions are gone
  EXPECT_EQ(ChunkFile::State_Open, file.state());
  // A failed open returns -2 and does not fall back to the file that was open before.
  EXPECT_EQ(-2, file.open("/nonexistent/x.bin"));
  EXPECT_FALSE(file.isOpen());
  EXPECT_FALSE(file.findChunk("pxsn"));
}

// Offsets past 2 GiB and 4 GiB, where a 32-bit position would run backwards, in a sparse file.
TEST_F(ChunkFileTest, FindsAndReadsChunksPastFourGiB) {
  const std::string path = write({});
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_LE(0, fd);
  // The first chunk claims 8 bytes less than 4 GiB, so the second starts there; the third lies 2
  // GiB further, at 0x17FFFFFF8. Cut to 32 bits, the second would read as -8 and the third as
  // 0x7FFFFFF8.
  const int64_t second = 0xFFFFFFF8LL, third = second + 0x80000000LL;
  const Bytes pads[] = {chunk("pad ", {}, 0xFFFFFFF8u), chunk("pad ", {}, 0x80000000u),
                        chunk("far ", {'x', 'y', 'z'})};
  const int64_t at[] = {0, second, third};
  // Only the headers and the last payload are written. The gaps between them become holes, so the
  // file takes hardly any disk space.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(ssize_t(pads[i].size()), ::pwrite(fd, pads[i].data(), pads[i].size(), off_t(at[i])));
  ASSERT_EQ(0, ::close(fd));

  ChunkFile file(path.c_str());
  ASSERT_TRUE(file.findChunk("far "));
  EXPECT_EQ(third, file.chunkPosition());
  file.enterChunk();
  char text[4] = {};
  EXPECT_EQ(3, file.read(text, 8));
  EXPECT_STREQ("xyz", text);
  file.pushPosition();
  ASSERT_TRUE(file.findChunk("pad "));
  ASSERT_TRUE(file.findNextChunk("pad "));
  EXPECT_EQ(second, file.chunkPosition());
  file.popPosition();
  // The saved position is behind the 8 header bytes and the three bytes read, and it too must
  // survive in 64 bits.
  EXPECT_EQ(third + 11, file.position());
  EXPECT_FALSE(file.findNextChunk("far "));
}

TEST_F(ChunkFileTest, CopyToFileTakesEverythingFromThePositionToTheEnd) {
  // Three full blocks and a rest, so the copy has to loop and end on a short block.
  Bytes big(3 * ChunkFile::kCopyBlockSize + 123);
  for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i * 7);
  const Bytes tail = chunk("tail", {1, 2});
  ChunkFile file(write(join({kName, chunk("data", big), tail})).c_str());
  ASSERT_TRUE(file.findChunk("data"));
  file.enterChunk();
  uint8_t skipped[100];
  ASSERT_EQ(100, file.read(skipped, 100));
  const std::string out = tempPath("out.bin");
  write({0xEE, 0xEE}, "out.bin");  // an older copy is replaced
  EXPECT_EQ(0, file.copyToFile(out.c_str()));
  // Unlike read, the copy does not stop at the chunk's end: the whole "tail" chunk follows, header
  // included.
  EXPECT_EQ(join({Bytes(big.begin() + 100, big.end()), tail}), contents(out));
  EXPECT_EQ((std::vector<std::string>{"in.bin", "out.bin"}), names());

  // No chunk entered: an empty copy, as there is nothing to read.
  ChunkFile unentered(write(kName, "unentered.bin").c_str());
  // This counts as success and still replaces the earlier output, so result 0 does not mean that
  // data was copied.
  EXPECT_EQ(0, unentered.copyToFile(out.c_str()));
  EXPECT_EQ(Bytes{}, contents(out));
}

TEST_F(ChunkFileTest, FailedCopiesReturnTwoAndLeaveNoPartialOutput) {
  Bytes big(4 * ChunkFile::kCopyBlockSize);
  for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i);
  ChunkFile file(write(chunk("data", big)).c_str());
  // Each copy moves the position, so the chunk is found and entered again before every attempt.
  auto enter = [&] {
    ASSERT_TRUE(file.findChunk("data"));
    file.enterChunk();
  };

  enter();
  // A path that leads through a plain file cannot be created by any user, root included, which a
  // folder without write permission would not guarantee.
  const std::string notAFolder = write({1}, "plain");
  testing::internal::CaptureStdout();
  EXPECT_EQ(2, file.copyToFile((notAFolder + "/out.bin").c_str()));
  EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("cannot create " + notAFolder + "/out.bin"));
  EXPECT_EQ(Bytes{1}, contents(notAFolder));

  enter();
  testing::internal::CaptureStdout();
  // This device can be opened but fails every write as if the disk were full, so the error comes
  // after the output was opened.
  EXPECT_EQ(2, file.copyToFile("/dev/full"));
  EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("writing /dev/full failed"));
  struct stat device;
  ASSERT_EQ(0, ::stat("/dev/full", &device));
  EXPECT_TRUE(S_ISCHR(device.st_mode));  // written in place, never replaced

  // A medium that fills up halfway: the old copy stays whole and no part of the new one remains.
  enter();
  const std::string out = tempPath("kept.bin");
  write({4, 5, 6}, "kept.bin");
  struct rlimit saved;
  ASSERT_EQ(0, ::getrlimit(RLIMIT_FSIZE, &saved));
  struct rlimit limited = saved;
  // The payload is four blocks, so the limit is hit within the third, after real data was written.
  // Only the soft limit is lowered, which lets the process raise it again without privileges.
  limited.rlim_cur = 2 * ChunkFile::kCopyBlockSize + 100;
  // Going over the limit raises SIGXFSZ, which by default ends the process. It is ignored before
  // the limit is set, so the write returns an error instead.
  void (*previous)(int) = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &limited));
  testing::internal::CaptureStdout();
  const int result = file.copyToFile(out.c_str());
  const std::string said = testing::internal::GetCapturedStdout();
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, previous);
  // Limit and signal handling belong to the whole process, so both are restored before the checks
  // and do not affect later tests.
  EXPECT_EQ(2, result);
  EXPECT_NE(std::string::npos, said.find("writing " + out + " failed")) << said;
  EXPECT_EQ((Bytes{4, 5, 6}), contents(out));
  EXPECT_EQ((std::vector<std::string>{"in.bin", "kept.bin", "plain"}), names());
}

}  // namespace
