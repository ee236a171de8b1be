// The engine block renderer: block counts and the carry over many periods, DC and full scale
// through the resampler, and procTgTest's capture of the main bus.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "audio/EngineRenderer.h"
#include "audio/SampleConvert.h"
#include "audio/TgCapture.h"

namespace {

using namespace audio;

// Every bus a constant (the main pair at `level`).
class CConstant final : public IEngineBlockSource {
 public:
  explicit CConstant(float level) : m_level(level) {}
  void renderBuses(float* const* buses, int frames) override {
    // Buses 0 to 3 stay silent, so what reaches the output comes from the buses from 4 up.
    for (int b = 0; b < kEngineBusCount; ++b)
      for (int i = 0; i < frames; ++i) buses[b][i] = b >= 4 ? m_level : 0.0f;
    // Lets the tests compare the number of blocks rendered with the periods played and the bytes
    // captured.
    ++blocks;
  }
  float m_level;
  int blocks = 0;
};

// The engine runs at 32000 frames per second and the output at 44100, so some periods render a
// block and others live on carried frames. The long run would reveal a carry that slowly drifts.
TEST(EngineRenderer, TenThousandPeriodsRenderTheRightNumberOfBlocksWithTheCarryInRange) {
  CConstant source(0.5f);
  CEngineRenderer renderer(source);
  SStereoBuffer out;
  for (int p = 0; p < 10000; ++p) {
    renderer.renderEngineBlock(out.block());
    ASSERT_GE(renderer.carriedFrames(), 0);
    ASSERT_LE(renderer.carriedFrames(), 88);
    if (p < 4) continue;  // the filter fills
    for (int i = 0; i < kPeriodFrames; ++i) {
      // DC 0.5 at every phase; a short period would show as silence.
      ASSERT_NEAR(4194304, out.left[i], 2e-5 * 8388608) << "period " << p << " frame " << i;
      ASSERT_NEAR(4194304, out.right[i], 2e-5 * 8388608);
    }
  }
  // Engine blocks are as long as periods, 64 frames, so only the ratio of the rates counts: 10000
  // periods need about 7256 blocks. The tolerance of one covers the carry.
  EXPECT_NEAR(10000.0 * 32000 / 44100, source.blocks, 1.0);
}

TEST(EngineRenderer, FullScaleIsTwoToTheTwentyThird) {
  // The wide limits leave 1.0 at 2^23, one above the largest 24-bit value, so this conversion does
  // not clip to 24 bits.
  EXPECT_EQ(8388608, saturateToInt(1.0f, kEngineToSample, INT32_MIN, INT32_MAX));
  EXPECT_EQ(-8388608, saturateToInt(-1.0f, kEngineToSample, INT32_MIN, INT32_MAX));
  // NaN must be handled explicitly, since converting it to an integer is undefined in C++.
  EXPECT_EQ(0, saturateToInt(std::nanf(""), kEngineToSample, INT32_MIN, INT32_MAX));
  EXPECT_EQ(32767, saturateToInt(1.0f, 32768.0f, -32768, 32767)) << "saturates, does not wrap";
  // Beyond +-1 the resampler limits first, so the output is exactly full scale.
  for (float level : {4.0f, -4.0f}) {
    CConstant source(level);
    CEngineRenderer renderer(source);
    SStereoBuffer out;
    for (int p = 0; p < 50; ++p) {
      renderer.renderEngineBlock(out.block());
      if (p < 4) continue;
      for (int i = 0; i < kPeriodFrames; ++i) ASSERT_EQ(level > 0 ? 8388608 : -8388608, out.left[i]);
    }
  }
}

class CaptureTest : public testing::Test {
 protected:
  void SetUp() override {
    // A writable array and not a pointer to a literal, because mkdtemp replaces the X characters
    // in place.
    char folder[] = "/tmp/m52600-capture-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    m_folder = folder;
    m_path = m_folder + "/rec.raw";
  }
  void TearDown() override {
    // The file goes first, because rmdir removes only an empty folder. A test that wrote no file
    // just makes this call fail, which does no harm.
    std::remove(m_path.c_str());
    rmdir(m_folder.c_str());
  }
  // Returns -1 for a missing file, which the tests tell apart from an empty one with size 0.
  long FileSize() {
    struct stat st;
    return stat(m_path.c_str(), &st) == 0 ? long(st.st_size) : -1;
  }
  std::vector<int16_t> FileSamples() {
    // A missing file counts as size 0 here, so the vector is then empty and its size never
    // negative.
    std::vector<int16_t> samples(size_t(std::max(0L, FileSize())) / 2);
    std::FILE* f = std::fopen(m_path.c_str(), "rb");
    if (f) {
      if (std::fread(samples.data(), 2, samples.size(), f) != samples.size()) samples.clear();
      std::fclose(f);
    }
    return samples;
  }
  std::string m_folder, m_path;
};

TEST_F(CaptureTest, OpenCaptureCloseWritesEachRenderedBlockSaturated) {
  CTgCapture capture(m_path);
  CConstant source(1.0f);
  CEngineRenderer renderer(source, &capture);
  SStereoBuffer out;
  // Command 1 opens the file, 2 starts capturing and 3 ends it and closes the file. Each returns
  // its own number on success.
  EXPECT_EQ(1, capture.command(1));
  EXPECT_EQ(2, capture.command(2));
  const int before = source.blocks;
  for (int p = 0; p < 100; ++p) renderer.renderEngineBlock(out.block());
  const int rendered = source.blocks - before;
  EXPECT_EQ(3, capture.command(3));
  EXPECT_FALSE(capture.capturing());
  // A block is 64 frames of two 16-bit samples, which makes 256 bytes.
  EXPECT_EQ(256L * rendered, FileSize()) << "256 bytes per rendered block, none for skipped periods";
  for (int16_t s : FileSamples()) ASSERT_EQ(32767, s) << "+1.0 saturates to 32767";
  for (int p = 0; p < 10; ++p) renderer.renderEngineBlock(out.block());
  EXPECT_EQ(256L * rendered, FileSize()) << "nothing after command 3";
  EXPECT_EQ(3, capture.command(3)) << "a second 3 is harmless";
  EXPECT_EQ(0u, capture.writeErrors());
}

TEST_F(CaptureTest, CaptureWithoutAFileSwitchesOffAndASecondOpenStartsAfresh) {
  CTgCapture capture(m_path);
  CConstant source(0.25f);
  CEngineRenderer renderer(source, &capture);
  SStereoBuffer out;
  capture.command(2);
  EXPECT_TRUE(capture.capturing());
  renderer.renderEngineBlock(out.block());
  // Command 2 alone sets the flag without looking for a file. Only rendering a block finds that
  // none is open and clears it.
  EXPECT_FALSE(capture.capturing()) << "no file open: the flag falls back at the next block";
  EXPECT_EQ(-1, FileSize());

  // Probes each descriptor number, since fcntl fails on those that are not open. The count is
  // taken with the first file open, so a handle left behind by the second open would raise it.
  const auto openFiles = [] {
    int n = 0;
    for (int fd = 0; fd < 1024; ++fd) n += fcntl(fd, F_GETFD) != -1;
    return n;
  };
  capture.command(1);
  const int open = openFiles();
  capture.command(2);
  for (int p = 0; p < 20; ++p) renderer.renderEngineBlock(out.block());
  capture.command(1);  // replaces the first file: truncated, its handle closed
  EXPECT_EQ(open, openFiles());
  // Brings anything still buffered to the file, so that a size of 0 really means nothing has been
  // captured since the reopening.
  capture.flush();
  EXPECT_EQ(0, FileSize());
  EXPECT_TRUE(capture.capturing());
  renderer.renderEngineBlock(out.block());
  // Two periods take 128 frames and the carry holds at most 88, so at least one new block is
  // rendered and captured.
  renderer.renderEngineBlock(out.block());
  capture.command(3);
  EXPECT_GT(FileSize(), 0);
  EXPECT_EQ(0, FileSize() % 256);
  for (int16_t s : FileSamples()) ASSERT_EQ(8192, s);
}

TEST_F(CaptureTest, CommandsRaceRenderingSafely) {
  CTgCapture capture(m_path);
  CConstant source(-1.0f);
  CEngineRenderer renderer(source, &capture);
  std::atomic<bool> run{true};
  std::thread audio([&] {
    SStereoBuffer out;
    while (run.load()) renderer.renderEngineBlock(out.block());
  });
  // Since 7 leaves 1 when divided by 3, both calls give the same number: each command is sent
  // twice in a row, in the order 1, 2, 3, which also tests repeated opens and closes against the
  // rendering thread.
  for (int i = 0; i < 300; ++i) capture.command(1 + i % 3), capture.command(1 + (i * 7) % 3);
  run.store(false);
  audio.join();
  // Closes the file after rendering has ended, so the size and samples read below are final.
  capture.command(3);
  // Whole blocks only: a command that cut into a block being written would leave a remainder.
  EXPECT_EQ(0, FileSize() % 256);
  for (int16_t s : FileSamples()) ASSERT_EQ(-32768, s);
}

}  // namespace
